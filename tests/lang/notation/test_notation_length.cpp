// Canonical lengths of notation trees: the text "@{" body "}" a notation
// island is written as, counted without building it.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "lang/ast/notation.hpp"
#include "lang/notation/notation_labels.hpp"
#include "notation_builders.hpp"

namespace zentar::lang {
namespace {

using namespace test;

TEST(NotationLength, CanonicalBodyLengths) {
  struct Case {
    const char* what;
    NotationNode node;
    std::uint64_t length;
  };
  const Case cases[] = {
      {"letter", letter('x'), 1},
      {"non-ASCII character", symbol(notation_character_code(U'\u00E9')), 2},
      {"digit", symbol(notation_digit_code(7)), 1},
      {"named", symbol(notation_named_code(50)), 11},  // \varepsilon
      {"mathrm", style(0, letter('x')), 10},
      {"mathcal", style(5, letter('x')), 11},
      {"hat", accent(0, letter('x')), 7},
      {"tilde", accent(1, letter('x')), 9},
      {"ddot", accent(5, letter('x')), 8},
      {"prime", mark(0), 6},
      {"plus", mark(4), 5},
      {"pm", mark(6), 3},
      {"one superscript", scripts(letter('x'), {}, {letter('y')}), 1 + 4},
      {"two subscripts", scripts(letter('x'), {letter('i'), letter('j')}, {}), 1 + 6},
      {"no scripts", scripts(letter('x'), {}, {}), 1},
      {"nested", scripts(style(2, accent(3, letter('v'))), {letter('i')}, {mark(0), mark(0)}),
       9 + 6 + 1 + 4 + (2 + 2 + 12)},
  };
  for (const Case& c : cases) EXPECT_EQ(notation_body_length(c.node), c.length) << c.what;
}

TEST(NotationLength, ScriptListsCountBracesBlanksAndEntries) {
  EXPECT_EQ(script_lists_length({}, {}), 0u);
  EXPECT_EQ(script_lists_length({}, {letter('y')}), 4u);
  EXPECT_EQ(script_lists_length({letter('i'), letter('j')}, {}), 6u);
  EXPECT_EQ(script_lists_length({letter('i')}, {mark(0), style(5, letter('k'))}),
            4u + (2u + 2u + 6u + 11u));
}

}  // namespace
}  // namespace zentar::lang
