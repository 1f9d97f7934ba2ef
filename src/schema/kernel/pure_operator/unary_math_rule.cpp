#include "schema/kernel/pure_operator/unary_math_rule.hpp"

#include <optional>
#include <utility>

#include "core/expected.hpp"

namespace zentar::schema {

namespace {

using core::ScalarDomain;

std::unexpected<UnaryMathTypeError> refuse(UnaryMathTypeError error) {
  return std::unexpected(error);
}

// The result dimension, or the error naming why there is none.
std::expected<core::DimExponents, UnaryMathTypeError> result_dimension(
    UnaryMathFunction function, const core::DimExponents& operand) {
  using enum UnaryMathFunction;
  switch (function) {
    case Sin:
    case Cos:
    case Exp:
    case Log:
      if (!operand.is_dimensionless())
        return refuse(UnaryMathTypeError::MathRequiresDimensionlessScalar);
      return core::DimExponents::dimensionless();
    case Sqrt:
    case Abs2: {
      const auto power = function == Sqrt ? core::dim_exponents_power(operand, 1, 2)
                                          : core::dim_exponents_power(operand, 2, 1);
      if (!power) return refuse(UnaryMathTypeError::DimensionOverflow);
      return *power;
    }
    case Conj:
    case Real:
    case Imag:
    case Abs:
      return operand;
    case Arg:
      return core::DimExponents::dimensionless();
  }
  return refuse(UnaryMathTypeError::ScalarDomainMismatch);
}

bool gives_real(UnaryMathFunction function) {
  using enum UnaryMathFunction;
  return function == Real || function == Imag || function == Abs || function == Abs2 ||
         function == Arg;
}

UnaryMathTypeError from_value_type_error(core::ValueTypeError error) {
  switch (error) {
    case core::ValueTypeError::ArrayExtent:
    case core::ValueTypeError::ComponentCountOverflow:
      return UnaryMathTypeError::SpatialExtentInvalid;
    case core::ValueTypeError::DimensionOverflow:
      return UnaryMathTypeError::DimensionOverflow;
    default:
      return UnaryMathTypeError::IncompatibleFrame;
  }
}

}  // namespace

std::expected<core::ValueType, UnaryMathTypeError> unary_math_value_type(
    UnaryMathFunction function, const core::ValueType& operand) {
  if (operand.scalar_domain != ScalarDomain::Real &&
      operand.scalar_domain != ScalarDomain::Complex) {
    return refuse(UnaryMathTypeError::ScalarDomainMismatch);
  }
  if (!operand.is_scalar() || operand.frame != core::ValueFrame::Invariant) {
    return refuse(UnaryMathTypeError::PowerRequiresScalar);
  }
  const core::DimExponents dimension = ZT_TRY(result_dimension(function, operand.dimension));
  const ScalarDomain domain = gives_real(function) ? ScalarDomain::Real : operand.scalar_domain;
  auto result = core::new_value_type(domain, dimension, {}, false);
  if (!result) return refuse(from_value_type_error(result.error()));
  return std::move(result).value();
}

}  // namespace zentar::schema
