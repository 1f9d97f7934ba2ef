#include <gtest/gtest.h>

#include <string>

#include "lang/notation/notation_labels.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::lang {

void PrintTo(const NotationError& error, std::ostream* os) {
  *os << '"' << error.message << "\" at " << error.range.start << ".." << error.range.end;
}

namespace {

NotationNode letter(char c) {
  return {notation::Symbol{notation_character_code(c)}};
}
NotationNode digit(std::uint8_t d) {
  return {notation::Symbol{notation_digit_code(d)}};
}
NotationNode named(std::string_view name) {
  return {notation::Symbol{notation_named_code(*notation_symbol_from_name(name))}};
}
NotationNode style(std::string_view name, NotationNode child) {
  return {notation::Style{std::move(child), *notation_style_from_name(name)}};
}
NotationNode accent(std::string_view name, NotationNode child) {
  return {notation::Accent{std::move(child), *notation_accent_from_name(name)}};
}
NotationNode mark(std::string_view name) {
  return {notation::Mark{*notation_mark_from_name(name)}};
}
NotationNode scripts(NotationNode base, std::vector<NotationNode> subs,
                     std::vector<NotationNode> sups) {
  return {notation::Scripts{std::move(subs), std::move(sups), std::move(base)}};
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(NotationParse, TreesOfIslands) {
  struct Case {
    std::string island;
    NotationNode tree;
  };
  const Case cases[] = {
      {"@{x}", letter('x')},
      {"@{ x }", letter('x')},
      {"@{\\alpha_{i j}^{2}}", scripts(named("alpha"), {letter('i'), letter('j')}, {digit(2)})},
      {"@{x''}", scripts(letter('x'), {}, {mark("prime"), mark("prime")})},
      {"@{x' '_1}", scripts(letter('x'), {digit(1)}, {mark("prime"), mark("prime")})},
      {"@{\\hat{\\mathbf{v}}}", accent("hat", style("mathbf", letter('v')))},
      {"@{A^\\top}", scripts(letter('A'), {}, {mark("top")})},
      {"@{x_{' * + -}}",
       scripts(letter('x'), {mark("prime"), mark("star"), mark("plus"), mark("minus")}, {})},
      {"@{x_{\\pm \\mp \\dagger \\star}}",
       scripts(letter('x'), {mark("pm"), mark("mp"), mark("dagger"), mark("star")}, {})},
      {"@{{x}}", letter('x')},
      {"@{{x_1}}", scripts(letter('x'), {digit(1)}, {})},
      {"@{x_{a_b c^{\\alpha}}}", scripts(letter('x'),
                                         {scripts(letter('a'), {letter('b')}, {}),
                                          scripts(letter('c'), {}, {named("alpha")})},
                                         {})},
      {"@{x_{\\mathcal{1}}}", scripts(letter('x'), {style("mathcal", digit(1))}, {})},
      {"@{\t x\n_\f{\r1 }}", scripts(letter('x'), {digit(1)}, {})},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_notation(c.island);
    ASSERT_TRUE(parsed) << c.island << ": " << parsed.error().message;
    EXPECT_EQ(parsed->node, c.tree) << c.island;
    EXPECT_EQ(parsed->range, (TextRange{0, static_cast<std::uint32_t>(c.island.size())}));
  }
}

TEST(NotationParse, CanonicalTextAndRoundTrip) {
  struct Case {
    std::string island;
    std::string canonical;
  };
  const Case cases[] = {
      {"@{x}", "@{x}"},
      {"@{ x }", "@{x}"},
      {"@{\\alpha_{i j}^{2}}", "@{\\alpha_{i j}^{2}}"},
      {"@{x'}", "@{x^{\\prime}}"},
      {"@{x''}", "@{x^{\\prime \\prime}}"},
      {"@{x'_1}", "@{x_{1}^{\\prime}}"},
      {"@{ v _ 1 }", "@{v_{1}}"},
      {"@{x_{12}}", "@{x_{1 2}}"},
      {"@{A^\\top}", "@{A^{\\top}}"},
      {"@{x_+^-}", "@{x_{\\plus}^{\\minus}}"},
      {"@{k_{B}}", "@{k_{B}}"},
      {"@{\\mathcal{L}}", "@{\\mathcal{L}}"},
      {"@{\\hat{\\mathbf{v}}}", "@{\\hat{\\mathbf{v}}}"},
      {"@{\\tilde{\\ddot{\\varepsilon}}_{\\hbar\\ell}}",
       "@{\\tilde{\\ddot{\\varepsilon}}_{\\hbar \\ell}}"},
      {"@{{{{{{{{x}}}}}}}}", "@{x}"},
      {"@{x_{a_b c^{\\pm}}}", "@{x_{a_{b} c^{\\pm}}}"},
      {"@{\\Omega^{\\mathbb{R}\\vec{\\mathsf{u}}'}}",
       "@{\\Omega^{\\mathbb{R} \\vec{\\mathsf{u}}^{\\prime}}}"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_notation(c.island);
    ASSERT_TRUE(parsed) << c.island << ": " << parsed.error().message;
    const std::string text = format_notation_island(*parsed);
    EXPECT_EQ(text, c.canonical) << c.island;
    EXPECT_EQ(parsed->canonical_length, text.size()) << c.island;
    const auto again = parse_notation(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(again->node, parsed->node) << text;
    EXPECT_EQ(format_notation_island(*again), text);
  }
}

TEST(NotationParse, Refusals) {
  struct Case {
    std::string island;
    std::string message;
    std::uint32_t start, end;
  };
  const std::string admitted =
      "expected an admitted notation symbol; text, layout and expressions are forbidden";
  const std::string delimiter = "expected a notation group delimiter";
  const std::string island = "notation requires one complete `@{...}` island";
  const std::string unknown = "unknown or forbidden notation control sequence";
  const std::string twice =
      "intrinsic scripts cannot be applied twice to the same symbol or to a mark";
  const std::string depth = "notation exceeds the 8-level depth limit";
  const std::string atoms = "notation exceeds the 32-script-atom limit";
  const Case cases[] = {
      {"", island, 0, 0},
      {"@", island, 0, 1},
      {"@{", island, 0, 2},
      {"{x}", island, 0, 3},
      {"@{x", island, 0, 3},
      {"@{}", admitted, 2, 3},
      {"@{1}", admitted, 2, 3},
      {"@{*}", admitted, 2, 3},
      {"@{x_}", admitted, 4, 5},
      {"@{(x)}", admitted, 2, 3},
      {"@{\xC3\xA9}", admitted, 2, 4},
      {"@{x+y}", delimiter, 3, 4},
      {"@{x y}", delimiter, 4, 5},
      {"@{\\hat x}", delimiter, 7, 8},
      {"@{\\mathbf{x}", delimiter, 12, 12},
      {"@{\\text{a}}", unknown, 2, 7},
      {"@{\\top}", unknown, 2, 6},
      {"@{\\alphax}", unknown, 2, 9},
      {"@{\\}", unknown, 2, 3},
      {"@{x_{\\vec}}", delimiter, 9, 10},
      {"@{x}y}", "notation contains more than one symbol", 4, 5},
      {"@{x}}", "notation contains more than one symbol", 4, 5},
      {"@{x^{}}", "intrinsic script must not be empty", 5, 6},
      {"@{x_{ }}", "intrinsic script must not be empty", 6, 7},
      // The last "}" closes the accent's argument and leaves the list open.
      {"@{x_{\\hat{y}", "expected a notation symbol", 12, 12},
      {"@{x'^2}", "duplicate intrinsic script", 5, 6},
      {"@{x_1_2}", "duplicate intrinsic script", 6, 7},
      {"@{x^2'}", "duplicate intrinsic superscript", 6, 7},
      {"@{x'_1'}", "duplicate intrinsic superscript", 7, 8},
      {"@{{x_1}_2}", twice, 7, 8},
      {"@{x_{*_1}}", twice, 6, 7},
      {"@{x_{'^1}}", twice, 6, 7},
      {"@{x_{* '}}", twice, 7, 8},
      {"@{" + repeat("{", 8) + "x" + repeat("}", 9), depth, 10, 11},
      {"@{" + repeat("{", 7) + "x_1" + repeat("}", 8), depth, 11, 12},
      {"@{" + repeat("{", 7) + "x_{1}" + repeat("}", 8), depth, 12, 13},
      {"@{" + repeat("\\hat{", 7) + "\\hat{x}" + repeat("}", 9), depth, 42, 43},
      {"@{x" + repeat("'", 33) + "}", atoms, 36, 37},
      {"@{x_{" + repeat("a", 33) + "}}", atoms, 37, 38},
      {"@{x_{" + repeat("a", 32) + "}^b}", atoms, 39, 40},
      {"@{x" + repeat(" ", 1021) + "}", "notation exceeds the 1024-byte limit", 0, 1025},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_notation(c.island);
    ASSERT_FALSE(parsed) << c.island;
    EXPECT_EQ(parsed.error(), (NotationError{c.message, {c.start, c.end}})) << c.island;
  }
}

TEST(NotationParse, LimitsAdmitTheirLastUnit) {
  const std::string accepted[] = {
      "@{" + repeat("{", 7) + "x" + repeat("}", 8),
      "@{" + repeat("{", 6) + "x_1" + repeat("}", 7),
      "@{" + repeat("\\hat{", 7) + "x" + repeat("}", 8),
      "@{x" + repeat("'", 32) + "}",
      "@{x_{" + repeat("a", 32) + "}}",
      "@{x" + repeat(" ", 1020) + "}",
  };
  for (const std::string& island : accepted) {
    const auto parsed = parse_notation(island);
    EXPECT_TRUE(parsed) << island << ": " << parsed.error().message;
  }
}

}  // namespace
}  // namespace zentar::lang
