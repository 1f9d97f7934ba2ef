#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/numeric.hpp"

namespace zentar::sem {
namespace {

using core::ComponentPair;
using core::ScalarDomain;
using core::ValueLiteral;
using core::ValueType;
using testing::length;
using testing::real;
using testing::time_dim;

ValueType shaped(ScalarDomain domain, std::vector<std::uint32_t> extents, bool spatial = false,
                 const core::DimExponents& dim = {}) {
  auto type = core::new_value_type(domain, dim, std::move(extents), spatial);
  EXPECT_TRUE(type.has_value());
  return *type;
}

ValueLiteral literal(ValueType type, std::vector<ComponentPair> pairs) {
  auto built = core::value_literal_from_components(std::move(type), pairs);
  EXPECT_TRUE(built.has_value());
  return *built;
}

ValueLiteral cplx(double re, double im) {
  return literal(shaped(ScalarDomain::Complex, {}), {{re, im}});
}

ValueLiteral vec(std::vector<double> xs, bool spatial = false) {
  std::vector<ComponentPair> pairs;
  for (double x : xs) pairs.emplace_back(x, 0.0);
  return literal(shaped(ScalarDomain::Real, {static_cast<std::uint32_t>(xs.size())}, spatial),
                 std::move(pairs));
}

ValueLiteral integer(std::int64_t n) {
  auto built = core::value_literal_from_integer(core::plain_integer_type(), n);
  EXPECT_TRUE(built.has_value());
  return *built;
}

std::vector<ComponentPair> parts(const ValueLiteral& value) {
  auto view = core::literal_floating_components(value);
  EXPECT_TRUE(view.has_value());
  return view ? std::vector<ComponentPair>(view->begin(), view->end())
              : std::vector<ComponentPair>{};
}

// Components agree to a few units in the last place: reciprocals pass
// through a modulus, which rounds.
void expect_components(const std::vector<ComponentPair>& got,
                       const std::vector<ComponentPair>& expected, const char* name) {
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-15 * std::max(1.0, std::abs(expected[i].first)))
        << name << " component " << i;
    EXPECT_NEAR(got[i].second, expected[i].second,
                1e-15 * std::max(1.0, std::abs(expected[i].second)))
        << name << " component " << i;
  }
}

// "CODE: message" of a failure, or the components of a success.
struct Outcome {
  std::vector<ComponentPair> components;
  std::string failure;
};

Outcome outcome(const core::Expected<ValueLiteral>& result) {
  if (!result) return {{}, std::string(result.error().code.text()) + ": " + result.error().message};
  return {parts(*result), ""};
}

// A success with these components, or a failure whose "CODE: message"
// starts with `failure` (typing texts end in rendered types).
void expect_outcome(const core::Expected<ValueLiteral>& result,
                    const std::vector<ComponentPair>& components, const std::string& failure,
                    const char* name) {
  const Outcome got = outcome(result);
  if (failure.empty()) {
    EXPECT_EQ(got.failure, "") << name;
    expect_components(got.components, components, name);
  } else {
    EXPECT_EQ(got.failure.substr(0, failure.size()), failure) << name << ": " << got.failure;
  }
}

constexpr const char* kProfile =
    "ZT0001: numeric reference execution requires real or complex channels, finite values, or "
    "bounded spatial tensors";
constexpr const char* kNonFinite =
    "ZT0505: numeric expression rejected: mathematical components must be finite";

