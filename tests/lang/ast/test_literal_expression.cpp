#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "core/value_literal_construct.hpp"
#include "lang/ast/dimension_units.hpp"
#include "lang/ast/literal_expression.hpp"

namespace zentar::lang {
namespace {

using test::kRange;
using test::name;
using test::number;
using test::path;

constexpr TextRange kAt{7, 9};

core::DimExponents dim(std::array<std::int32_t, core::kBaseDimensionCount> exponents) {
  return *core::dim_exponents_from_integers(exponents);
}
core::DimExponents dim_ratio(std::size_t base, std::int32_t num, std::int32_t den) {
  std::array<std::array<std::int32_t, 2>, core::kBaseDimensionCount> ratios{};
  for (auto& r : ratios) r = {0, 1};
  ratios[base] = {num, den};
  return *core::dim_exponents_from_ratios(ratios);
}
const core::DimExponents kLength = dim({0, 1, 0, 0, 0, 0, 0});

core::ValueType type(core::ScalarDomain domain, std::vector<std::uint32_t> extents = {},
                     const core::DimExponents& dimension = {}, bool spatial = false) {
  return *core::new_value_type(domain, dimension, std::move(extents), spatial);
}

AstExpression node(AstExpressionKind kind, TextRange range = kAt) {
  return make_expression(std::move(kind), range);
}
AstExpression neg(AstExpression operand, TextRange range = kAt) {
  return node(expr::Unary{AstUnaryOperator::Neg, std::move(operand)}, range);
}
AstExpression bin(AstBinaryOperator op, AstExpression left, AstExpression right,
                  TextRange range = kAt) {
  return node(expr::Binary{op, std::move(left), std::move(right)}, range);
}
AstExpression quantity(std::string_view text, AstExpression unit, TextRange range = kAt) {
  return node(expr::Quantity{*parse_exact_decimal(text), std::move(unit)}, range);
}
template <class... T>
std::vector<AstExpression> list(T... values) {
  std::vector<AstExpression> out;
  (out.push_back(std::move(values)), ...);
  return out;
}
AstExpression array(std::vector<AstExpression> values) {
  return node(expr::Array{std::move(values)});
}
AstExpression complex(AstExpression re, AstExpression im) {
  return node(expr::Call{name_path_from_segments("math", "complex", kAt),
                         call_args::Positional{list(std::move(re), std::move(im))}});
}

// The whole conversion from the top, with the component count it consumed.
struct Converted {
  AstExpression expression;
  std::uint64_t consumed;
};
Converted convert(const core::ValueLiteral& value, const NamePath* frame = nullptr) {
  std::uint64_t counter = 0;
  AstResult<AstExpression> result = literal_expression_from_value(value, 0, counter, kAt, frame);
  EXPECT_TRUE(result) << result.error().message;
  return Converted{result ? std::move(*result) : name("failed"), counter};
}
AstExpression convert_expression(const core::ValueLiteral& value) {
  return convert(value).expression;
}

core::ValueLiteral real(double x, const core::DimExponents& dimension = {}) {
  return *core::value_literal_from_real(type(core::ScalarDomain::Real, {}, dimension), x);
}
core::ValueLiteral integer(std::int64_t n) {
  return *core::value_literal_from_integer(type(core::ScalarDomain::Integer), n);
}

// --- the sign: one canonical form for both roads ------------------------------

// The parser reads "-2.5" as a negation of the numeral 2.5. Built from the
// value -2.5, the tree must be that same tree, so that printing and parsing
// it back gives an equal tree.
TEST(LiteralExpression, NegativeRealIsTheParsedNegation) {
  const TextRange minus_sign{0, 4};
  const TextRange numeral{1, 4};
  const AstExpression parsed = neg(number("2.5", numeral), minus_sign);

  std::uint64_t counter = 0;
  const AstResult<AstExpression> built =
      literal_expression_from_value(real(-2.5), 0, counter, minus_sign);
  ASSERT_TRUE(built);
  // Value-built trees give every node the caller's range; the shape and the
  // literal are the parser's.
  EXPECT_EQ(*built, neg(number("2.5", minus_sign), minus_sign));
  const auto& unary = std::get<expr::Unary>(built->kind);
  const auto& parsed_unary = std::get<expr::Unary>(parsed.kind);
  EXPECT_EQ(unary.op, parsed_unary.op);
  EXPECT_EQ(std::get<expr::Number>(unary.operand->kind),
            std::get<expr::Number>(parsed_unary.operand->kind));
  EXPECT_FALSE(std::get<expr::Number>(unary.operand->kind).value.negative);
}

TEST(LiteralExpression, IntegerScalars) {
  struct Row {
    std::int64_t value;
    AstExpression expected;
  };
  DecimalLiteral smallest_magnitude{"9223372036854775808", 0, false};
  std::vector<Row> rows;
  rows.push_back({0, number("0", kAt)});
  rows.push_back({5, number("5", kAt)});
  rows.push_back({-5, neg(number("5", kAt))});
  rows.push_back({-1000, neg(number("1000", kAt))});
  rows.push_back({std::numeric_limits<std::int64_t>::max(), number("9223372036854775807", kAt)});
  rows.push_back(
      {std::numeric_limits<std::int64_t>::min(), neg(node(expr::Number{smallest_magnitude}))});
  for (const Row& row : rows) {
    const Converted converted = convert(integer(row.value));
    EXPECT_EQ(converted.expression, row.expected) << row.value;
    EXPECT_EQ(converted.consumed, 1u) << row.value;
  }
}

TEST(LiteralExpression, RealScalarsUseTheShortestDecimal) {
  struct Row {
    double value;
    AstExpression expected;
  };
  std::vector<Row> rows;
  rows.push_back({0.1, node(expr::Number{DecimalLiteral{"1", -1, false}})});
  rows.push_back({-0.1, neg(node(expr::Number{DecimalLiteral{"1", -1, false}}))});
  rows.push_back({1e20, node(expr::Number{DecimalLiteral{"1", 20, false}})});
  rows.push_back({-1.5e-12, neg(node(expr::Number{DecimalLiteral{"15", -13, false}}))});
  rows.push_back({0.0, number("0", kAt)});
  for (const Row& row : rows) {
    EXPECT_EQ(convert_expression(real(row.value)), row.expected) << row.value;
  }
}

TEST(LiteralExpression, QuantitiesCarryTheirUnitAndNegateWhole) {
  EXPECT_EQ(convert_expression(real(2.5, kLength)), quantity("2.5", name("m", kAt)));
  // "-2.5 [m]" parses as a negation of the quantity.
  EXPECT_EQ(convert_expression(real(-2.5, kLength)), neg(quantity("2.5", name("m", kAt))));
}

TEST(LiteralExpression, ComplexScalarIsAMathComplexCall) {
  const core::ValueLiteral plain =
      *core::value_literal_from_complex(type(core::ScalarDomain::Complex), {1.5, -2.0});
  EXPECT_EQ(convert_expression(plain), complex(number("1.5", kAt), neg(number("2", kAt))));

  const core::ValueLiteral in_metres = *core::value_literal_from_complex(
      type(core::ScalarDomain::Complex, {}, kLength), {-0.5, 3.0});
  EXPECT_EQ(convert_expression(in_metres),
            complex(neg(quantity("0.5", name("m", kAt))), quantity("3", name("m", kAt))));
}

TEST(LiteralExpression, NestedArraysListComponentsInRowMajorOrder) {
  const std::vector<double> reals = {0, 1, 2, 3, 4, -5};
  const core::ValueLiteral value =
      *core::value_literal_from_components(type(core::ScalarDomain::Real, {2, 3}), reals);
  const Converted converted = convert(value);
  EXPECT_EQ(converted.expression,
            array(list(array(list(number("0", kAt), number("1", kAt), number("2", kAt))),
                       array(list(number("3", kAt), number("4", kAt), neg(number("5", kAt)))))));
  EXPECT_EQ(converted.consumed, 6u);
}

TEST(LiteralExpression, ZeroPayloadGivesZeroEverywhere) {
  const core::ValueLiteral value = *core::value_literal_from_integers(
      type(core::ScalarDomain::Integer, {2}), std::vector<std::int64_t>{0, 0});
  const Converted converted = convert(value);
  EXPECT_EQ(converted.expression, array(list(number("0", kAt), number("0", kAt))));
  EXPECT_EQ(converted.consumed, 2u);
}

AstExpression tensor_call(AstExpression frame, AstExpression components) {
  std::vector<AstNamedArgument> arguments;
  arguments.push_back(AstNamedArgument{AstComments{}, "frame", std::move(frame), kAt});
  arguments.push_back(AstNamedArgument{AstComments{}, "components", std::move(components), kAt});
  return node(expr::Call{name_path_from_segment("tensor_value", kAt),
                         call_args::Named{std::move(arguments)}});
}

TEST(LiteralExpression, FrameWrapsTheTensorPartOfEachArrayElement) {
  const core::ValueType vector = type(core::ScalarDomain::Real, {3}, {}, true);
  const std::vector<double> first = {1, 2, 3};
  const std::vector<double> second = {4, 5, 6};
  const std::vector<core::ValueLiteral> elements = {
      *core::value_literal_from_components(vector, first),
      *core::value_literal_from_components(vector, second)};
  const core::ValueLiteral value = *core::array_value_literal(elements);
  ASSERT_EQ(value.value_type.array_rank, 1u);

  const NamePath frame = path({"F"}, TextRange{3, 4});
  const Converted converted = convert(value, &frame);
  EXPECT_EQ(
      converted.expression,
      array(list(tensor_call(name("F", kAt),
                             array(list(number("1", kAt), number("2", kAt), number("3", kAt)))),
                 tensor_call(name("F", kAt),
                             array(list(number("4", kAt), number("5", kAt), number("6", kAt)))))));
  EXPECT_EQ(converted.consumed, 6u);
  // The tensor_value form passes validation.
  EXPECT_TRUE(validate_ast_expression(converted.expression));

  // A qualified frame is a Path node holding the frame path as given.
  const NamePath qualified = path({"Lib", "F"}, TextRange{3, 8});
  const Converted single = convert(elements[0], &qualified);
  EXPECT_EQ(single.expression,
            tensor_call(node(expr::Path{qualified}),
                        array(list(number("1", kAt), number("2", kAt), number("3", kAt)))));
}

TEST(LiteralExpression, RefusesLiteralsTheConstructorsNeverMake) {
  core::ValueLiteral short_payload = real(1.0);
  short_payload.value_type.shape.extents = {2};
  short_payload.value_type.array_rank = 1;

  core::ValueLiteral not_finite = real(1.0);
  std::get<core::payload::Components>(not_finite.payload).pairs[0].first =
      std::numeric_limits<double>::quiet_NaN();

  core::ValueLiteral deep = real(1.0);
  deep.value_type.shape.extents.assign(kMaxExpressionLevels + 1, 1);

  const core::ValueLiteral boolean = core::value_literal_from_boolean(true);

  const auto run = [](const core::ValueLiteral& value) {
    return [&value] {
      std::uint64_t counter = 0;
      return test::message_of(literal_expression_from_value(value, 0, counter, kAt));
    };
  };
  test::run_cases({
      {"payload shorter than the shape", run(short_payload),
       "value literal lacks a numeric component for a position of its shape"},
      {"non-finite component", run(not_finite), "native decimal value must be finite"},
      {"more extents than levels", run(deep), "expression tree exceeds the 256-level limit"},
      {"Boolean literal", run(boolean),
       "value literal lacks a numeric component for a position of its shape"},
  });
}

// --- unit expressions --------------------------------------------------------

TEST(DimensionUnits, UnitExpressionsOfDimensions) {
  const auto unit = [](std::string symbol) { return name(std::move(symbol), kAt); };
  const auto pow = [](AstExpression base, AstExpression exponent) {
    return bin(AstBinaryOperator::Pow, std::move(base), std::move(exponent));
  };
  const auto mul = [](AstExpression left, AstExpression right) {
    return bin(AstBinaryOperator::Mul, std::move(left), std::move(right));
  };
  const auto div = [](AstExpression left, AstExpression right) {
    return bin(AstBinaryOperator::Div, std::move(left), std::move(right));
  };
  const auto n = [](std::string_view text) { return number(text, kAt); };

  struct Row {
    const char* label;
    core::DimExponents dimension;
    AstExpression expected;
  };
  std::vector<Row> rows;
  rows.push_back({"dimensionless", {}, number("1.0", kAt)});
  rows.push_back({"length", kLength, unit("m")});
  rows.push_back({"squared", dim({0, 2, 0, 0, 0, 0, 0}), pow(unit("m"), n("2"))});
  // Negative exponents take the parser's form of "s^-2".
  rows.push_back({"force", dim({1, 1, -2, 0, 0, 0, 0}),
                  mul(mul(unit("kg"), unit("m")), pow(unit("s"), neg(n("2"))))});
  rows.push_back({"inverse", dim({0, 0, -1, 0, 0, 0, 0}), pow(unit("s"), neg(n("1")))});
  rows.push_back({"half", dim_ratio(1, 1, 2), pow(unit("m"), div(n("1"), n("2")))});
  rows.push_back({"negative half", dim_ratio(1, -1, 2), pow(unit("m"), div(neg(n("1")), n("2")))});
  rows.push_back(
      {"every base", dim({1, 1, 1, 1, 1, 1, 1}),
       mul(mul(mul(mul(mul(mul(unit("kg"), unit("m")), unit("s")), unit("A")), unit("K")),
               unit("mol")),
           unit("cd"))});
  for (const Row& row : rows) {
    EXPECT_EQ(shared_range_dimension_expression(row.dimension, kAt), row.expected) << row.label;
  }
}

TEST(DimensionUnits, FactorsComeOneByOneInBaseOrder) {
  UnitRangePolicy policy = UnitRangePolicy::shared(kAt);
  DimensionUnitFactors factors = dimension_unit_factors(dim({0, 0, -1, 0, 1, 0, 0}), policy);
  EXPECT_EQ(factors.next(), bin(AstBinaryOperator::Pow, name("s", kAt), neg(number("1", kAt))));
  EXPECT_EQ(factors.next(), name("K", kAt));
  EXPECT_EQ(factors.next(), std::nullopt);
}

// Synthetic ranges are drawn in production order, children before their
// node, each join after the factor it joins; the counting policy counts the
// same nodes.
TEST(DimensionUnits, SyntheticAndCountingPolicies) {
  const core::DimExponents acceleration = dim({0, 1, -2, 0, 0, 0, 0});
  const core::GraphPath labels{{"Model", "g"}};
  std::uint32_t next = 10;
  std::unordered_map<TextRange, core::GraphPath, TextRangeHash> paths;
  const AstExpression built = format_dimension_expression(acceleration, next, labels, paths);

  const auto r = [](std::uint32_t k) { return TextRange{k, k + 1}; };
  // m (10), then s (11), 2 (12), -2 (13), s^-2 (14), then m*s^-2 (15).
  const AstExpression expected = bin(
      AstBinaryOperator::Mul, name("m", r(10)),
      bin(AstBinaryOperator::Pow, name("s", r(11)), neg(number("2", r(12)), r(13)), r(14)), r(15));
  EXPECT_EQ(built, expected);
  EXPECT_EQ(next, 16u);
  ASSERT_EQ(paths.size(), 6u);
  for (std::uint32_t k = 10; k < 16; ++k) EXPECT_EQ(paths.at(r(k)), labels);

  std::uint64_t nodes = 3;
  count_dimension_expression_nodes(acceleration, nodes);
  EXPECT_EQ(nodes, 3u + 6u);
  nodes = 0;
  count_dimension_expression_nodes({}, nodes);
  EXPECT_EQ(nodes, 1u);
  nodes = std::numeric_limits<std::uint64_t>::max();
  count_dimension_expression_nodes(acceleration, nodes);
  EXPECT_EQ(nodes, std::numeric_limits<std::uint64_t>::max());

  std::uint64_t ignored = 0;
  UnitRangePolicy counting = UnitRangePolicy::counting(ignored);
  const AstExpression counted = dimension_unit_expression(acceleration, counting);
  EXPECT_EQ(counted.range, (TextRange{0, 0}));
}

TEST(DimensionUnits, RealComponentExpression) {
  EXPECT_EQ(*real_component_expression(type(core::ScalarDomain::Real), -0.25, kAt),
            neg(number("0.25", kAt)));
  EXPECT_EQ(
      *real_component_expression(type(core::ScalarDomain::Real, {3}, kLength, true), 4.0, kAt),
      quantity("4", name("m", kAt)));
  EXPECT_EQ(test::message_of(real_component_expression(
                type(core::ScalarDomain::Real), std::numeric_limits<double>::infinity(), kAt)),
            "native decimal value must be finite");
}

}  // namespace
}  // namespace zentar::lang
