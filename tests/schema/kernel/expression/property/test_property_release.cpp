#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "schema/kernel/expression/property/property_derivative.hpp"
#include "schema/kernel/expression/property/property_release.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/polynomial.hpp"
#include "schema/resolved_array/resolved_array.hpp"

namespace zentar::schema {
namespace {

const core::DimExponents kKelvin = *core::dim_exponents_from_integers({0, 0, 0, 0, 1, 0, 0});
const core::DimExponents kPascal = *core::dim_exponents_from_integers({1, -1, -2, 0, 0, 0, 0});
const core::DimExponents kDensity = *core::dim_exponents_from_integers({1, -3, 0, 0, 0, 0, 0});

PureValueClass real(const core::DimExponents& dim) {
  return PureValueClass{std::nullopt, std::nullopt, dim, core::ScalarDomain::Real};
}

using Build = std::function<CalculusNodeId(PureCalculusBuilder&)>;

PureOperatorDefinition define(std::vector<PureValueClass> formals, PureValueClass result,
                              const Build& build) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  const CalculusNodeId root = build(*builder);
  auto definition = finish_pure_operator_definition(std::move(*builder), root);
  EXPECT_TRUE(definition.has_value());
  return std::move(definition).value();
}

CalculusNodeId push(PureCalculusBuilder& b, CalculusNode node) {
  auto pushed = push_calculus_node(b, std::move(node));
  EXPECT_TRUE(pushed.has_value());
  return pushed.value_or(0);
}

CalculusNodeId x0(PureCalculusBuilder& b) {
  return push(b, calculus::FormalComponent{0, {}});
}

CalculusNodeId rational(PureCalculusBuilder& b, std::int64_t n, const core::DimExponents& dim) {
  return push(b, calculus::Rational{ExactRational{n, 1}, dim});
}

// Require(lower_cmp(x, 250 K) and upper_cmp(x, 400 K), 1100 - x * 1/2) in kg/m³.
PureOperatorDefinition guarded_density(Comparison lower_cmp = Comparison::GreaterEqual,
                                       Comparison upper_cmp = Comparison::LessEqual,
                                       bool swap = false) {
  return define({real(kKelvin)}, real(kDensity), [&](PureCalculusBuilder& b) {
    const CalculusNodeId x = x0(b);
    const CalculusNodeId x_again = x0(b);  // equal content, another node
    const CalculusNodeId lower = rational(b, 250, kKelvin);
    const CalculusNodeId upper = rational(b, 400, kKelvin);
    const CalculusNodeId above = push(b, calculus::Compare{lower_cmp, x, lower});
    const CalculusNodeId below = push(b, calculus::Compare{upper_cmp, x_again, upper});
    const CalculusNodeId guard =
        push(b, swap ? calculus::And{below, above} : calculus::And{above, below});
    const auto slope_dim = *core::dim_exponents_quotient(kDensity, kKelvin);
    const CalculusNodeId slope = push(b, calculus::Rational{ExactRational{-1, 2}, slope_dim});
    const CalculusNodeId value =
        push(b, calculus::Add{rational(b, 1100, kDensity), push(b, calculus::Mul{x, slope})});
    return push(b, calculus::Require{guard, value});
  });
}

// p · T over a pressure and a temperature.
PureOperatorDefinition product_definition() {
  const auto result = *core::dim_exponents_product(kPascal, kKelvin);
  return define({real(kPascal), real(kKelvin)}, real(result), [](PureCalculusBuilder& b) {
    const CalculusNodeId p = x0(b);
    const CalculusNodeId t = push(b, calculus::FormalComponent{1, {}});
    return push(b, calculus::Mul{p, t});
  });
}

PureOperatorDefinition identity(const PureValueClass& cls) {
  return define({cls}, cls, [](PureCalculusBuilder& b) { return x0(b); });
}

property_meaning::Table table_meaning() {
  auto array = new_resolved_f64_array({2, 2}, {250, 1000, 400, 900});
  auto table = exact_property_table(std::move(*array), kKelvin, kDensity,
                                    {ExactRational{250, 1}, ExactRational{400, 1}});
  EXPECT_TRUE(table.has_value());
  return property_meaning::Table{std::move(*table)};
}

struct Contract {
  std::string contract = "density";
  std::string release = "water 20 °C";
  std::vector<std::string> inputs = {"T"};
  std::optional<std::string> branch;
  PropertyDerivativeProfile derivatives = PropertyDerivativeProfile::ValueOnly;
  std::string citation = "handbook";
  std::string license = "CC-BY-4.0";
  PropertyMeaning meaning = property_meaning::Analytic{guarded_density()};
};

core::Expected<PropertyRelease> check(Contract c) {
  return check_property_contract(std::move(c.contract), std::move(c.release), std::move(c.inputs),
                                 std::move(c.branch), c.derivatives, std::move(c.citation),
                                 std::move(c.license), std::move(c.meaning));
}

// The message of a refusal, or "accepted".
std::string outcome(Contract c) {
  const auto checked = check(std::move(c));
  if (checked) return "accepted";
  EXPECT_EQ(checked.error().code.text(), "ZT0301");
  EXPECT_EQ(checked.error().details, nullptr);
  return checked.error().message;
}

constexpr std::string_view kIdentities = "property identities must be nonempty bounded text";
constexpr std::string_view kInputs = "property inputs require distinct bounded identifiers";
constexpr std::string_view kClasses =
    "analytic property requires concrete real scalar input and output contracts";
constexpr std::string_view kConstant =
    "constant property contracts have no independent inputs or partial products";
constexpr std::string_view kCount =
    "property input names must match the exact calculus formal slots";
constexpr std::string_view kTableProfile =
    "table derivatives require the explicit first_open_intervals profile";
constexpr std::string_view kOpen =
    "first_open_intervals requires one input and a closed interval validity guard";

TEST(PropertyRelease, IdentityTexts) {
  std::string euros;
  for (int i = 0; i < 1366; ++i) euros += "€";
  struct Case {
    std::function<void(Contract&)> edit;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {[](Contract& c) { c.contract = std::string(4096, 'a'); }, "accepted"},
      {[](Contract& c) { c.contract = std::string(4097, 'a'); }, kIdentities},
      {[](Contract& c) { c.contract.clear(); }, kIdentities},
      {[&](Contract& c) { c.contract = euros; }, kIdentities},
      {[](Contract& c) { c.release = "a\xff"; }, kIdentities},
      {[](Contract& c) { c.citation = "a\tb"; }, kIdentities},
      {[](Contract& c) { c.citation = "a\nb"; }, kIdentities},
      {[](Contract& c) { c.citation = "a\x7f"; }, kIdentities},
      {[](Contract& c) { c.citation = "a\u0085"; }, kIdentities},
      {[](Contract& c) { c.citation = "a\u00a0b é"; }, "accepted"},
      {[](Contract& c) { c.branch = ""; }, kIdentities},
      {[](Contract& c) { c.branch = "main"; }, "accepted"},
      // Identities are checked before inputs.
      {[](Contract& c) {
         c.license.clear();
         c.inputs = {"T", "T"};
       },
       kIdentities},
  };
  for (const Case& c : cases) {
    Contract contract;
    c.edit(contract);
    EXPECT_EQ(outcome(std::move(contract)), c.message);
  }
}

TEST(PropertyRelease, InputNames) {
  const PureOperatorDefinition pair = product_definition();
  const std::vector<std::pair<std::vector<std::string>, std::string_view>> cases = {
      {{"_x", "x2"}, "accepted"},
      {{"T", std::string(256, 'p')}, "accepted"},
      {{"T", std::string(257, 'p')}, kInputs},
      {{"2x", "T"}, kInputs},
      {{"x-y", "T"}, kInputs},
      {{"é", "T"}, kInputs},
      {{"", "T"}, kInputs},
      {{"T", "p", "T"}, kInputs},
  };
  for (const auto& [inputs, message] : cases) {
    Contract contract;
    contract.inputs = inputs;
    contract.meaning = property_meaning::Analytic{pair};
    EXPECT_EQ(outcome(std::move(contract)), message) << inputs.front();
  }
}

TEST(PropertyRelease, MeaningRules) {
  const PureOperatorDefinition pair = product_definition();
  const PureValueClass complex{std::nullopt, std::nullopt, kKelvin, core::ScalarDomain::Complex};
  const PureValueClass generic{std::nullopt, std::nullopt, kKelvin, std::nullopt};
  const PureValueClass undimensioned{std::nullopt, std::nullopt, std::nullopt,
                                     core::ScalarDomain::Real};
  const PureValueClass vector{std::uint16_t{1}, std::uint32_t{3}, kKelvin,
                              core::ScalarDomain::Real};
  const PureOperatorDefinition tensor = define({vector}, vector, [](PureCalculusBuilder& b) {
    return push(b, calculus::FormalComponent{0, {ResultAxis{0}}});
  });
  const PureOperatorDefinition summed =
      define({real(kKelvin)}, real(kKelvin), [](PureCalculusBuilder& b) {
        return push(b, calculus::Add{x0(b), x0(b)});
      });

  using P = PropertyDerivativeProfile;
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    P profile;
    PropertyMeaning meaning;
    std::string_view message;
  };
  const property_meaning::Constant constant{core::value_literal_from_boolean(true)};
  const std::vector<Case> cases = {
      {"constant", {}, P::ValueOnly, constant, "accepted"},
      {"constant with an input", {"T"}, P::ValueOnly, constant, kConstant},
      {"constant with partials", {}, P::FirstPartials, constant, kConstant},
      {"constant with open intervals", {}, P::FirstOpenIntervals, constant, kConstant},
      {"two formals, one input", {"p"}, P::ValueOnly, property_meaning::Analytic{pair}, kCount},
      // Value classes are checked before the count.
      {"complex",
       {"a", "b"},
       P::ValueOnly,
       property_meaning::Analytic{identity(complex)},
       kClasses},
      {"generic domain",
       {"a", "b"},
       P::ValueOnly,
       property_meaning::Analytic{identity(generic)},
       kClasses},
      {"no dimension",
       {"a", "b"},
       P::ValueOnly,
       property_meaning::Analytic{identity(undimensioned)},
       kClasses},
      {"spatial rank", {"a", "b"}, P::ValueOnly, property_meaning::Analytic{tensor}, kClasses},
      {"first partials",
       {"p", "T"},
       P::FirstPartials,
       property_meaning::Analytic{pair},
       "accepted"},
      {"open intervals",
       {"T"},
       P::FirstOpenIntervals,
       property_meaning::Analytic{guarded_density()},
       "accepted"},
      {"open intervals without a guard",
       {"T"},
       P::FirstOpenIntervals,
       property_meaning::Analytic{summed},
       kOpen},
      {"open intervals over two inputs",
       {"p", "T"},
       P::FirstOpenIntervals,
       property_meaning::Analytic{pair},
       kOpen},
      {"table", {"T"}, P::ValueOnly, table_meaning(), "accepted"},
      {"table with open intervals", {"T"}, P::FirstOpenIntervals, table_meaning(), "accepted"},
      {"table with partials", {"T"}, P::FirstPartials, table_meaning(), kTableProfile},
      {"table with two inputs", {"T", "p"}, P::ValueOnly, table_meaning(), kCount},
  };
  for (const Case& c : cases) {
    Contract contract;
    contract.inputs = c.inputs;
    contract.derivatives = c.profile;
    contract.meaning = c.meaning;
    EXPECT_EQ(outcome(std::move(contract)), c.message) << c.name;
  }
}

