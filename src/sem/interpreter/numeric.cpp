#include "sem/interpreter/numeric.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/reserve.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/typing/arithmetic.hpp"
#include "schema/kernel/typing/construction.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"
#include "sem/interpreter/demand.hpp"

namespace zentar::sem {

namespace {

using core::ComponentPair;
using core::Diagnostic;
using core::ValueLiteral;
using core::ValueType;
using NumericType = schema::ExpressionType<core::RawId>;

Diagnostic typing_failure(const schema::KernelTypingError<core::RawId>& error) {
  return core::new_error_diagnostic("ZT0401", schema::fmt_kernel_typing_error(error));
}

Diagnostic literal_failure(core::ValueLiteralError error) {
  std::string message = "numeric expression rejected: ";
  message += core::value_literal_error_text(error);
  return core::new_error_diagnostic(
      error == core::ValueLiteralError::NonFinite ? core::Code("ZT0505") : core::Code("ZT0401"),
      message);
}

// One result is refused above the budget that the demand evaluator counts
// its running total against.
core::Expected<std::uint64_t> result_component_count(const ValueType& type) {
  const std::uint64_t count = core::value_type_component_count(type);
  if (count > kExpressionWorkBudget) {
    return std::unexpected(expression_budget_error());
  }
  return count;
}

bool is_finite_meaning(const core::ValueMeaning& meaning) {
  return std::holds_alternative<core::meaning::Coordinates>(meaning) ||
         std::holds_alternative<core::meaning::Counts>(meaning) ||
         std::holds_alternative<core::meaning::LinearMap>(meaning);
}

bool has_numeric_shape(const ValueType& type) {
  if (type.scalar_domain != core::ScalarDomain::Real &&
      type.scalar_domain != core::ScalarDomain::Complex) {
    return false;
  }
  const std::size_t axes = type.extents().size();
  if (type.frame == core::ValueFrame::SpatialCartesian) {
    return type.array_rank == 0 && axes >= 1 && axes <= 4;
  }
  return type.array_rank == axes || is_finite_meaning(type.meaning);
}

ComponentPair complex_product(ComponentPair a, ComponentPair b) {
  return {a.first * b.first - a.second * b.second, a.second * b.first + a.first * b.second};
}

ComponentPair complex_square(ComponentPair a) {
  return {a.first * a.first - a.second * a.second, 2.0 * a.first * a.second};
}

// Yields the components of a result one at a time, so that no intermediate
// list of pairs is held beside the literal being built.
template <class Component>
class ComputedComponents {
 public:
  ComputedComponents(std::uint64_t count, Component component)
      : count_(count), component_(std::move(component)) {}
  core::SourceBounds bounds() const { return core::SourceBounds::exactly(count_); }
  std::optional<ComponentPair> next() {
    if (next_ == count_) return std::nullopt;
    return component_(next_++);
  }

