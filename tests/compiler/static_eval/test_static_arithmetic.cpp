#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compiler/static_eval/static_arithmetic.hpp"
#include "core/value_literal_construct.hpp"

namespace zentar::compiler {
namespace {

using core::ComponentPair;
using core::ScalarDomain;
using core::ValueLiteral;
using core::ValueType;
using Op = lang::AstBinaryOperator;

ValueType type_of(ScalarDomain domain, std::vector<std::uint32_t> extents = {}) {
  return *core::new_value_type(domain, core::DimExponents{}, std::move(extents), false);
}

ValueLiteral value(ScalarDomain domain, std::vector<ComponentPair> pairs,
                   std::vector<std::uint32_t> extents = {}) {
  return *core::value_literal_from_components(type_of(domain, std::move(extents)),
                                              std::span<const ComponentPair>(pairs));
}

ValueLiteral real(double x) {
  return value(ScalarDomain::Real, {{x, 0.0}});
}
ValueLiteral complex(double re, double im) {
  return value(ScalarDomain::Complex, {{re, im}});
}

std::vector<ComponentPair> components(const StaticValueResult& result) {
  const auto view = core::literal_floating_components(*result);
  return std::vector<ComponentPair>(view->begin(), view->end());
}

StaticValueResult apply(Op op, const ValueLiteral& left, const ValueLiteral& right,
                        const ValueType& type) {
  return checked_value_arithmetic(op, left, right, type, false, 0);
}

StaticValueResult power(const ValueLiteral& base, std::int32_t n, bool is_static = true) {
  return checked_value_arithmetic(Op::Pow, base, base, base.value_type, is_static, n);
}

TEST(StaticArithmetic, ComplexComponentsCombineAndScalarsBroadcast) {
  const ValueType c = type_of(ScalarDomain::Complex);
  const ValueLiteral x = complex(1, 2);
  const ValueLiteral y = complex(3, -1);
  EXPECT_EQ(components(apply(Op::Add, x, y, c)), (std::vector<ComponentPair>{{4, 1}}));
  EXPECT_EQ(components(apply(Op::Sub, x, y, c)), (std::vector<ComponentPair>{{-2, 3}}));
  EXPECT_EQ(components(apply(Op::Mul, x, y, c)), (std::vector<ComponentPair>{{5, 5}}));
  EXPECT_EQ(components(apply(Op::Div, complex(4, 3), complex(2, -1), c)),
            (std::vector<ComponentPair>{{1, 2}}));

  const ValueType vector = type_of(ScalarDomain::Real, {3});
  const ValueLiteral v = value(ScalarDomain::Real, {{1, 0}, {2, 0}, {3, 0}}, {3});
  EXPECT_EQ(components(apply(Op::Mul, real(2), v, vector)),
            (std::vector<ComponentPair>{{2, 0}, {4, 0}, {6, 0}}));
  EXPECT_EQ(components(apply(Op::Sub, v, real(1), vector)),
            (std::vector<ComponentPair>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(components(apply(Op::Add, v, v, vector)),
            (std::vector<ComponentPair>{{2, 0}, {4, 0}, {6, 0}}));

  // Two arrays must each supply every component of the result.
  const ValueLiteral pair = value(ScalarDomain::Real, {{1, 0}, {2, 0}}, {2});
  EXPECT_EQ(apply(Op::Add, pair, v, vector).error().message,
            "left component shape does not match checked arithmetic");
  EXPECT_EQ(apply(Op::Add, v, pair, vector).error().message,
            "right component shape does not match checked arithmetic");
}

TEST(StaticArithmetic, RefusedOperationsAndValues) {
  const ValueType r = type_of(ScalarDomain::Real);
  const ValueType c = type_of(ScalarDomain::Complex);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string non_finite(core::value_literal_error_text(core::ValueLiteralError::NonFinite));
  struct Case {
    Op op;
    ValueLiteral left;
    ValueLiteral right;
    ValueType type;
    std::string error;
  };
  const Case cases[] = {
      {Op::Div, real(1), complex(0, 0), c, "division by zero in static value"},
      {Op::Less, real(1), real(2), r, "Boolean operators require checked predicate evaluation"},
      {Op::And, real(1), real(2), r, "Boolean operators require checked predicate evaluation"},
      {Op::Pow, real(2), real(2), r, "power requires a checked static exponent"},
      // Overflow to infinity is refused when the value is built.
      {Op::Mul, real(1e300), real(1e300), r, non_finite},
      {Op::Add, real(1), complex(0, 1), r,
       std::string(core::value_literal_error_text(core::ValueLiteralError::ImaginaryInReal))},
  };
  for (const Case& k : cases) {
    const auto result = apply(k.op, k.left, k.right, k.type);
    ASSERT_FALSE(result) << k.error;
    EXPECT_EQ(result.error().message, k.error);
  }
  // A NaN divisor is not zero: the division goes ahead and the value is refused.
  EXPECT_TRUE(complex_divide(1, 0, nan, 0));
  EXPECT_EQ(complex_divide(1, 0, 0, 0).error().message, "division by zero in static value");
  EXPECT_EQ(complex_divide(1, 0, 0, 0).error().code, core::Code("ZT0603"));
}

TEST(StaticArithmetic, ScaledDivisionAvoidsOverflowOfTheDivisorNorm) {
  const auto huge = complex_divide(1e300, 1e300, 1e300, 1e300);
  ASSERT_TRUE(huge);
  EXPECT_EQ(*huge, (ComponentPair{1, 0}));
  const auto steep = complex_divide(1, 0, 0, 2);  // |d| > |c| branch
  EXPECT_EQ(*steep, (ComponentPair{0, -0.5}));
}

TEST(StaticArithmetic, PowersOfRealAndComplexBases) {
  EXPECT_EQ(components(power(real(2), -2)), (std::vector<ComponentPair>{{0.25, 0}}));
  EXPECT_EQ(components(power(real(3), 5)), (std::vector<ComponentPair>{{243, 0}}));
  EXPECT_EQ(components(power(complex(3, 4), 0)), (std::vector<ComponentPair>{{1, 0}}));
  EXPECT_EQ(components(power(complex(1, 1), 4)), (std::vector<ComponentPair>{{-4, 0}}));
  EXPECT_EQ(components(power(complex(0, 1), 3)), (std::vector<ComponentPair>{{0, -1}}));
  EXPECT_EQ(components(power(complex(0, 2), -1)), (std::vector<ComponentPair>{{0, -0.5}}));
  EXPECT_EQ(components(power(complex(0, 2), -2)), (std::vector<ComponentPair>{{-0.25, 0}}));
  EXPECT_EQ(components(power(complex(0, 0), 3)), (std::vector<ComponentPair>{{0, 0}}));
  EXPECT_EQ(power(complex(0, 0), -1).error().message, "division by zero in static value");
  EXPECT_EQ(power(real(0), -2).error().message, "division by zero in static value");
  // Overflow of the power is refused when the value is built.
  EXPECT_EQ(power(real(10), 400).error().message,
            core::value_literal_error_text(core::ValueLiteralError::NonFinite));
}

TEST(StaticArithmetic, IntegerResultsUseCheckedIntegerOperations) {
  const ValueType integer = core::plain_integer_type();
  const ValueLiteral six = *core::value_literal_from_integer(integer, 6);
  const ValueLiteral four = *core::value_literal_from_integer(integer, 4);
  const ValueLiteral big =
      *core::value_literal_from_integer(integer, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(apply(Op::Add, six, four, integer).value(),
            *core::value_literal_from_integer(integer, 10));
  EXPECT_EQ(apply(Op::Sub, six, four, integer).value(),
            *core::value_literal_from_integer(integer, 2));
  EXPECT_EQ(apply(Op::Mul, six, four, integer).value(),
            *core::value_literal_from_integer(integer, 24));
  EXPECT_EQ(apply(Op::Add, big, six, integer).error().message,
            core::value_literal_error_text(core::ValueLiteralError::IntegerOverflow));
  for (const Op op : {Op::Div, Op::Pow, Op::Equal}) {
    EXPECT_EQ(apply(op, six, four, integer).error().message,
              "integer arithmetic requires checked +, -, *, quotient or remainder; convert "
              "explicitly for real arithmetic");
  }
}

TEST(StaticArithmetic, TypeLimitsOfSourceTypes) {
  EXPECT_FALSE(check_value_type_limits(type_of(ScalarDomain::Real, {256, 256})));
  EXPECT_EQ(check_value_type_limits(type_of(ScalarDomain::Real, {256, 257})),
            "source type exceeds the 65536-component limit");
}

}  // namespace
}  // namespace zentar::compiler
