#pragma once
// The value-type half of the typing rule of unary mathematics: which operand
// types a function admits and the type of its result. Supports are the
// expression typing's business; evaluation needs only this part, and both
// report a refusal with the same text.

#include <expected>

#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// The refusals the rule can give, named as the expression typing names them;
// the typing turns them into its own errors and texts.
enum class UnaryMathTypeError : std::uint8_t {
  ScalarDomainMismatch,
  PowerRequiresScalar,
  MathRequiresDimensionlessScalar,
  DimensionOverflow,  // of the operation "unary mathematics"
  IncompatibleFrame,
  SpatialExtentInvalid,
};

// Checks, in order: a Real or Complex operand; no extents and the invariant
// frame; the dimension rule of the function. A code outside the eleven
// functions admits no operand (ScalarDomainMismatch). The result is an invariant
// scalar of meaning Ordinary: Real for real, imag, abs, abs2 and arg, else
// the operand's domain.
std::expected<core::ValueType, UnaryMathTypeError> unary_math_value_type(
    UnaryMathFunction function, const core::ValueType& operand);

}  // namespace zentar::schema