 private:
  std::uint64_t count_;
  std::uint64_t next_ = 0;
  Component component_;
};

template <class Component>
core::Expected<ValueLiteral> build_result(ValueType type, std::uint64_t count,
                                          Component component) {
  ComputedComponents<Component> source(count, std::move(component));
  auto built = core::value_literal_from_components(std::move(type), source);
  if (!built) return std::unexpected(literal_failure(built.error()));
  return std::move(*built);
}

schema::TypingResult<core::RawId> binary_result_type(NumericBinaryOp operation, NumericType left,
                                                     NumericType right) {
  switch (operation) {
    case NumericBinaryOp::Mul:
      return schema::type_multiplication(std::move(left), std::move(right));
    case NumericBinaryOp::Div:
      return schema::type_division(std::move(left), std::move(right));
    case NumericBinaryOp::Complex:
      return schema::type_complex_construction(std::move(left), std::move(right));
    case NumericBinaryOp::Add:
    case NumericBinaryOp::Sub:
      break;
  }
  return schema::type_additive(std::move(left), std::move(right));
}

ComponentPair binary_component(NumericBinaryOp operation, bool complex_result, ComponentPair a,
                               ComponentPair b) {
  if (!complex_result) {
    switch (operation) {
      case NumericBinaryOp::Add:
        return {a.first + b.first, 0.0};
      case NumericBinaryOp::Sub:
        return {a.first - b.first, 0.0};
      case NumericBinaryOp::Mul:
        return {a.first * b.first, 0.0};
      case NumericBinaryOp::Div:
        return {a.first / b.first, 0.0};
      case NumericBinaryOp::Complex:
        break;
    }
  }
  switch (operation) {
    case NumericBinaryOp::Add:
      return {a.first + b.first, a.second + b.second};
    case NumericBinaryOp::Sub:
      return {a.first - b.first, a.second - b.second};
    case NumericBinaryOp::Mul:
      return complex_product(a, b);
    case NumericBinaryOp::Div:
      return divide_complex(a.first, a.second, b.first, b.second);
    case NumericBinaryOp::Complex:
      break;
  }
  return {a.first, b.first};
}

double real_integer_power(double x, std::int32_t exponent) {
  // The magnitude of INT32_MIN fits only as an unsigned value.
  std::uint32_t bits = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                    : static_cast<std::uint32_t>(exponent);
  double result = (bits & 1u) != 0 ? x : 1.0;
  for (bits >>= 1; bits != 0; bits >>= 1) {
    x = x * x;
    if ((bits & 1u) != 0) result = result * x;
  }
  return exponent < 0 ? 1.0 / result : result;
}

ComponentPair complex_integer_power(ComponentPair base, std::int32_t exponent) {
  if (exponent == 0) return {1.0, 0.0};
  std::uint32_t bits = static_cast<std::uint32_t>(exponent);
  if (exponent < 0) {
    base = divide_complex(1.0, 0.0, base.first, base.second);
    bits = 0u - bits;
  }
  while ((bits & 1u) == 0) {
    base = complex_square(base);
    bits >>= 1;
  }
  ComponentPair result = base;
  while (bits > 1) {
    bits >>= 1;
    base = complex_square(base);
    if ((bits & 1u) != 0) result = complex_product(result, base);
  }
  return result;
}

}  // namespace

ComponentPair NumericView::broadcast(std::uint64_t index) const {
  return components[type().is_scalar() ? 0 : index];
}

core::Expected<NumericView> numeric_view(const ValueLiteral& value) {
  if (!has_numeric_shape(value.value_type)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0001",
        "numeric reference execution requires real or complex channels, finite values, or "
        "bounded spatial tensors"));
  }
  auto components = core::literal_floating_components(value);
  if (!components) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "a real or complex literal has no floating components"));
  }
  return NumericView{&value, *components};
}

core::Expected<ValueLiteral> numeric_binary(NumericBinaryOp operation, const ValueLiteral& left,
                                            const ValueLiteral& right) {
  const NumericView a = ZT_TRY(numeric_view(left));
  const NumericView b = ZT_TRY(numeric_view(right));
  auto typed = binary_result_type(operation, NumericType{left.value_type, std::nullopt},
                                  NumericType{right.value_type, std::nullopt});
  if (!typed) return std::unexpected(typing_failure(typed.error()));
  const std::uint64_t count = ZT_TRY(result_component_count(typed->value_type));
  const bool complex_result = typed->value_type.scalar_domain == core::ScalarDomain::Complex;
  return build_result(std::move(typed->value_type), count, [&](std::uint64_t i) {
    return binary_component(operation, complex_result, a.broadcast(i), b.broadcast(i));
  });
}