TEST(NumericBinary, ComponentsChannelsAndRefusals) {
  using Op = NumericBinaryOp;
  struct Case {
    const char* name;
    Op op;
    ValueLiteral left;
    ValueLiteral right;
    std::vector<ComponentPair> components;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"real sum", Op::Add, real(1.5), real(2.25), {{3.75, 0.0}}, ""},
      {"real difference", Op::Sub, real(1.0), real(3.0), {{-2.0, 0.0}}, ""},
      {"scalar broadcast over a channel vector",
       Op::Mul,
       real(2.0),
       vec({1.0, -2.0, 3.0}),
       {{2.0, 0.0}, {-4.0, 0.0}, {6.0, 0.0}},
       ""},
      {"vector over a scalar", Op::Div, vec({1.0, 3.0}), real(2.0), {{0.5, 0.0}, {1.5, 0.0}}, ""},
      {"spatial tensors add",
       Op::Add,
       vec({1.0, 2.0, 3.0}, true),
       vec({0.5, 0.5, 0.5}, true),
       {{1.5, 0.0}, {2.5, 0.0}, {3.5, 0.0}},
       ""},
      {"complex construction", Op::Complex, real(3.0), real(4.0), {{3.0, 4.0}}, ""},
      {"complex product", Op::Mul, cplx(1.0, 2.0), cplx(3.0, 4.0), {{-5.0, 10.0}}, ""},
      {"real times complex", Op::Mul, real(2.0), cplx(1.0, -1.0), {{2.0, -2.0}}, ""},
      {"complex difference", Op::Sub, cplx(1.0, 2.0), cplx(1.0, 0.5), {{0.0, 1.5}}, ""},
      {"real over imaginary unit", Op::Div, real(1.0), cplx(0.0, 1.0), {{0.0, -1.0}}, ""},
      {"complex quotient", Op::Div, cplx(-5.0, 10.0), cplx(3.0, 4.0), {{1.0, 2.0}}, ""},
      {"division by zero", Op::Div, real(1.0), real(0.0), {}, kNonFinite},
      {"overflowing product", Op::Mul, real(1e200), real(1e200), {}, kNonFinite},
      {"division by complex zero", Op::Div, cplx(1.0, 1.0), cplx(0.0, 0.0), {}, kNonFinite},
      {"integer operand", Op::Add, integer(1), real(1.0), {}, kProfile},
      {"integer right operand", Op::Add, real(1.0), integer(1), {}, kProfile},
      {"boolean operand", Op::Mul, core::value_literal_from_boolean(true), real(1.0), {}, kProfile},
      {"five spatial extents",
       Op::Add,
       literal(shaped(ScalarDomain::Real, {1, 1, 1, 1, 1}, true), {{1.0, 0.0}}),
       real(1.0),
       {},
       kProfile},
      {"two vectors multiplied",
       Op::Mul,
       vec({1.0, 2.0, 3.0}),
       vec({1.0, 2.0, 3.0}),
       {},
       "ZT0401: multiplication requires at least one scalar operand"},
      {"vectors of different shapes",
       Op::Add,
       vec({1.0, 2.0, 3.0}),
       vec({1.0, 2.0}),
       {},
       "ZT0401: addition/subtraction combines incompatible types "},
      {"length plus time",
       Op::Add,
       real(1.0, length()),
       real(1.0, time_dim()),
       {},
       "ZT0401: addition/subtraction combines incompatible types "},
      {"complex from complex parts",
       Op::Complex,
       cplx(1.0, 1.0),
       real(1.0),
       {},
       "ZT0401: complex construction requires real scalar operands"},
  };
  for (const Case& c : cases) {
    expect_outcome(numeric_binary(c.op, c.left, c.right), c.components, c.failure, c.name);
  }
}

TEST(NumericBinary, ResultTypeCarriesTypingOfBothOperands) {
  auto product = numeric_binary(NumericBinaryOp::Mul, real(2.0, length()), real(3.0, time_dim()));
  ASSERT_TRUE(product.has_value());
  EXPECT_EQ(product->value_type.dimension, *core::dim_exponents_product(length(), time_dim()));
  auto quotient = numeric_binary(NumericBinaryOp::Div, real(1.0), cplx(1.0, 0.0));
  ASSERT_TRUE(quotient.has_value());
  EXPECT_EQ(quotient->value_type.scalar_domain, ScalarDomain::Complex);
}

TEST(NumericBinary, ResultAboveTheComponentBudgetIsRefusedBeforeBuilding) {
  const ValueLiteral wide{shaped(ScalarDomain::Real, {1000001}), core::payload::Zero{}};
  auto result = numeric_binary(NumericBinaryOp::Mul, real(2.0), wide);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.text(), "ZT0001");
  EXPECT_EQ(result.error().message,
            "expression evaluation exceeds the one-million component work budget");
  const ValueLiteral limit{shaped(ScalarDomain::Real, {1000000}), core::payload::Zero{}};
  EXPECT_TRUE(numeric_binary(NumericBinaryOp::Mul, real(2.0), limit).has_value());
}

TEST(DivideComplex, RescalesDivisorsWhoseModulusOverflowsOrIsSubnormal) {
  const ComponentPair huge = divide_complex(1.0, 0.0, 1.5e308, 1.5e308);
  EXPECT_TRUE(std::isfinite(huge.first) && std::isfinite(huge.second));
  EXPECT_NEAR(huge.first / 3.3333333333333333e-309, 1.0, 1e-6);
  EXPECT_NEAR(huge.second / -3.3333333333333333e-309, 1.0, 1e-6);
  const ComponentPair tiny = divide_complex(1e-310, 0.0, 1e-310, 0.0);
  EXPECT_EQ(tiny, (ComponentPair{1.0, 0.0}));
  const ComponentPair zero = divide_complex(1.0, 0.0, 0.0, 0.0);
  EXPECT_FALSE(std::isfinite(zero.first));
  auto through_literal = numeric_binary(NumericBinaryOp::Div, real(1.0), cplx(1.5e308, 1.5e308));
  EXPECT_TRUE(through_literal.has_value());
}

schema::ExprNode neg() {
  return schema::ExprNode{schema::expr::Neg{0}};
}
schema::ExprNode pow(std::int32_t exponent) {
  return schema::ExprNode{schema::expr::PowI{0, exponent}};
}

