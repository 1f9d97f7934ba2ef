#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "schema/kernel/expression/unary_math/complex_math.hpp"
#include "schema/kernel/expression/unary_math/evaluate.hpp"

namespace zentar::schema {
namespace {

using core::ComponentPair;
using core::ScalarDomain;
using enum UnaryMathFunction;

core::ValueType scalar_type(ScalarDomain domain, core::DimExponents dim = {}) {
  return *core::new_value_type(domain, dim, {}, false);
}

core::DimExponents length() {
  return *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
}

core::ValueLiteral real(double x, core::DimExponents dim = {}) {
  return *core::value_literal_from_real(scalar_type(ScalarDomain::Real, dim), x);
}

core::ValueLiteral complex(double x, double y) {
  return *core::value_literal_from_complex(scalar_type(ScalarDomain::Complex), {x, y});
}

// Bit equality, so that signed zeros and NaN payload signs count.
void expect_same_bits(double actual, double expected, const std::string& where) {
  EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << where;
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << where;
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// Within a few units in the last place of the magnitude of the C library's
// complex result (the polar form loses relative precision in a small part).
void expect_close(ComponentPair actual, std::complex<double> expected, const std::string& where) {
  const double scale = std::max(std::abs(expected), DBL_MIN);
  const auto near = [&](double a, double e) {
    EXPECT_LE(std::fabs(a - e), 4 * DBL_EPSILON * scale) << where << ": " << a << " vs " << e;
  };
  near(actual.first, expected.real());
  near(actual.second, expected.imag());
}

TEST(ComplexMath, LogarithmMatchesTheCLibrary) {
  // The real part is log(hypot) whenever the hypotenuse is a normal number.
  EXPECT_EQ(complex_log(3, 4), (ComponentPair{std::log(5.0), std::atan2(4.0, 3.0)}));
  // The hypotenuse overflows: log(M) + log1p((m/M)^2) / 2.
  EXPECT_EQ(complex_log(1e308, 1e308).first, std::log(1e308) + 0.5 * std::log1p(1.0));
  // Subnormal hypotenuse: the same formula keeps it finite.
  const auto tiny = complex_log(3e-320, 4e-320);
  EXPECT_TRUE(std::isfinite(tiny.first));
  // Branch cut on the negative real axis: the sign of the zero picks the side.
  expect_same_bits(complex_log(-1, 0.0).second, std::numbers::pi, "log(-1+0i)");
  expect_same_bits(complex_log(-1, -0.0).second, -std::numbers::pi, "log(-1-0i)");
  expect_same_bits(complex_log(1, -0.0).second, -0.0, "log(1-0i)");
  const std::vector<std::complex<double>> samples = {
      {0.5, 0.25}, {-2, 3}, {1e-200, 1}, {-7, -1e-300}, {1e300, -1e300}, {0, -3}, {2, 0}};
  for (const auto z : samples) {
    expect_close(complex_log(z.real(), z.imag()), std::log(z), "log at sample");
  }
  // A NaN part never yields a finite logarithm; an infinite part wins.
  EXPECT_TRUE(std::isnan(complex_log(NAN, 1).first));
  EXPECT_TRUE(std::isnan(complex_log(1, NAN).first));
  EXPECT_EQ(complex_log(NAN, INFINITY).first, INFINITY);
  EXPECT_EQ(complex_log(-INFINITY, INFINITY).first, INFINITY);
}

TEST(ComplexMath, SquareRootBranchesAndScaling) {
  struct Case {
    double x, y, re, im;
  };
  const Case exact[] = {
      {-4, 0.0, 0, 2},       {-4, -0.0, 0, -2},    {0, 2, 1, 1},     {0, -2, 1, -1},
      {4, 0.0, 2, 0},        {4, -0.0, 2, -0.0},   {0.0, 0.0, 0, 0}, {-0.0, 0.0, 0, 0},
      {-0.0, -0.0, 0, -0.0}, {0.0, -0.0, 0, -0.0},
  };
  for (const Case& c : exact) {
    const std::string where = "sqrt(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
    const auto [re, im] = complex_sqrt(c.x, c.y);
    expect_same_bits(re, c.re, where);
    expect_same_bits(im, c.im, where);
  }
  const std::vector<std::complex<double>> samples = {
      {3, 4},       {-3, 4},          {0.5, -0.25},      {1e308, 1e308},    {-1.7e308, 1.7e308},
      {DBL_MAX, 1}, {1e-310, 1e-310}, {-3e-320, 5e-321}, {1e-300, -2e-300}, {-5, -12}};
  for (const auto z : samples) {
    const auto root = complex_sqrt(z.real(), z.imag());
    EXPECT_TRUE(std::isfinite(root.first) && std::isfinite(root.second));
    expect_close(root, std::sqrt(z), "sqrt at sample");
  }
  // Infinite parts give infinite roots, as the C library has them.
  for (const std::complex<double> z : {std::complex<double>{INFINITY, 1},
                                       {-INFINITY, -1},
                                       {2, INFINITY},
                                       {NAN, -INFINITY},
                                       {-INFINITY, 0.0}}) {
    const auto [re, im] = complex_sqrt(z.real(), z.imag());
    const std::complex<double> c = std::sqrt(z);
    expect_same_bits(re, c.real(), "sqrt of an infinity");
    expect_same_bits(im, c.imag(), "sqrt of an infinity");
  }
  const auto nan_root = complex_sqrt(NAN, 1);
  EXPECT_TRUE(std::isnan(nan_root.first) && std::isnan(nan_root.second));
}

struct Expect {
  UnaryMathFunction function;
  core::ValueLiteral operand;
  ComponentPair value;
};

std::optional<ComponentPair> component(const core::ValueLiteral& literal) {
  return core::literal_floating_component(literal, 0);
}

TEST(UnaryMath, AgreesWithTheMathematicsLibrary) {
  const double x = 0.75;
  const double y = -1.25;
  double s = 0;
  double c = 0;
  ::sincos(x, &s, &c);
  const std::vector<Expect> cases = {
      {Sin, real(x), {std::sin(x), 0}},
      {Cos, real(x), {std::cos(x), 0}},
      {Exp, real(x), {std::exp(x), 0}},
      {Log, real(x), {std::log(x), 0}},
      {Sqrt, real(x), {std::sqrt(x), 0}},
      {Abs, real(-x), {x, 0}},
      {Abs2, real(-3), {9, 0}},
      {Conj, real(-x), {-x, 0}},
      {Real, real(-x), {-x, 0}},
      {Arg, real(-1), {std::numbers::pi, 0}},
      {Sin, complex(x, y), {s * std::cosh(y), c * std::sinh(y)}},
      {Cos, complex(x, y), {c * std::cosh(y), -(s * std::sinh(y))}},
      {Exp, complex(x, y), {std::exp(x) * std::cos(y), std::exp(x) * std::sin(y)}},
      {Log, complex(3, 4), {std::log(5.0), std::atan2(4.0, 3.0)}},
      {Log, complex(-1, 0), {0, std::numbers::pi}},
      {Sqrt, complex(-4, 0), {0, 2}},
      {Sqrt, complex(0, 2), {1, 1}},
      {Conj, complex(x, y), {x, -y}},
      {Real, complex(x, y), {x, 0}},
      {Imag, complex(x, y), {y, 0}},
      {Abs, complex(3, 4), {5, 0}},
      {Abs2, complex(3, 4), {25, 0}},
      {Arg, complex(x, y), {std::atan2(y, x), 0}},
      {Arg, complex(-1, 0), {std::numbers::pi, 0}},
  };
  for (const Expect& e : cases) {
    const std::string where = "function " + std::to_string(static_cast<int>(e.function));
    auto result = evaluate_unary_math(e.function, e.operand);
    ASSERT_TRUE(result.has_value()) << where << ": " << result.error().message;
    const auto value = component(*result);
    ASSERT_TRUE(value.has_value()) << where;
    EXPECT_EQ(*value, e.value) << where;
  }
}

TEST(UnaryMath, ResultTypes) {
  const core::ValueType complex_type = scalar_type(ScalarDomain::Complex);
  const core::ValueType real_type = scalar_type(ScalarDomain::Real);
  EXPECT_EQ(evaluate_unary_math(Sqrt, complex(-4, 0))->value_type, complex_type);
  EXPECT_EQ(evaluate_unary_math(Exp, complex(0, 1))->value_type, complex_type);
  for (UnaryMathFunction f : {Real, Imag, Abs, Abs2, Arg}) {
    EXPECT_EQ(evaluate_unary_math(f, complex(1, 1))->value_type, real_type);
  }
  // Dimensions: sqrt halves, abs2 doubles, abs keeps, arg drops them.
  const core::DimExponents area = *core::dim_exponents_from_integers({0, 2, 0, 0, 0, 0, 0});
  EXPECT_EQ(*evaluate_unary_math(Sqrt, real(4, area)), real(2, length()));
  EXPECT_EQ(*evaluate_unary_math(Abs2, real(-3, length())), real(9, area));
  EXPECT_EQ(*evaluate_unary_math(Abs, real(-3, length())), real(3, length()));
  EXPECT_EQ(*evaluate_unary_math(Arg, real(-3, length())), real(std::numbers::pi));
}

TEST(UnaryMath, ZeroResultsAreCompact) {
  // Zero results are canonical: a positive zero in the storage-free payload.
  const auto is_zero = [](const core::Expected<core::ValueLiteral>& result) {
    return result && std::holds_alternative<core::payload::Zero>(result->payload);
  };
  EXPECT_TRUE(is_zero(evaluate_unary_math(Arg, real(2))));
  EXPECT_TRUE(is_zero(evaluate_unary_math(Imag, real(2))));
  EXPECT_TRUE(is_zero(evaluate_unary_math(Sin, real(0))));
  // A literal assembled by hand with a negative zero: its root is a zero,
  // not a domain error.
  const core::ValueLiteral negative_zero{scalar_type(ScalarDomain::Real),
                                         core::payload::Components{{{-0.0, 0.0}}}};
  EXPECT_TRUE(is_zero(evaluate_unary_math(Sqrt, negative_zero)));
  // Conj of a real keeps the literal.
  EXPECT_EQ(*evaluate_unary_math(Conj, real(-2.5)), real(-2.5));
}

TEST(UnaryMath, Refusals) {
  core::ValueType vector = *core::new_value_type(ScalarDomain::Real, {}, {3}, false);
  const core::ValueLiteral vector_literal = *core::value_literal_from_components(
      vector, std::span<const double>(std::vector<double>{1, 2, 3}));
  const core::DimExponents huge = *core::dim_exponents_from_integers({0, INT32_MAX, 0, 0, 0, 0, 0});
  struct Refused {
    UnaryMathFunction function;
    core::ValueLiteral operand;
    std::string code;
    std::string message;
  };
  const std::vector<Refused> cases = {
      {Sin, *core::value_literal_from_integer(core::plain_integer_type(), 2), "ZT0401",
       "operation requires compatible admitted scalar domains"},
      {Abs, core::value_literal_from_boolean(true), "ZT0401",
       "operation requires compatible admitted scalar domains"},
      // A forged function code admits no operand.
      {static_cast<UnaryMathFunction>(11), real(1), "ZT0401",
       "operation requires compatible admitted scalar domains"},
      {Sqrt, vector_literal, "ZT0401", "integer power requires a scalar operand"},
      {Sin, real(1, length()), "ZT0401",
       "mathematical function requires a dimensionless scalar operand"},
      {Abs2, real(1, huge), "ZT0401",
       "unary mathematics overflows the physical-dimension exponent range"},
      {Sqrt, real(-4), "ZT0505", "real root or logarithm is outside its domain"},
      {Log, real(-1), "ZT0505", "real root or logarithm is outside its domain"},
      {Log, real(0), "ZT0505", "phase and logarithm require nonzero amplitude"},
      {Arg, real(0), "ZT0505", "phase and logarithm require nonzero amplitude"},
      {Arg, complex(0, 0), "ZT0505", "phase and logarithm require nonzero amplitude"},
      {Log, complex(0, 0), "ZT0505", "phase and logarithm require nonzero amplitude"},
      {Exp, real(710), "ZT0505", "unary mathematics produced a nonfinite result"},
      {Abs2, real(1e200), "ZT0505", "unary mathematics produced a nonfinite result"},
      {Abs2, complex(1e200, 1), "ZT0505", "unary mathematics produced a nonfinite result"},
      {Sin, complex(1, 800), "ZT0505", "unary mathematics produced a nonfinite result"},
      {Exp, complex(710, 0), "ZT0505", "unary mathematics produced a nonfinite result"},
      {Abs, complex(DBL_MAX, DBL_MAX), "ZT0505", "unary mathematics produced a nonfinite result"},
  };
  for (const Refused& r : cases) {
    auto result = evaluate_unary_math(r.function, r.operand);
    ASSERT_FALSE(result.has_value()) << r.message;
    EXPECT_EQ(result.error().code.text(), r.code) << r.message;
    EXPECT_EQ(result.error().message, r.message);
    EXPECT_EQ(result.error().severity, core::Severity::Error);
    EXPECT_EQ(result.error().details, nullptr);
  }
  // Near the largest magnitude the scaled root stays finite.
  const auto big = evaluate_unary_math(Sqrt, complex(DBL_MAX, DBL_MAX));
  ASSERT_TRUE(big.has_value());
  EXPECT_TRUE(std::isfinite(component(*big)->first));
}

}  // namespace
}  // namespace zentar::schema
