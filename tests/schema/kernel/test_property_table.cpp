#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "schema/kernel/property_table.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"
#include "schema/resolved_array/resolved_array.hpp"

namespace zentar::schema {
namespace {

const core::DimExponents kKelvin = *core::dim_exponents_from_integers({0, 0, 0, 0, 1, 0, 0});
const core::DimExponents kDensity = *core::dim_exponents_from_integers({1, -3, 0, 0, 0, 0, 0});

ExactRational q(std::int64_t n, std::int64_t d = 1) {
  return *new_exact_rational(n, d);
}

ResolvedF64Array rows_array(const std::vector<std::pair<double, double>>& rows) {
  std::vector<double> values;
  for (const auto& [x, y] : rows) {
    values.push_back(x);
    values.push_back(y);
  }
  return *new_resolved_f64_array({rows.size(), 2}, std::move(values));
}

// Exact evaluation of a table calculus at x: nothing where its guard fails.
std::optional<ExactRational> evaluate_at(const PureOperatorDefinition& definition,
                                         const ExactRational& x) {
  using Value = std::variant<bool, ExactRational>;
  std::vector<Value> values;
  std::optional<ExactRational> guarded_out;
  const auto num = [&](CalculusNodeId id) { return std::get<ExactRational>(values[id]); };
  const auto less = [](const ExactRational& a, const ExactRational& b) {
    return static_cast<__int128>(a.numerator) * b.denominator <
           static_cast<__int128>(b.numerator) * a.denominator;
  };
  for (const CalculusNode& node : definition.nodes()) {
    Value v = false;
    if (std::holds_alternative<calculus::FormalComponent>(node)) {
      v = x;
    } else if (const auto* r = std::get_if<calculus::Rational>(&node)) {
      v = r->value;
    } else if (const auto* c = std::get_if<calculus::Compare>(&node)) {
      const ExactRational a = num(c->left);
      const ExactRational b = num(c->right);
      switch (c->comparison) {
        case Comparison::Equal:
          v = a == b;
          break;
        case Comparison::NotEqual:
          v = !(a == b);
          break;
        case Comparison::Less:
          v = less(a, b);
          break;
        case Comparison::LessEqual:
          v = !less(b, a);
          break;
        case Comparison::Greater:
          v = less(b, a);
          break;
        case Comparison::GreaterEqual:
          v = !less(a, b);
          break;
      }
    } else if (const auto* a = std::get_if<calculus::And>(&node)) {
      v = std::get<bool>(values[a->left]) && std::get<bool>(values[a->right]);
    } else if (const auto* s = std::get_if<calculus::Select>(&node)) {
      v = std::get<bool>(values[s->condition]) ? values[s->then_value] : values[s->else_value];
    } else if (const auto* g = std::get_if<calculus::Require>(&node)) {
      v = values[g->value];
      if (!std::get<bool>(values[g->condition])) v = false;  // marks "undefined"
    } else if (const auto* n = std::get_if<calculus::Neg>(&node)) {
      v = *exact_rational_neg(num(n->operand));
    } else if (const auto* add = std::get_if<calculus::Add>(&node)) {
      v = *exact_rational_add(num(add->left), num(add->right));
    } else if (const auto* mul = std::get_if<calculus::Mul>(&node)) {
      v = *exact_rational_mul(num(mul->left), num(mul->right));
    } else {
      ADD_FAILURE() << "unexpected node kind " << node.index();
    }
    values.push_back(v);
  }
  const Value& root = values[definition.root()];
  if (const auto* r = std::get_if<ExactRational>(&root)) return *r;
  return std::nullopt;
}

std::string table_error_message(ResolvedF64Array array, std::array<ExactRational, 2> validity) {
  const auto table = exact_property_table(std::move(array), kKelvin, kDensity, validity);
  if (table.has_value()) return "accepted";
  EXPECT_EQ(table.error().code.text(), "ZT0901");
  EXPECT_EQ(table.error().details, nullptr);
  return table.error().message;
}

TEST(PropertyTable, Refusals) {
  const std::array<ExactRational, 2> unit{q(0), q(1)};
  std::vector<double> rows128;
  for (int r = 0; r < 128; ++r) {
    rows128.push_back(r);
    rows128.push_back(2.0 * r);
  }
  std::vector<double> rows129 = rows128;
  rows129.push_back(128);
  rows129.push_back(256);
  struct Case {
    ResolvedF64Array array;
    std::array<ExactRational, 2> validity;
    std::string message;
  };
  const std::vector<Case> cases = {
      {*new_resolved_f64_array({2, 2, 1}, {0, 1, 1, 2}), unit,
       "property table requires shape [N,2] with axis then value columns"},
      {*new_resolved_f64_array({3, 3}, std::vector<double>(9, 1.0)), unit,
       "property table requires shape [N,2] with axis then value columns"},
      {*new_resolved_f64_array({1, 2}, {0, 1}), unit,
       "property table row count is outside its exact calculus bounds"},
      {*new_resolved_f64_array({129, 2}, rows129), unit,
       "property table row count is outside its exact calculus bounds"},
      {*new_resolved_f64_array({128, 2}, rows128), unit, "accepted"},
      {rows_array({{0, 1}, {1e300, 2}}), unit,
       "property table axis cannot be represented exactly: ExactValue"},
      {rows_array({{0, 1}, {1, std::ldexp(1.0, -70)}}), unit,
       "property table sample cannot be represented exactly: ExactValue"},
      {rows_array({{0.1, 1}, {1, 2}}), {q(1, 2), q(1)}, "accepted"},
      {rows_array({{1, 0}, {1, 1}, {2, 2}}),
       {q(1), q(2)},
       "invalid exact property table: Ordering"},
      {rows_array({{1, 0}, {2, 1}, {3, 2}, {4, 3}}),
       {q(0), q(5)},
       "invalid exact property table: Validity"},
      {rows_array({{1, 0}, {2, 1}, {3, 2}, {4, 3}}),
       {q(2), q(2)},
       "invalid exact property table: Validity"},
      {rows_array({{1, 0}, {2, 1}, {3, 2}, {4, 3}}),
       {q(3), q(2)},
       "invalid exact property table: Validity"},
      // The slope 2^62 / 2^-60 has no 64-bit form.
      {rows_array({{0, 0}, {std::ldexp(1.0, -60), std::ldexp(1.0, 62)}}),
       {q(0), ExactRational{1, std::uint64_t{1} << 60}},
       "invalid exact property table: Calculus(RationalOverflow)"},
  };
  for (const Case& c : cases) EXPECT_EQ(table_error_message(c.array, c.validity), c.message);
}

TEST(PropertyTable, ExactValueConversion) {
  EXPECT_EQ(table_value_from_f64(0.1), (ExactRational{3602879701896397, std::uint64_t{1} << 55}));
  EXPECT_EQ(table_value_from_f64(-3.0), q(-3));
  for (const double bad : {std::ldexp(1.0, -70), std::ldexp(1.0, 64), std::nan("")}) {
    const auto converted = table_value_from_f64(bad);
    ASSERT_FALSE(converted.has_value());
    EXPECT_EQ(property_table_error_text(converted.error()), "ExactValue");
  }
}

TEST(PropertyTable, CalculusShapeErrors) {
  const auto mismatched =
      property_table_calculus({q(0), q(1)}, {q(0)}, kKelvin, kDensity, false, {q(0), q(1)});
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_EQ(property_table_error_text(mismatched.error()), "Shape");
  const auto single =
      property_table_calculus({q(0)}, {q(0)}, kKelvin, kDensity, false, {q(0), q(1)});
  ASSERT_FALSE(single.has_value());
  EXPECT_EQ(property_table_error_text(single.error()), "Shape");

  // M^(2^31 - 1) per M^-1 has no exponent form.
  const auto heavy = *core::dim_exponents_from_integers({2147483647, 0, 0, 0, 0, 0, 0});
  const auto light = *core::dim_exponents_from_integers({-1, 0, 0, 0, 0, 0, 0});
  const auto table = exact_property_table(rows_array({{0, 0}, {1, 1}}), light, heavy, {q(0), q(1)});
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().message,
            "invalid exact property table: Calculus(ResultDimensionOverflow)");
}

TEST(PropertyTable, InterpolantAndDerivativeValues) {
  const auto table =
      exact_property_table(rows_array({{0, 0}, {1, 10}, {3, 30}}), kKelvin, kDensity, {q(0), q(3)});
  ASSERT_TRUE(table.has_value());
  const PureOperatorDefinition& value = table->value;
  const PureOperatorDefinition& derivative = table->derivative;

  struct Case {
    ExactRational x;
    std::optional<ExactRational> value;
    std::optional<ExactRational> derivative;
  };
  const std::vector<Case> cases = {
      {q(-1), std::nullopt, std::nullopt},
      {q(0), q(0), std::nullopt},
      {q(1, 2), q(5), q(10)},
      {q(1), q(10), std::nullopt},
      {q(2), q(20), q(10)},
      {q(5, 2), q(25), q(10)},
      {q(3), q(30), std::nullopt},
      {q(4), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate_at(value, c.x), c.value) << c.x.numerator << "/" << c.x.denominator;
    EXPECT_EQ(evaluate_at(derivative, c.x), c.derivative)
        << c.x.numerator << "/" << c.x.denominator;
  }

  const PureValueClass axis_class{std::nullopt, std::nullopt, kKelvin, core::ScalarDomain::Real};
  ASSERT_EQ(value.formals().size(), 1u);
  EXPECT_EQ(value.formals()[0], axis_class);
  EXPECT_EQ(derivative.formals()[0], axis_class);
  EXPECT_EQ(value.result().dimension, kDensity);
  EXPECT_EQ(derivative.result().dimension, core::dim_exponents_quotient(kDensity, kKelvin));
  EXPECT_EQ(table->array, rows_array({{0, 0}, {1, 10}, {3, 30}}));
  EXPECT_EQ(table->axis_dimension, kKelvin);
  EXPECT_EQ(table->value_dimension, kDensity);

  // x, 3 knots, 2 bounds, 2 comparisons, the guard; value: 6 nodes per
  // segment, one Compare and one Select per inner knot, the Require.
  EXPECT_EQ(value.nodes().size(), 1u + 3 + 2 + 3 + 2 * 6 + 2 + 1);
  // derivative: one more Compare and And per interior knot, one slope per segment.
  EXPECT_EQ(derivative.nodes().size(), 1u + 3 + 2 + 3 + 2 + 2 + 2 + 1);
  EXPECT_TRUE(std::holds_alternative<calculus::Require>(value.nodes()[value.root()]));
}

TEST(PropertyTable, TwoRowTableHasNoSelection) {
  const auto table =
      exact_property_table(rows_array({{1, 2}, {3, 6}}), kKelvin, kDensity, {q(1), q(3)});
  ASSERT_TRUE(table.has_value());
  for (const PureOperatorDefinition* definition : {&table->value, &table->derivative}) {
    EXPECT_TRUE(std::holds_alternative<calculus::Require>(definition->nodes()[definition->root()]));
    for (const CalculusNode& node : definition->nodes()) {
      EXPECT_FALSE(std::holds_alternative<calculus::Select>(node));
    }
  }
  EXPECT_EQ(evaluate_at(table->value, q(2)), q(4));
  EXPECT_EQ(evaluate_at(table->derivative, q(2)), q(2));
}

}  // namespace
}  // namespace zentar::schema
