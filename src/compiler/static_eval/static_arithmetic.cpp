#include "compiler/static_eval/static_arithmetic.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal_construct.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {

namespace {

using core::ComponentPair;
using Op = lang::AstBinaryOperator;

// Static values are evaluated from source text: their faults are language
// semantics, placed at the expression's span by the caller.
std::unexpected<core::Diagnostic> fail(std::string_view text) {
  return std::unexpected(core::new_error_diagnostic("ZT0603", text));
}

std::unexpected<core::Diagnostic> literal_failure(core::ValueLiteralError error) {
  return fail(core::value_literal_error_text(error));
}

StaticValueResult from_literal(core::LiteralResult<core::ValueLiteral> result) {
  if (!result) return literal_failure(result.error());
  return std::move(*result);
}

StaticValueResult integer_arithmetic(Op op, const core::ValueLiteral& left,
                                     const core::ValueLiteral& right) {
  switch (op) {
    case Op::Add:
      return from_literal(core::integer_literal_add(left, right));
    case Op::Sub:
      return from_literal(core::integer_literal_sub(left, right));
    case Op::Mul:
      return from_literal(core::integer_literal_mul(left, right));
    default:
      return fail(
          "integer arithmetic requires checked +, -, *, quotient or remainder; convert explicitly "
          "for real arithmetic");
  }
}

// x^n by repeated squaring; a negative n is the reciprocal of x^|n|.
double powi(double x, std::int32_t n) {
  std::uint32_t bits = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  double result = 1.0;
  double base = x;
  while (bits != 0) {
    if ((bits & 1U) != 0) result *= base;
    bits >>= 1U;
    if (bits != 0) base *= base;
  }
  return n < 0 ? 1.0 / result : result;
}

ComponentPair complex_multiply(ComponentPair x, ComponentPair y) {
  const auto [a, b] = x;
  const auto [c, d] = y;
  return {a * c - b * d, b * c + a * d};
}

core::Expected<ComponentPair> complex_power(ComponentPair base, std::int32_t n) {
  // A zero base to a negative power divides by zero, whatever its domain;
  // the real shortcut would only report the infinity it produced.
  if (n < 0 && base.first == 0.0 && base.second == 0.0) {
    return fail("division by zero in static value");
  }
  if (base.second == 0.0) return ComponentPair{powi(base.first, n), 0.0};
  if (n < 0) {
    auto inverse = complex_divide(1.0, 0.0, base.first, base.second);
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    base = *inverse;
  }
  std::uint32_t bits = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  ComponentPair result{1.0, 0.0};
  while (bits != 0) {
    if ((bits & 1U) != 0) result = complex_multiply(result, base);
    bits >>= 1U;
    if (bits != 0) base = complex_multiply(base, base);
  }
  return result;
}

std::uint64_t operand_index(const core::ValueLiteral& operand, std::uint64_t index) {
  return operand.value_type.is_scalar() ? 0 : index;
}

}  // namespace

core::Expected<ComponentPair> complex_divide(double a, double b, double c, double d) {
  if (c == 0.0 && d == 0.0) return fail("division by zero in static value");
  if (std::fabs(c) >= std::fabs(d)) {
    const double r = d / c;
    const double e = c + d * r;
    return ComponentPair{(a + b * r) / e, (b - a * r) / e};
  }
  const double r = c / d;
  const double e = d + c * r;
  return ComponentPair{(a * r + b) / e, (b * r - a) / e};
}

StaticValueResult checked_value_arithmetic(Op op, const core::ValueLiteral& left,
                                           const core::ValueLiteral& right,
                                           core::ValueType result_type, bool exponent_is_static,
                                           std::int32_t exponent) {
  if (result_type.scalar_domain == core::ScalarDomain::Integer) {
    return integer_arithmetic(op, left, right);
  }
  // A checked type's component count fits; the reservation is the only
  // allocation of the loop.
  const std::uint64_t count = core::value_type_component_count(result_type);
  std::vector<ComponentPair> components;
  try {
    components.reserve(count);
  } catch (const std::exception&) {
    return literal_failure(core::ValueLiteralError::Allocation);
  }
  for (std::uint64_t j = 0; j < count; ++j) {
    const auto lhs = core::literal_floating_component(left, operand_index(left, j));
    if (!lhs) return fail("left component shape does not match checked arithmetic");
    const auto rhs = core::literal_floating_component(right, operand_index(right, j));
    if (!rhs) return fail("right component shape does not match checked arithmetic");
    const auto [a, b] = *lhs;
    const auto [c, d] = *rhs;
    ComponentPair value;
    switch (op) {
      case Op::Add:
        value = {a + c, b + d};
        break;
      case Op::Sub:
        value = {a - c, b - d};
        break;
      case Op::Mul:
        value = complex_multiply(*lhs, *rhs);
        break;
      case Op::Div: {
        auto quotient = complex_divide(a, b, c, d);
        if (!quotient) return std::unexpected(std::move(quotient.error()));
        value = *quotient;
        break;
      }
      case Op::Pow: {
        if (!exponent_is_static) return fail("power requires a checked static exponent");
        auto power = complex_power(*lhs, exponent);
        if (!power) return std::unexpected(std::move(power.error()));
        value = *power;
        break;
      }
      default:
        return fail("Boolean operators require checked predicate evaluation");
    }
    components.push_back(value);
  }
  return from_literal(core::value_literal_from_components(
      std::move(result_type), std::span<const ComponentPair>(components)));
}

std::optional<std::string> check_value_type_limits(const core::ValueType& type) {
  return lang::source_type_limit_message(type);
}

}  // namespace zentar::compiler
