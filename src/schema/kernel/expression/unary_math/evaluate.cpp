#include "schema/kernel/expression/unary_math/evaluate.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/value_literal_construct.hpp"
#include "schema/kernel/expression/unary_math/complex_math.hpp"
#include "schema/kernel/typing/arithmetic.hpp"

namespace zentar::schema {

namespace {

using core::ComponentPair;

constexpr std::string_view kZeroAmplitude = "phase and logarithm require nonzero amplitude";
constexpr std::string_view kOutsideDomain = "real root or logarithm is outside its domain";
constexpr std::string_view kNonFinite = "unary mathematics produced a nonfinite result";

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(evaluation_diagnostic(message));
}

// The typing rule refuses every code outside the eleven functions first.
std::unexpected<core::Diagnostic> unknown_function() {
  return std::unexpected(core::new_error_diagnostic(
      "ZT0002", "unary mathematics function was admitted by its typing rule"));
}

// sin and cos of one argument come from one call, so the pair is consistent.
ComponentPair sin_cos(double x) {
  double s = 0.0;
  double c = 0.0;
  ::sincos(x, &s, &c);
  return {s, c};
}

core::Expected<ComponentPair> evaluate_real(UnaryMathFunction function, double x) {
  using enum UnaryMathFunction;
  switch (function) {
    case Sin:
      return ComponentPair{std::sin(x), 0.0};
    case Sqrt:
      // -0.0 is not below zero: its root is a zero, not a domain error.
      if (x < 0.0) return refuse(kOutsideDomain);
      return ComponentPair{std::sqrt(x), 0.0};
    case Cos:
      return ComponentPair{std::cos(x), 0.0};
    case Exp:
      return ComponentPair{std::exp(x), 0.0};
    case Log:
      if (x < 0.0) return refuse(kOutsideDomain);
      return ComponentPair{std::log(x), 0.0};
    case Conj:
    case Real:
      return ComponentPair{x, 0.0};
    case Imag:
      return ComponentPair{0.0, 0.0};
    case Abs:
      return ComponentPair{std::fabs(x), 0.0};
    case Abs2:
      return ComponentPair{x * x, 0.0};
    case Arg:
      return ComponentPair{x < 0.0 ? std::numbers::pi : 0.0, 0.0};
  }
  return unknown_function();
}

core::Expected<ComponentPair> evaluate_complex(UnaryMathFunction function, double x, double y) {
  using enum UnaryMathFunction;
  switch (function) {
    case Sin: {
      const auto [s, c] = sin_cos(x);
      return ComponentPair{s * std::cosh(y), c * std::sinh(y)};
    }
    case Sqrt:
      return complex_sqrt(x, y);
    case Cos: {
      const auto [s, c] = sin_cos(x);
      return ComponentPair{c * std::cosh(y), -(s * std::sinh(y))};
    }
    case Exp: {
      const double magnitude = std::exp(x);
      const auto [s, c] = sin_cos(y);
      return ComponentPair{magnitude * c, magnitude * s};
    }
    case Log:
      return complex_log(x, y);
    case Conj:
      return ComponentPair{x, -y};
    case Real:
      return ComponentPair{x, 0.0};
    case Imag:
      return ComponentPair{y, 0.0};
    case Abs:
      return ComponentPair{std::hypot(x, y), 0.0};
    case Abs2:
      return ComponentPair{y * y + x * x, 0.0};
    case Arg:
      return ComponentPair{std::atan2(y, x), 0.0};
  }
  return unknown_function();
}

}  // namespace

core::Expected<core::ValueLiteral> evaluate_unary_math(UnaryMathFunction function,
                                                       const core::ValueLiteral& operand) {
  // The typing rule decides the result type, and its error text is the
  // message, so that evaluation and typing refuse alike.
  auto typed = type_unary_math<UnnamedDomain>(
      function, ExpressionType<UnnamedDomain>{operand.value_type, std::nullopt});
  if (!typed) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0401", fmt_kernel_typing_error(typed.error())));
  }
  const auto component = core::literal_floating_component(operand, 0);
  if (!component) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "a Real or Complex scalar literal holds one floating component"));
  }
  const auto [x, y] = *component;
  using enum UnaryMathFunction;
  if ((function == Log || function == Arg) && x == 0.0 && y == 0.0) return refuse(kZeroAmplitude);
  const ComponentPair value = ZT_TRY(operand.value_type.scalar_domain == core::ScalarDomain::Real
                                         ? evaluate_real(function, x)
                                         : evaluate_complex(function, x, y));
  auto literal = core::value_literal_from_complex(std::move(typed->value_type), value);
  if (!literal) return refuse(kNonFinite);
  return std::move(literal).value();
}

}  // namespace zentar::schema