TEST(PropertyRelease, ConstructionAndAdditions) {
  Contract contract;
  contract.branch = "main";
  contract.derivatives = PropertyDerivativeProfile::FirstOpenIntervals;
  auto release = check(contract);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->contract, "density");
  EXPECT_EQ(release->branch, "main");
  EXPECT_EQ(release->inputs, std::vector<std::string>{"T"});
  EXPECT_EQ(release->composition, std::nullopt);
  EXPECT_EQ(release->consumer, std::nullopt);
  // The meaning is stored as given, never the derived calculi.
  EXPECT_EQ(release->meaning, contract.meaning);

  auto composed = with_property_composition(*release, "seawater");
  ASSERT_TRUE(composed.has_value());
  EXPECT_EQ(composed->composition, "seawater");
  auto cleared = with_property_composition(*composed, std::nullopt);
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->composition, std::nullopt);
  EXPECT_EQ(with_property_composition(*release, "").error().message,
            "property composition requires a bounded identity");

  auto consumed = with_property_consumer(*composed, "Pipe", "rho");
  ASSERT_TRUE(consumed.has_value());
  auto replaced = with_property_consumer(*consumed, "Tank", "density");
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->consumer, (PropertyConsumer{"Tank", "density"}));
  EXPECT_EQ(replaced->composition, "seawater");
  const std::string consumer_message =
      "property consumer requires bounded component and requirement identities";
  EXPECT_EQ(with_property_consumer(*release, "", "rho").error().message, consumer_message);
  EXPECT_EQ(with_property_consumer(*release, "Pipe", "a\nb").error().message, consumer_message);
}

