#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ast_builders.hpp"
#include "lang/factory/definition_checks.hpp"
#include "lang/factory/formulation_checks.hpp"

namespace zentar::lang {
namespace {

using test::id_message;
using test::kRange;
using test::kReversed;
using test::kReversedMessage;
using test::message_of;
using test::name;
using test::real_type;

// An expression the expression check refuses with its own message.
AstExpression bad_expression(std::string text = "1x") {
  return name(std::move(text));
}
std::string bad_expression_message(std::string_view text = "1x") {
  return id_message("expression name", text);
}

AstExpressionPair equation(AstExpression left = name("u"), AstExpression right = name("f")) {
  return {std::move(left), std::move(right)};
}

AstFieldDeclaration amplitude_field(std::string field_name = "U") {
  return AstFieldDeclaration{AstComments{},
                             std::move(field_name),
                             std::nullopt,
                             FieldRole::Variable,
                             SpatialRegularity::Unspecified,
                             std::nullopt,
                             real_type(),
                             std::nullopt,
                             kRange};
}

formulation_binder::Harmonic harmonic() {
  formulation_binder::Harmonic h{name("omega"), {}, {}};
  h.excitations.push_back(AstExcitation{"f", name("F")});
  h.amplitudes.push_back(AstAmplitudeMapping{amplitude_field(), "u"});
  return h;
}
formulation_binder::Weak weak() {
  return formulation_binder::Weak{
      {AstTestFunction{"v", "u", {"left", "right"}, name("w"), std::string("h1")}}};
}

FormulationHead head(AstFormulationBinder variant) {
  return FormulationHead{"F", {"R1", "R2"}, std::move(variant)};
}

std::vector<AstExpressionPair> one_equation() {
  std::vector<AstExpressionPair> equations;
  equations.push_back(equation());
  return equations;
}

// The message of building with a variant changed by `change`.
template <class Variant, class F>
std::string built_with(Variant variant, F change, std::vector<AstExpressionPair> equations) {
  change(variant);
  return message_of(build_formulation(head(std::move(variant)), std::move(equations), kRange));
}

TEST(FormulationChecks, BuildsTheCheckedFormulation) {
  std::vector<AstExpressionPair> equations = one_equation();
  const auto built = build_formulation(head(weak()), equations, TextRange{3, 9});
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->metadata, AstComments{});
  EXPECT_EQ(built->name, "F");
  EXPECT_EQ(built->relations, (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(built->binder, AstFormulationBinder(weak()));
  EXPECT_EQ(built->equations, equations);
  EXPECT_FALSE(built->gauge);
  EXPECT_EQ(built->range, (TextRange{3, 9}));

  EXPECT_TRUE(build_formulation(head(harmonic()), {}, kRange));
  EXPECT_TRUE(
      build_formulation(head(formulation_binder::Finite{"S", {"u", "p"}}), one_equation(), kRange));
  // The parent Domain may share a binder's name.
  EXPECT_TRUE(build_formulation(head(formulation_binder::Interval{"I", "a", "b", "I"}),
                                one_equation(), kRange));
}

TEST(FormulationChecks, FirstFailureInOrder) {
  const auto build = [](FormulationHead h, std::vector<AstExpressionPair> equations,
                        TextRange range = kRange) {
    return [h = std::move(h), equations = std::move(equations), range]() {
      return message_of(build_formulation(h, equations, range));
    };
  };
  std::vector<AstExpressionPair> bad_right;
  bad_right.push_back(equation());
  bad_right.push_back(equation(name("u"), bad_expression("2r")));
  std::vector<AstExpressionPair> bad_both;
  bad_both.push_back(equation(bad_expression("2l"), bad_expression("2r")));

  test::run_cases({
      {"harmonic with an equation, before its name",
       build(FormulationHead{"1F", {}, harmonic()}, one_equation()),
       "harmonic requests derive their amplitude equations"},
      {"weak without equations, before its name", build(FormulationHead{"1F", {}, weak()}, {}),
       "Formulation requires an equality"},
      {"left side before right side", build(head(weak()), std::move(bad_both)),
       bad_expression_message("2l")},
      {"a later equation", build(head(weak()), std::move(bad_right)), bad_expression_message("2r")},
      {"name before relations", build(FormulationHead{"1F", {}, weak()}, one_equation()),
       id_message("Formulation", "1F")},
      {"no relation", build(FormulationHead{"F", {}, weak()}, one_equation()),
       "Formulation requires a Relation"},
      {"relation name", build(FormulationHead{"F", {"R", "r-2"}, weak()}, one_equation()),
       id_message("Formulation Relation", "r-2")},
      {"weak equations pass before the missing test",
       build(head(formulation_binder::Weak{}), one_equation()), "weak Formulation requires a test"},
      {"variant before range", build(head(formulation_binder::Weak{}), one_equation(), kReversed),
       "weak Formulation requires a test"},
      {"range last", build(head(weak()), one_equation(), kReversed), kReversedMessage},
  });
}

TEST(FormulationChecks, HarmonicVariant) {
  using H = formulation_binder::Harmonic;
  const auto with = [](auto change) {
    return [change] { return built_with(harmonic(), change, {}); };
  };
  test::run_cases({
      {"angular frequency", with([](H& h) { h.angular_frequency = bad_expression(); }),
       bad_expression_message()},
      {"excitation input", with([](H& h) { h.excitations[0].input = "f.x"; }),
       id_message("harmonic input", "f.x")},
      {"excitation expression", with([](H& h) { h.excitations[0].amplitude = bad_expression(); }),
       bad_expression_message()},
      {"no excitation is fine", with([](H& h) { h.excitations.clear(); }), ""},
      {"no amplitude", with([](H& h) { h.amplitudes.clear(); }),
       "harmonic request requires amplitude mappings"},
      {"unknown before amplitude name", with([](H& h) {
         h.amplitudes[0].unknown = "";
         h.amplitudes[0].amplitude.name = "9";
       }),
       id_message("original harmonic unknown", "")},
      {"amplitude name", with([](H& h) { h.amplitudes[0].amplitude.name = "9"; }),
       id_message("harmonic amplitude", "9")},
      {"amplitude range before role", with([](H& h) {
         h.amplitudes[0].amplitude.range = kReversed;
         h.amplitudes[0].amplitude.role = FieldRole::State;
       }),
       kReversedMessage},
      {"state amplitude", with([](H& h) { h.amplitudes[0].amplitude.role = FieldRole::State; }),
       "harmonic amplitude has no evolution role or clock"},
      {"clocked amplitude", with([](H& h) {
         h.amplitudes.push_back(AstAmplitudeMapping{amplitude_field("V"), "v"});
         h.amplitudes[1].amplitude.clock = AstClockReference{"tick"};
       }),
       "harmonic amplitude has no evolution role or clock"},
  });
}

TEST(FormulationChecks, FiniteAndIntervalBinders) {
  using Fi = formulation_binder::Finite;
  using In = formulation_binder::Interval;
  const auto finite = [](Fi binder) {
    return [binder] {
      return built_with(
          binder, [](Fi&) {}, one_equation());
    };
  };
  const auto interval = [](In binder) {
    return [binder] {
      return built_with(
          binder, [](In&) {}, one_equation());
    };
  };
  test::run_cases({
      {"space name", finite({"S 1", {"u"}}), id_message("finite coordinate space", "S 1")},
      {"no trial field", finite({"S", {}}), "finite Formulation requires a trial Field"},
      {"trial field name", finite({"S", {"u", "-"}}), id_message("finite trial Field", "-")},
      {"names before distinctness", finite({"S", {"S", "-"}}),
       id_message("finite trial Field", "-")},
      {"trial field repeats the space", finite({"S", {"u", "S"}}),
       "finite binders must be distinct"},
      {"repeated trial field", finite({"S", {"u", "p", "u"}}), "finite binders must be distinct"},
      {"each interval binder name", interval({"I", "a", "b", "on"}), ""},
      {"fourth name checked too", interval({"I", "a", "b", "4"}),
       id_message("interval binder", "4")},
      {"names before distinctness", interval({"a", "a", "3", "D"}),
       id_message("interval binder", "3")},
      {"name equals lower", interval({"a", "a", "b", "D"}), "interval binders must be distinct"},
      {"name equals upper", interval({"b", "a", "b", "D"}), "interval binders must be distinct"},
      {"lower equals upper", interval({"I", "a", "a", "D"}), "interval binders must be distinct"},
  });
}

TEST(FormulationChecks, WeakTests) {
  using W = formulation_binder::Weak;
  const auto with = [](auto change) {
    return [change] { return built_with(weak(), change, one_equation()); };
  };
  test::run_cases({
      {"expression first", with([](W& w) {
         w.tests[0].dimension = bad_expression();
         w.tests[0].name = "9";
       }),
       bad_expression_message()},
      {"test name", with([](W& w) { w.tests[0].name = "9"; }), id_message("test function", "9")},
      {"trial field", with([](W& w) { w.tests[0].trial = "u.x"; }),
       id_message("trial Field", "u.x")},
      {"regularity", with([](W& w) { w.tests[0].regularity = "H 1"; }),
       id_message("test regularity", "H 1")},
      {"no regularity", with([](W& w) { w.tests[0].regularity.reset(); }), ""},
      {"zero-on boundary", with([](W& w) { w.tests[0].zero_on[1] = "r!"; }),
       id_message("test boundary", "r!")},
      {"a later test", with([](W& w) {
         w.tests.push_back(w.tests[0]);
         w.tests[1].trial = "";
       }),
       id_message("trial Field", "")},
  });
}

TEST(DefinitionChecks, SupportDeclarations) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const auto check = [](AstDomainGeometry support) {
    return [support] { return message_of(check_support_declaration(support)); };
  };
  const auto box = [](std::vector<std::pair<AstCartesianBound, AstCartesianBound>> bounds) {
    return AstDomainGeometry(domain_geometry::CartesianBox{std::move(bounds)});
  };
  const cartesian_bound::Literal zero{0.0, kRange};
  const cartesian_bound::Parameter length{"L", kRange};
  const auto physical = [](std::string across, std::string through, AstType through_type) {
    return AstDomainGeometry(domain_geometry::ScalarPhysical{
        std::move(across), real_type(), std::move(through), std::move(through_type)});
  };
  AstType zero_extent = real_type();
  zero_extent.kind = type_kind::Vector{0, real_type()};

  test::run_cases({
      {"interface", check(domain_geometry::PhysicalInterface{{"a", "b"}}), ""},
      {"interface second name", check(domain_geometry::PhysicalInterface{{"a", "b c"}}),
       id_message("interface boundary", "b c")},
      {"interface repeats", check(domain_geometry::PhysicalInterface{{"a", "a"}}),
       "physical interface requires distinct boundaries"},
      {"product", check(domain_geometry::CoordinateProduct{{"x", "y"}}), ""},
      {"empty product", check(domain_geometry::CoordinateProduct{}),
       "a coordinate product requires at least one factor"},
      {"product factor", check(domain_geometry::CoordinateProduct{{"x", "2"}}),
       id_message("coordinate factor support", "2")},
      {"box", check(box({{zero, length}, {cartesian_bound::Literal{-1.5, kRange}, zero}})), ""},
      {"empty box", check(box({})), "a Cartesian box requires at least one coordinate pair"},
      {"infinite upper bound", check(box({{zero, cartesian_bound::Literal{kInf, kRange}}})),
       "Cartesian coordinate must be a finite f64"},
      {"NaN lower bound",
       check(box({{zero, length},
                  {cartesian_bound::Literal{std::numeric_limits<double>::quiet_NaN(), kRange},
                   cartesian_bound::Parameter{"2L", kRange}}})),
       "Cartesian coordinate must be a finite f64"},
      {"pair by pair",
       check(box({{cartesian_bound::Parameter{"2L", kRange}, zero},
                  {cartesian_bound::Literal{kInf, kRange}, zero}})),
       id_message("Cartesian coordinate Parameter", "2L")},
      {"boundary", check(domain_geometry::CartesianBoundary{"D", 1, BoundarySide::Upper}), ""},
      {"boundary parent", check(domain_geometry::CartesianBoundary{"", 0, BoundarySide::Lower}),
       id_message("parent Domain", "")},
      {"physical", check(physical("v", "i", real_type())), ""},
      {"across name", check(physical("1v", "1i", real_type())),
       id_message("across quantity", "1v")},
      {"through name", check(physical("v", "1i", real_type())),
       id_message("through quantity", "1i")},
      {"same quantity names before types", check(physical("v", "v", zero_extent)),
       "physical quantity names must be distinct"},
      {"through type", check(physical("v", "i", zero_extent)),
       "type extent must be a positive u32 integer"},
  });
}

}  // namespace
}  // namespace zentar::lang
