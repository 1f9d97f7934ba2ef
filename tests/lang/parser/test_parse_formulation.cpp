// Authored formulations: weak forms and harmonic requests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lang/parser/formulation_rules.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::Diags;
using test::run_rule;
using test::shape;
using test::error_at;
using test::syntax;

TextRange whole(std::string_view source) {
  return TextRange{0, static_cast<std::uint32_t>(source.size())};
}

auto formulation_rule = [](Parser& p) { return parse_formulation(p); };

using Strings = std::vector<std::string>;

TEST(ParseFormulation, WeakFormWithOneTest) {
  constexpr std::string_view source = "form w for r1, r2 { test v: 1 for u; v * u = 0; }";
  auto run = run_rule(source, formulation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const AstFormulation& form = *run.value;
  EXPECT_EQ(form.name, "w");
  EXPECT_EQ(form.relations, (Strings{"r1", "r2"}));
  EXPECT_EQ(form.range, whole(source));
  EXPECT_FALSE(form.gauge);
  const auto& tests = std::get<formulation_binder::Weak>(form.binder).tests;
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].name, "v");
  EXPECT_EQ(tests[0].trial, "u");
  EXPECT_EQ(shape(tests[0].dimension), "1");
  EXPECT_FALSE(tests[0].regularity);
  EXPECT_TRUE(tests[0].zero_on.empty());
  ASSERT_EQ(form.equations.size(), 1u);
  EXPECT_EQ(shape(form.equations[0].first), "(* v u)");
  EXPECT_EQ(shape(form.equations[0].second), "0");
  EXPECT_TRUE(run.at_end);
}

TEST(ParseFormulation, TestClausesAndSeveralTestsInOrder) {
  auto run = run_rule(
      "form w for r { test v: 1 for u in h1 zero_on left, right; test q: L / T for p; "
      "v = 0; q = 1; }",
      formulation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& tests = std::get<formulation_binder::Weak>(run.value->binder).tests;
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests[0].regularity, "h1");
  EXPECT_EQ(tests[0].zero_on, (Strings{"left", "right"}));
  EXPECT_EQ(tests[1].name, "q");
  EXPECT_EQ(tests[1].trial, "p");
  EXPECT_EQ(shape(tests[1].dimension), "(/ L T)");
  EXPECT_EQ(run.value->equations.size(), 2u);
}

TEST(ParseFormulation, FiniteAndIntervalBinders) {
  {
    auto run = run_rule("form w for r { finite S(u1, u2); a = b; }", formulation_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics, Diags{});
    const auto& finite = std::get<formulation_binder::Finite>(run.value->binder);
    EXPECT_EQ(finite.space, "S");
    EXPECT_EQ(finite.fields, (Strings{"u1", "u2"}));
  }
  {
    auto run = run_rule("form w for r { interval I(a, b) on D; x = y; }", formulation_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics, Diags{});
    const auto& interval = std::get<formulation_binder::Interval>(run.value->binder);
    EXPECT_EQ(interval.name, "I");
    EXPECT_EQ(interval.lower, "a");
    EXPECT_EQ(interval.upper, "b");
    EXPECT_EQ(interval.parent, "D");
  }
}