core::Expected<ValueLiteral> numeric_unary(const schema::ExprNode& node,
                                           const ValueLiteral& value) {
  const NumericView view = ZT_TRY(numeric_view(value));
  if (std::holds_alternative<schema::expr::Neg>(node.kind)) {
    const std::uint64_t count = ZT_TRY(result_component_count(value.value_type));
    return build_result(value.value_type, count, [&](std::uint64_t i) {
      const ComponentPair x = view.components[i];
      return ComponentPair{-x.first, -x.second};
    });
  }
  const auto* power = std::get_if<schema::expr::PowI>(&node.kind);
  if (power == nullptr) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "numeric unary evaluation requires a negation or an integer power"));
  }
  const std::int32_t exponent = power->exponent;
  auto typed = schema::type_integer_power(NumericType{value.value_type, std::nullopt}, exponent);
  if (!typed) return std::unexpected(typing_failure(typed.error()));
  const std::uint64_t count = ZT_TRY(result_component_count(typed->value_type));
  const bool complex_result = typed->value_type.scalar_domain == core::ScalarDomain::Complex;
  return build_result(std::move(typed->value_type), count, [&](std::uint64_t i) {
    const ComponentPair x = view.broadcast(i);
    if (complex_result) return complex_integer_power(x, exponent);
    return ComponentPair{real_integer_power(x.first, exponent), 0.0};
  });
}

ComponentPair divide_complex(double a, double b, double c, double d) {
  double h = std::hypot(c, d);
  if (std::isinf(h)) {
    a *= 0.5;
    b *= 0.5;
    c *= 0.5;
    d *= 0.5;
  } else if (h != 0.0 && h < DBL_MIN) {
    constexpr double kTwoToThe512 = 1.3407807929942597e154;
    a *= kTwoToThe512;
    b *= kTwoToThe512;
    c *= kTwoToThe512;
    d *= kTwoToThe512;
  }
  h = std::hypot(c, d);
  const double r = c / h / h;
  const double s = -d / h / h;
  return {a * r - b * s, r * b + s * a};
}

core::Expected<ValueLiteral> real_value_literal(double value, const core::DimExponents& dimension) {
  if (!std::isfinite(value)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0505", "reference expression produced a nonfinite value"));
  }
  auto literal = core::value_literal_from_real(core::plain_real_type(dimension), value);
  if (!literal) return std::unexpected(exact_operation_error(literal.error()));
  return std::move(*literal);
}

core::Expected<std::vector<double>> equation_side_residuals(std::vector<ValueLiteral> values) {
  if (values.size() % 2 != 0) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0301", "numerical equation evaluation returned an incomplete side pair"));
  }
  std::vector<double> residuals;
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const ValueLiteral difference =
        ZT_TRY(numeric_binary(NumericBinaryOp::Sub, values[i], values[i + 1]));
    const std::uint64_t count = core::value_type_component_count(difference.value_type);
    const bool complex = difference.value_type.scalar_domain == core::ScalarDomain::Complex;
    std::uint64_t coordinates = 0;
    if (__builtin_mul_overflow(count, complex ? 2u : 1u, &coordinates)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0001", "residual coordinate count overflows"));
    }
    std::uint64_t total = 0;
    if (__builtin_add_overflow(residuals.size(), coordinates, &total) ||
        total > kExpressionWorkBudget) {
      return std::unexpected(expression_budget_error());
    }
    if (total > residuals.capacity()) {
      // Grow geometrically so that many small sides stay linear in total.
      const std::uint64_t doubled = std::min<std::uint64_t>(
          std::max<std::uint64_t>(2 * residuals.capacity(), total), kExpressionWorkBudget);
      ZT_TRY_VOID(core::try_reserve(residuals, doubled, "residual coordinates"));
    }
    const NumericView view = ZT_TRY(numeric_view(difference));
    for (const ComponentPair component : view.components) {
      residuals.push_back(component.first);
      if (complex) residuals.push_back(component.second);
    }
  }
  return residuals;
}

core::Expected<std::vector<double>> real_scalar_values(std::vector<ValueLiteral> values) {
  std::vector<double> reals;
  ZT_TRY_VOID(core::try_reserve(reals, values.size(), "real scalar values"));
  for (const ValueLiteral& value : values) {
    auto rate_value = ZT_TRY(accepted_rate_value(value));
    reals.push_back(rate_value.first);
  }
  return reals;
}

}  // namespace zentar::sem
