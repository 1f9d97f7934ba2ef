#include <gtest/gtest.h>

#include <string>

#include "lang/ast/notation.hpp"
#include "lang/notation/notation_labels.hpp"
#include "notation_builders.hpp"

namespace zentar::lang {
namespace {

using namespace test;

TEST(NotationSymbol, EqualityLooksOnlyAtKindAndCharacterOrDigit) {
  struct Case {
    std::uint64_t a, b;
    bool equal;
  };
  const Case cases[] = {
      {notation_named_code(2), notation_named_code(2) | 0xFFFF'0000'FF00, true},
      {notation_named_code(2), notation_named_code(3), false},
      {notation_character_code('a'), notation_character_code('a') | 0x00FF'FF00, true},
      {notation_character_code('a'), notation_character_code('b'), false},
      {notation_digit_code(3), notation_digit_code(3) | 0xFFFF'FFFF'0000'0000, true},
      {notation_digit_code(3), notation_digit_code(4), false},
      {notation_digit_code(0), notation_character_code('\0'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol(c.a) == symbol(c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(NotationNode, EqualityIsStructural) {
  const NotationNode a = scripts(letter('x'), {letter('i')}, {mark(0)});
  EXPECT_EQ(a, scripts(letter('x'), {letter('i')}, {mark(0)}));
  EXPECT_NE(a, scripts(letter('x'), {mark(0)}, {letter('i')}));
  EXPECT_NE(a, scripts(letter('x'), {letter('i'), letter('j')}, {mark(0)}));
  EXPECT_NE(style(0, letter('x')), accent(0, letter('x')));
  EXPECT_NE(style(0, letter('x')), style(1, letter('x')));
  EXPECT_NE(mark(0), mark(1));
}

TEST(Notation, CopyIsDeepAndIndependent) {
  const Notation original{
      style(2, accent(0, scripts(letter('x'), {letter('i')}, {mark(0)}))), {3, 20}, 29};
  Notation copy = original;
  EXPECT_EQ(copy, original);
  const auto& outer = std::get<notation::Style>(original.node.node);
  auto& copied_outer = std::get<notation::Style>(copy.node.node);
  EXPECT_NE(&*outer.child, &*copied_outer.child);
  auto& copied_scripts =
      std::get<notation::Scripts>(std::get<notation::Accent>(copied_outer.child->node).child->node);
  copied_scripts.subscripts[0] = letter('j');
  EXPECT_NE(copy, original);
  const auto& scripts_in_original =
      std::get<notation::Scripts>(std::get<notation::Accent>(outer.child->node).child->node);
  EXPECT_EQ(scripts_in_original.subscripts[0], letter('i'));
}

TEST(Notation, EqualityIncludesRangeAndLength) {
  const Notation a{letter('x'), {0, 4}, 4};
  EXPECT_NE(a, (Notation{letter('x'), {1, 5}, 4}));
  EXPECT_NE(a, (Notation{letter('x'), {0, 4}, 5}));
}

TEST(Notation, DebugRendering) {
  const Notation n{
      scripts(style(2, letter('v')), {symbol(notation_digit_code(1))}, {mark(0)}), {0, 17}, 20};
  EXPECT_EQ(core::debug_render(n),
            "Notation { node: Scripts { subscripts: [Symbol { code: 257 }], superscripts: "
            "[Mark { mark: 0 }], base: Style { child: Symbol { code: 506806140928 }, style: 2 } "
            "}, range: TextRange { start: 0, end: 17 }, canonical_length: 20 }");
}

}  // namespace
}  // namespace zentar::lang