TEST(ParseFormulation, GaugeBlock) {
  auto run = run_rule(
      "form w for r { test v: 1 for u; gauge p { reference p = 0; compatibility q = 1; } "
      "v = 0; }",
      formulation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  ASSERT_TRUE(run.value->gauge);
  const AstGauge& gauge = *run.value->gauge;
  EXPECT_EQ(gauge.field, "p");
  EXPECT_EQ(shape(gauge.reference.first), "p");
  EXPECT_EQ(shape(gauge.reference.second), "0");
  EXPECT_EQ(shape(gauge.compatibility.first), "q");
  EXPECT_EQ(shape(gauge.compatibility.second), "1");
  EXPECT_EQ(run.value->equations.size(), 1u);
}

TEST(ParseFormulation, HarmonicRequest) {
  constexpr std::string_view source =
      "form h for r { harmonic(convention = negative_exponential, normalization = peak, "
      "angular_frequency = 2 * w); amplitude U: 1 for u; }";
  auto run = run_rule(source, formulation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const AstFormulation& form = *run.value;
  EXPECT_EQ(form.name, "h");
  EXPECT_EQ(form.relations, (Strings{"r"}));
  EXPECT_EQ(form.range, whole(source));
  EXPECT_TRUE(form.equations.empty());
  EXPECT_FALSE(form.gauge);
  const auto& harmonic = std::get<formulation_binder::Harmonic>(form.binder);
  EXPECT_EQ(shape(harmonic.angular_frequency), "(* 2 w)");
  EXPECT_TRUE(harmonic.excitations.empty());
  ASSERT_EQ(harmonic.amplitudes.size(), 1u);
  const AstAmplitudeMapping& amplitude = harmonic.amplitudes[0];
  EXPECT_EQ(amplitude.unknown, "u");
  EXPECT_EQ(amplitude.amplitude.name, "U");
  EXPECT_EQ(amplitude.amplitude.role, FieldRole::Variable);
  EXPECT_FALSE(amplitude.amplitude.clock);
  // From `amplitude` to its ";".
  const auto start = static_cast<std::uint32_t>(source.find("amplitude U"));
  const auto end = static_cast<std::uint32_t>(source.find("u;") + 2);
  EXPECT_EQ(amplitude.amplitude.range, (TextRange{start, end}));
}

TEST(ParseFormulation, HarmonicOptionsInAnyOrderAndInterleavedItems) {
  auto run = run_rule(
      "form h for r, s { harmonic(angular_frequency = w, normalization = peak, "
      "convention = negative_exponential); excitation f = 1; amplitude U: T on D for u; "
      "excitation g = 2 * x; amplitude V: 1 for v; }",
      formulation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& harmonic = std::get<formulation_binder::Harmonic>(run.value->binder);
  EXPECT_EQ(shape(harmonic.angular_frequency), "w");
  ASSERT_EQ(harmonic.excitations.size(), 2u);
  EXPECT_EQ(harmonic.excitations[0].input, "f");
  EXPECT_EQ(harmonic.excitations[1].input, "g");
  EXPECT_EQ(shape(harmonic.excitations[1].amplitude), "(* 2 x)");
  ASSERT_EQ(harmonic.amplitudes.size(), 2u);
  EXPECT_EQ(harmonic.amplitudes[0].amplitude.support, "D");
  EXPECT_EQ(harmonic.amplitudes[1].unknown, "v");
}

TEST(ParseFormulation, ErrorsFailWithOneDiagnosticAtTheExactToken) {
  constexpr std::string_view kOptions =
      "harmonic(convention = negative_exponential, normalization = peak, "
      "angular_frequency = w); ";
  struct Case {
    std::string source;
    std::string_view message;
    std::string_view at;
    int nth = 0;
  };
  const std::string h = "form h for r { " + std::string(kOptions);
  const Case cases[] = {
      // header
      {"form w r { v = 0; }", "expected `for`", "r"},
      {"form w for r, { v = 0; }", "expected Formulation Relation", "{"},
      {"form { v = 0; }", "expected Formulation name", "{"},
      {"form w for r test v: 1 for u; v = 0; }", "expected `{` before authored Formulation",
       "test"},
      {"model w for r { }", "expected `form`", "model"},
      // binders
      {"form w for r { v = 0; }", "expected `test`", "v"},
      {"form w for r { finite S(); a = b; }", "expected finite trial Field", ")"},
      {"form w for r { finite (u); a = b; }", "expected finite coordinate space", "("},
      {"form w for r { finite S u); a = b; }", "expected `(` before finite Fields", "u"},
      {"form w for r { finite S(u; a = b; }", "expected `)` after finite Fields", ";"},
      {"form w for r { finite S(u) a = b; }", "expected `;` after finite binder", "a"},
      {"form w for r { interval I(a, b) D; x = y; }", "expected `on`", "D"},
      {"form w for r { interval (a, b) on D; }", "expected mathematical interval name", "("},
      {"form w for r { interval I a, b) on D; }", "expected `(` before interval endpoints", "a"},
      {"form w for r { interval I(, b) on D; }", "expected lower endpoint binder", ","},
      {"form w for r { interval I(a b) on D; }", "expected `,` between endpoint binders", "b"},
      {"form w for r { interval I(a, ) on D; }", "expected upper endpoint binder", ")"},
      {"form w for r { interval I(a, b on D; }", "expected `)` after interval endpoints", "on"},
      {"form w for r { interval I(a, b) on ; }", "expected parent Domain", ";"},
      {"form w for r { interval I(a, b) on D x = y; }", "expected `;` after interval binder", "x"},
      {"form w for r { test : 1 for u; v = 0; }", "expected test-function name", ":"},
      {"form w for r { test v 1 for u; v = 0; }", "expected `:` before test dimension", "1"},
      {"form w for r { test v: 1 u; v = 0; }", "expected `for`", "u"},
      {"form w for r { test v: 1 for ; v = 0; }", "expected trial Field name", ";"},
      {"form w for r { test v: 1 for u in ; v = 0; }", "expected test regularity", ";"},
      {"form w for r { test v: 1 for u zero_on ; v = 0; }", "expected essential test boundary",
       ";"},
      // the test clauses come in the order in, zero_on
      {"form w for r { test v: 1 for u zero_on a in h1; v = 0; }",
       "expected `;` after test declaration", "in"},
      // gauge
      {"form w for r { test v: 1 for u; gauge p { compatibility q = 0; reference p = 0; } "
       "v = 0; }",
       "expected `reference`", "compatibility"},
      {"form w for r { test v: 1 for u; gauge { reference p = 0; } v = 0; }",
       "expected constant-gauge Field", "{", 1},
      {"form w for r { test v: 1 for u; gauge p reference p = 0; } v = 0; }",
       "expected `{` before gauge conditions", "reference"},
      {"form w for r { test v: 1 for u; gauge p { reference p 0; } v = 0; }",
       "expected `=` in gauge condition", "0"},
      {"form w for r { test v: 1 for u; gauge p { reference p = 0 compatibility q = 0; } }",
       "expected `;` after gauge condition", "compatibility"},
      {"form w for r { test v: 1 for u; gauge p { reference p = 0; } v = 0; }",
       "expected `compatibility`", "}"},
      {"form w for r { test v: 1 for u; gauge p { reference p = 0; compatibility q = 0; "
       "v = 0; }",
       "expected `}` after gauge conditions", "v", 1},
      // equalities
      {"form w for r { test v: 1 for u; v 0; }", "expected `=` in authored Formulation", "0"},
      {"form w for r { test v: 1 for u; v = 0 }",
       "expected `;` after authored Formulation equality", "}"},
      // harmonic options
      {"form h for r { harmonic(convention = positive_exponential, normalization = peak, "
       "angular_frequency = w); amplitude U: 1 for u; }",
       "expected `negative_exponential`", "positive_exponential"},
      {"form h for r { harmonic(normalization = rms); }", "expected `peak`", "rms"},
      {"form h for r { harmonic(convention = negative_exponential, convention = "
       "negative_exponential); }",
       "unknown or repeated harmonic option", "convention", 1},
      {"form h for r { harmonic(damping = 1); }", "unknown or repeated harmonic option", "damping"},
      {"form h for r { harmonic(convention = negative_exponential, angular_frequency = w); "
       "amplitude U: 1 for u; }",
       "harmonic requires angular_frequency, convention and normalization", "amplitude"},
      {"form h for r { harmonic convention = negative_exponential); }",
       "expected `(` before harmonic options", "convention"},
      {"form h for r { harmonic(= 1); }", "expected harmonic option", "="},
      {"form h for r { harmonic(convention negative_exponential); }",
       "expected `=` in harmonic option", "negative_exponential"},
      {"form h for r { harmonic(normalization = peak convention = negative_exponential); }",
       "expected `)` after harmonic options", "convention"},
      {"form h for r { harmonic(normalization = peak) amplitude U: 1 for u; }",
       "expected `;` after harmonic request", "amplitude"},
      // harmonic items
      {h + "amplitude U: 1 at c for u; }", "harmonic amplitudes have no temporal activation", "for",
       1},
      {h + "excitation f = 1; }", "harmonic request requires amplitude mappings", "}"},
      {h + "}", "harmonic request requires amplitude mappings", "}"},
      {h + "excitation = 1; }", "expected original input", "=", 3},
      {h + "excitation f 1; }", "expected `=` before excitation amplitude", "1"},
      {h + "excitation f = 1 }", "expected `;` after excitation", "}"},
      {h + "amplitude U: 1 u; }", "expected `for`", "u"},
      {h + "amplitude U: 1 for ; }", "expected original unknown", ";", 1},
      {h + "amplitude U: 1 for u }", "expected `;` after amplitude", "}"},
      {h + "test v: 1 for u; }", "expected `excitation` or `amplitude` in harmonic request",
       "test"},
      {h + "amplitude U: 1 for u;", "expected `}` after harmonic request", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, formulation_rule);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.diagnostics, (Diags{error_at(c.source, std::string(c.message), c.at, c.nth)}));
  }
}

TEST(ParseFormulation, AWeakFormNeedsAnEquality) {
  // The expression rule reports at the "}".
  constexpr std::string_view source = "form w for r { test v: 1 for u; }";
  auto run = run_rule(source, formulation_rule);
  EXPECT_FALSE(run.value);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].start, source.find('}'));
}

TEST(ParseFormulation, GaugeConditionAlone) {
  auto run = run_rule("compatibility a + b = c;",
                      [](Parser& p) { return parse_gauge_condition(p, "compatibility"); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(shape(run.value->first), "(+ a b)");
  EXPECT_EQ(shape(run.value->second), "c");
}

}  // namespace
}  // namespace zentar::lang
