#include <gtest/gtest.h>

#include <array>
#include <string>

#include "lang/notation/notation_labels.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::lang {
namespace {

constexpr std::array<NotationProfile, 5> kProfiles{NotationProfile::Latex, NotationProfile::Mathml,
                                                   NotationProfile::Unicode, NotationProfile::Plain,
                                                   NotationProfile::Speech};

NotationNode letter(char c) {
  return {notation::Symbol{notation_character_code(c)}};
}

NotationNode parsed(std::string_view island) {
  auto notation = parse_notation(island);
  EXPECT_TRUE(notation) << island;
  return notation ? std::move(notation->node) : letter('?');
}

TEST(NotationVocabulary, LookupsMatchWholeNamesOnly) {
  EXPECT_EQ(notation_symbol_from_name("alpha"), 2);
  EXPECT_EQ(notation_symbol_from_name("Alpha"), 3);
  EXPECT_EQ(notation_symbol_from_name("ALPHA"), std::nullopt);
  EXPECT_EQ(notation_symbol_from_name("Omega"), 49);
  EXPECT_EQ(notation_symbol_from_name("varepsilon"), 50);
  EXPECT_EQ(notation_symbol_from_name("aleph"), 59);
  EXPECT_EQ(notation_symbol_from_name("\\alpha"), std::nullopt);
  EXPECT_EQ(notation_symbol_from_name(""), std::nullopt);
  EXPECT_EQ(notation_style_from_name("mathcal"), 5);
  EXPECT_EQ(notation_style_from_name("mathb"), std::nullopt);
  EXPECT_EQ(notation_style_from_name("mathbfx"), std::nullopt);
  EXPECT_EQ(notation_accent_from_name("vec"), 3);
  EXPECT_EQ(notation_accent_from_name("vector"), std::nullopt);
  EXPECT_EQ(notation_accent_from_name("double dot"), std::nullopt);
  EXPECT_EQ(notation_accent_from_name("ddot"), 5);
  EXPECT_EQ(notation_mark_from_name("prime"), 0);
  EXPECT_EQ(notation_mark_from_name("plus"), 4);
  EXPECT_EQ(notation_mark_from_name("mp"), 7);
  EXPECT_EQ(notation_mark_from_name("+"), std::nullopt);
  EXPECT_EQ(notation_mark_from_name("alpha"), std::nullopt);
}

TEST(NotationVocabulary, EveryNamedSymbolReadsBackFromItsText) {
  for (std::uint8_t kind = 2; kind <= 59; ++kind) {
    const std::string text = notation_symbol_command(notation_named_code(kind));
    ASSERT_TRUE(text.starts_with('\\')) << int{kind};
    EXPECT_EQ(notation_symbol_from_name(std::string_view(text).substr(1)), kind) << text;
  }
  // Each lower-case letter is directly followed by its capital.
  EXPECT_EQ(notation_symbol_command(notation_named_code(36)), "\\sigma");
  EXPECT_EQ(notation_symbol_command(notation_named_code(37)), "\\Sigma");
  EXPECT_EQ(notation_symbol_command(notation_named_code(57)), "\\hbar");
}

TEST(NotationVocabulary, SymbolTexts) {
  EXPECT_EQ(notation_symbol_command(notation_character_code('x')), "x");
  EXPECT_EQ(notation_symbol_command(notation_character_code(U'\u00E9')), "\xC3\xA9");
  EXPECT_EQ(notation_symbol_command(notation_character_code(0xD800)), "\xEF\xBF\xBD");
  EXPECT_EQ(notation_symbol_command(notation_digit_code(7)), "7");
  EXPECT_EQ(notation_symbol_command(notation_named_code(60)), "");
}

TEST(NotationLabels, UnicodeFormsOfNamedSymbols) {
  struct Case {
    const char* name;
    const char* form;
  };
  const Case cases[] = {
      {"alpha", "α"},  {"rho", "ρ"},      {"sigma", "σ"},    {"tau", "τ"},      {"omega", "ω"},
      {"Sigma", "Σ"},  {"Omega", "Ω"},    {"epsilon", "ε"},  {"phi", "φ"},      {"varepsilon", "ϵ"},
      {"varphi", "ϕ"}, {"varsigma", "ς"}, {"vartheta", "ϑ"}, {"varkappa", "ϰ"}, {"varpi", "ϖ"},
      {"varrho", "ϱ"}, {"hbar", "ℏ"},     {"ell", "ℓ"},      {"aleph", "ℵ"},    {"Alpha", "Α"},
  };
  for (const Case& c : cases) {
    const NotationNode node{
        notation::Symbol{notation_named_code(*notation_symbol_from_name(c.name))}};
    EXPECT_EQ(project_notation_label(node, NotationProfile::Unicode), c.form) << c.name;
  }
}

struct LabelCase {
  std::string what;
  NotationNode node;
  std::array<std::string, 5> texts;  // latex, mathml, unicode, plain, speech
};

std::vector<LabelCase> label_cases() {
  std::vector<LabelCase> cases;
  cases.push_back(
      {"alpha with scripts",
       parsed("@{\\alpha_i^2}"),
       {"\\alpha_{i}^{2}",
        "<msubsup><mi>α</mi><mrow><mi>i</mi></mrow><mrow><mn>2</mn></mrow></msubsup>",
        "(α)_{i}^{2}", "alpha_{i}^{2}", "alpha subscript i end script superscript 2 end script"}});
  cases.push_back({"two subscripts",
                   parsed("@{x_{i j}}"),
                   {"x_{i j}", "<msub><mi>x</mi><mrow><mi>i</mi><mi>j</mi></mrow></msub>",
                    "(x)_{i j}", "x_{i j}", "x subscript i j end script"}});
  cases.push_back(
      {"bold",
       parsed("@{\\mathbf{x}}"),
       {"\\mathbf{x}", "<mstyle mathvariant=\"bold\"><mi>x</mi></mstyle>", "bold(x)", "x", "x"}});
  cases.push_back({"vector accent",
                   parsed("@{\\vec{v}}"),
                   {"\\vec{v}", "<mover accent=\"true\"><mi>v</mi><mo>→</mo></mover>", "vector(v)",
                    "vec(v)", "vec(v)"}});
  cases.push_back(
      {"capital Alpha", parsed("@{\\Alpha}"), {"\\mathrm{A}", "<mi>Α</mi>", "Α", "A", "A"}});
  cases.push_back({"Upsilon", parsed("@{\\Upsilon}"), {"\\Upsilon", "<mi>Υ</mi>", "Υ", "Y", "Y"}});
  cases.push_back({"ell", parsed("@{\\ell}"), {"\\ell", "<mi>ℓ</mi>", "ℓ", "l", "l"}});
  cases.push_back({"omicron", parsed("@{\\omicron}"), {"o", "<mi>ο</mi>", "ο", "o", "o"}});
  cases.push_back({"minus mark",
                   parsed("@{x^-}"),
                   {"x^{-}", "<msup><mi>x</mi><mrow><mo>−</mo></mrow></msup>", "(x)^{−}",
                    "x^{minus}", "x superscript minus end script"}});
  cases.push_back({"all marks",
                   parsed("@{x_{' * \\top \\dagger + - \\pm \\mp}}"),
                   {"x_{\\prime \\star \\top \\dagger + - \\pm \\mp}",
                    "<msub><mi>x</mi><mrow><mo>′</mo><mo>⋆</mo><mo>⊤</mo><mo>†</mo><mo>+</mo>"
                    "<mo>−</mo><mo>±</mo><mo>∓</mo></mrow></msub>",
                    "(x)_{′ ⋆ ⊤ † + − ± ∓}", "x_{prime star top dagger plus minus pm mp}",
                    "x subscript prime star top dagger plus minus pm mp end script"}});
  cases.push_back(
      {"accent under a prime",
       parsed("@{\\ddot{\\varphi}'}"),
       {"\\ddot{\\varphi}^{\\prime}",
        "<msup><mover accent=\"true\"><mi>ϕ</mi><mo>¨</mo></mover><mrow><mo>′</mo>"
        "</mrow></msup>",
        "(double dot(ϕ))^{′}", "ddot(phi)^{prime}", "ddot(phi) superscript prime end script"}});
  cases.push_back(
      {"styles and accents",
       parsed("@{\\mathcal{\\hat{\\mathbb{R}}}_{\\mathsf{\\tilde{\\bar{\\dot{a}}}}}}"),
       {"\\mathcal{\\hat{\\mathbb{R}}}_{\\mathsf{\\tilde{\\bar{\\dot{a}}}}}",
        "<msub><mstyle mathvariant=\"script\"><mover accent=\"true\"><mstyle "
        "mathvariant=\"double-struck\"><mi>R</mi></mstyle><mo>^</mo></mover></mstyle>"
        "<mrow><mstyle mathvariant=\"sans-serif\"><mover accent=\"true\"><mover "
        "accent=\"true\"><mover accent=\"true\"><mi>a</mi><mo>˙</mo></mover><mo>¯</mo>"
        "</mover><mo>~</mo></mover></mstyle></mrow></msub>",
        "(script(hat(double-struck(R))))_{sans-serif(tilde(bar(dot(a))))}",
        "hat(R)_{tilde(bar(dot(a)))}", "hat(R) subscript tilde(bar(dot(a))) end script"}});
  cases.push_back({"remaining styles",
                   parsed("@{\\mathrm{\\mathit{\\mathtt{k}}}}"),
                   {"\\mathrm{\\mathit{\\mathtt{k}}}",
                    "<mstyle mathvariant=\"normal\"><mstyle mathvariant=\"italic\"><mstyle "
                    "mathvariant=\"monospace\"><mi>k</mi></mstyle></mstyle></mstyle>",
                    "normal(italic(monospace(k)))", "k", "k"}});
  // A scripted base seen through a style: plain and speech enclose it.
  cases.push_back(
      {"scripts over a styled scripts base",
       NotationNode{notation::Scripts{{letter('k')}, {}, parsed("@{\\mathbf{x_1}}")}},
       {"\\mathbf{x_{1}}_{k}",
        "<msub><mstyle mathvariant=\"bold\"><msub><mi>x</mi><mrow><mn>1</mn></mrow></msub>"
        "</mstyle><mrow><mi>k</mi></mrow></msub>",
        "(bold((x)_{1}))_{k}", "(x_{1})_{k}",
        "(x subscript 1 end script) subscript k end script"}});
  cases.push_back({"scripts without entries",
                   NotationNode{notation::Scripts{{}, {}, letter('x')}},
                   {"x", "<mrow><mi>x</mi></mrow>", "(x)", "x", "x"}});
  return cases;
}

TEST(NotationLabels, ProjectionInEveryProfile) {
  for (const LabelCase& c : label_cases()) {
    for (std::size_t p = 0; p < kProfiles.size(); ++p) {
      const std::string text = project_notation_label(c.node, kProfiles[p]);
      EXPECT_EQ(text, c.texts[p]) << c.what << ", profile " << p;
      EXPECT_EQ(projected_notation_length(c.node, kProfiles[p]), text.size())
          << c.what << ", profile " << p;
    }
  }
}

TEST(NotationLabels, LengthMatchesTextForEveryNamedSymbol) {
  for (std::uint8_t kind = 2; kind <= 59; ++kind) {
    const NotationNode node{
        notation::Scripts{{NotationNode{notation::Symbol{notation_named_code(kind)}}},
                          {NotationNode{notation::Symbol{notation_named_code(kind)}}},
                          NotationNode{notation::Symbol{notation_named_code(kind)}}}};
    for (const NotationProfile profile : kProfiles) {
      EXPECT_EQ(projected_notation_length(node, profile), project_notation_label(node, profile).size())
          << int{kind};
    }
  }
}

}  // namespace
}  // namespace zentar::lang