TEST(PropertyRelease, ValidityIsChecked) {
  EXPECT_FALSE(property_validity_is_checked(
      property_meaning::Constant{core::value_literal_from_boolean(true)}));
  EXPECT_FALSE(property_validity_is_checked(property_meaning::Analytic{product_definition()}));
  EXPECT_TRUE(property_validity_is_checked(property_meaning::Analytic{guarded_density()}));
  EXPECT_TRUE(property_validity_is_checked(table_meaning()));
}

// --- derivatives --------------------------------------------------------------

// A variable per formal, evaluated exactly.
std::optional<ExactPolynomial<int>> evaluate(const PureOperatorDefinition& definition) {
  std::vector<ExactPolynomial<int>> inputs;
  for (std::size_t k = 0; k < definition.formals().size(); ++k) {
    inputs.push_back(variable_polynomial(static_cast<int>(k)));
  }
  auto evaluated = evaluate_pure_polynomial<int>(
      definition, std::span<const ExactPolynomial<int>>(inputs),
      [](const ExactPolynomial<int>&) -> PolynomialResult<void> { return {}; });
  EXPECT_TRUE(evaluated.has_value());
  return evaluated.value_or(std::nullopt);
}

TEST(PropertyDerivative, FirstPartial) {
  const PureOperatorDefinition pair = product_definition();
  const auto by_p = property_first_partial(pair, 0);
  ASSERT_TRUE(by_p.has_value());
  EXPECT_EQ(by_p->formals(), pair.formals());
  EXPECT_EQ(by_p->result().dimension, kKelvin);  // (Pa·K) / Pa
  EXPECT_EQ(evaluate(*by_p), variable_polynomial(1));
  const auto by_t = property_first_partial(pair, 1);
  ASSERT_TRUE(by_t.has_value());
  EXPECT_EQ(by_t->result().dimension, kPascal);
  EXPECT_EQ(evaluate(*by_t), variable_polynomial(0));

  // A density of a temperature: kg/(m³·K), domain and rank of the result kept.
  const auto density = property_first_partial(guarded_density(), 0);
  ASSERT_TRUE(density.has_value());
  EXPECT_EQ(density->result().dimension,
            core::dim_exponents_from_integers({1, -3, 0, 0, -1, 0, 0}));
  EXPECT_EQ(density->result().scalar_domain, core::ScalarDomain::Real);
  EXPECT_EQ(density->result().spatial_rank, std::nullopt);

  const auto one = identity(real(kKelvin));
  EXPECT_EQ(property_first_partial(one, 1).error().message, "invalid property formal");
  const PureValueClass open{std::nullopt, std::nullopt, std::nullopt, core::ScalarDomain::Real};
  EXPECT_EQ(property_first_partial(identity(open), 0).error().message,
            "property partial requires exact input/output dimensions");

  const PureOperatorDefinition selected =
      define({real(kKelvin)}, real(kKelvin), [](PureCalculusBuilder& b) {
        const CalculusNodeId x = x0(b);
        const CalculusNodeId less =
            push(b, calculus::Compare{Comparison::Less, x, rational(b, 1, kKelvin)});
        return push(b, calculus::Select{less, x, rational(b, 2, kKelvin)});
      });
  const auto refused = property_first_partial(selected, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0301");
  // Selections have no derivative.
  EXPECT_EQ(refused.error().message,
            "property first partial is unavailable: pure operator argument violates its exact "
            "type rule");
}

TEST(PropertyDerivative, OpenValidityInterval) {
  const PureOperatorDefinition closed = guarded_density();
  const auto opened = open_property_validity_interval(closed);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->formals(), closed.formals());
  EXPECT_EQ(opened->result(), closed.result());
  EXPECT_EQ(opened->root(), closed.root());
  ASSERT_EQ(opened->nodes().size(), closed.nodes().size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < closed.nodes().size(); ++i) {
    if (!(opened->nodes()[i] == closed.nodes()[i])) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(std::get<calculus::Compare>(opened->nodes()[changed[0]]).comparison,
            Comparison::Greater);
  EXPECT_EQ(std::get<calculus::Compare>(opened->nodes()[changed[1]]).comparison, Comparison::Less);

  // A guard over an indexed formal component cannot be built: the builder
  // admits comparisons only over real scalar formals.
  const PureOperatorDefinition mixed =
      define({real(kKelvin)}, real(kKelvin), [](PureCalculusBuilder& b) {
        const CalculusNodeId x = x0(b);
        const CalculusNodeId y = push(b, calculus::Neg{x});
        const CalculusNodeId above =
            push(b, calculus::Compare{Comparison::GreaterEqual, x, rational(b, 1, kKelvin)});
        const CalculusNodeId below =
            push(b, calculus::Compare{Comparison::LessEqual, y, rational(b, 2, kKelvin)});
        return push(b, calculus::Require{push(b, calculus::And{above, below}), x});
      });
  const std::vector<std::pair<const char*, PureOperatorDefinition>> refused = {
      {"upper bound first", guarded_density(Comparison::GreaterEqual, Comparison::LessEqual, true)},
      {"already strict", guarded_density(Comparison::Greater, Comparison::Less)},
      {"different operands", mixed},
      {"two formals", product_definition()},
      {"no guard", identity(real(kKelvin))},
  };
  for (const auto& [name, definition] : refused) {
    const auto result = open_property_validity_interval(definition);
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error().message, kOpen) << name;
  }
}

}  // namespace
}  // namespace zentar::schema