TEST(NumericUnary, NegationAndIntegerPowers) {
  struct Case {
    const char* name;
    schema::ExprNode node;
    ValueLiteral operand;
    std::vector<ComponentPair> components;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"negated vector", neg(), vec({1.0, -2.0}), {{-1.0, 0.0}, {2.0, 0.0}}, ""},
      {"negated complex", neg(), cplx(1.0, -2.0), {{-1.0, 2.0}}, ""},
      {"real square", pow(2), real(-3.0), {{9.0, 0.0}}, ""},
      {"real tenth power", pow(10), real(2.0), {{1024.0, 0.0}}, ""},
      {"real odd power", pow(7), real(-2.0), {{-128.0, 0.0}}, ""},
      {"real negative power", pow(-2), real(2.0), {{0.25, 0.0}}, ""},
      {"real zeroth power", pow(0), real(0.0), {{1.0, 0.0}}, ""},
      {"most negative exponent", pow(INT32_MIN), real(1.0), {{1.0, 0.0}}, ""},
      {"complex zeroth power", pow(0), cplx(0.0, 0.0), {{1.0, 0.0}}, ""},
      {"complex cube", pow(3), cplx(1.0, 1.0), {{-2.0, 2.0}}, ""},
      {"complex negative square", pow(-2), cplx(1.0, 1.0), {{0.0, -0.5}}, ""},
      {"complex sixth power", pow(6), cplx(0.0, 1.0), {{-1.0, 0.0}}, ""},
      {"zero to a negative power", pow(-1), real(0.0), {}, kNonFinite},
      {"overflowing power", pow(2), real(1e200), {}, kNonFinite},
      {"power of a vector",
       pow(2),
       vec({1.0, 2.0}),
       {},
       "ZT0401: integer power requires a scalar operand"},
      {"integer operand", neg(), integer(3), {}, kProfile},
  };
  for (const Case& c : cases) {
    expect_outcome(numeric_unary(c.node, c.operand), c.components, c.failure, c.name);
  }
}

TEST(NumericUnary, PowerScalesTheDimension) {
  auto cube = numeric_unary(pow(-3), real(2.0, length()));
  ASSERT_TRUE(cube.has_value());
  EXPECT_EQ(cube->value_type.dimension, *core::dim_exponents_power(length(), -3, 1));
}

TEST(RealValueLiteral, KeepsTheDimensionAndRefusesNonFiniteValues) {
  auto value = real_value_literal(2.5, length());
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, real(2.5, length()));
  for (double bad : {INFINITY, -INFINITY, NAN}) {
    auto refused = real_value_literal(bad, length());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(core::display_diagnostic(refused.error()),
              "error[ZT0505]: reference expression produced a nonfinite value");
  }
}

TEST(EquationSideResiduals, FlattensDifferencesRealPartFirst) {
  auto residuals = equation_side_residuals({real(5.0), real(3.0), cplx(1.0, 2.0), real(0.5),
                                            vec({1.0, 2.0, 3.0}), vec({0.0, 0.0, 1.0})});
  ASSERT_TRUE(residuals.has_value()) << residuals.error().message;
  EXPECT_EQ(*residuals, (std::vector<double>{2.0, 0.5, 2.0, 1.0, 2.0, 2.0}));
  EXPECT_TRUE(equation_side_residuals({})->empty());
}

TEST(EquationSideResiduals, Refusals) {
  auto odd = equation_side_residuals({real(1.0), real(2.0), real(3.0)});
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(core::display_diagnostic(odd.error()),
            "error[ZT0301]: numerical equation evaluation returned an incomplete side pair");
  auto mismatch = equation_side_residuals({real(1.0, length()), real(1.0)});
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().code.text(), "ZT0401");
  auto infinite = equation_side_residuals({real(1e308), real(-1e308)});
  ASSERT_FALSE(infinite.has_value());
  EXPECT_EQ(infinite.error().code.text(), "ZT0505");
  // Each complex side of 500000 components contributes a million doubles.
  const ValueLiteral half{shaped(ScalarDomain::Complex, {500000}), core::payload::Zero{}};
  EXPECT_EQ(equation_side_residuals({half, half})->size(), 1000000u);
  auto over = equation_side_residuals({half, half, real(1.0), real(1.0)});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message,
            "expression evaluation exceeds the one-million component work budget");
}

TEST(RealScalarValues, ReadsEachValueOrRefusesTheFirstNonReal) {
  auto values = real_scalar_values({real(1.5), real(-2.0, length())});
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values, (std::vector<double>{1.5, -2.0}));
  auto refused = real_scalar_values({real(1.0), cplx(1.0, 1.0), integer(2)});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(core::display_diagnostic(refused.error()),
            "error[ZT0001]: numerical reference execution requires a real scalar value");
}

}  // namespace
}  // namespace zentar::sem
