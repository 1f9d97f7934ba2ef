#pragma once
// Typing rules of the arithmetic and numeric-conversion nodes. Each rule is a
// pure function of its operands' types (taken by value, in operand order) and
// the node's own data; its checks run in a fixed order and the first failing
// one decides the error. Physical dimensions are exact: a product adds
// exponents, a quotient subtracts them, a power multiplies them, and leaving
// the 32-bit exponent range is DimensionOverflow naming the operation.
// Integers never mix with reals: models convert with ToReal and ToInteger.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// Add: an Integer, Real or Complex sum, no Index operand. A Counts value on
// the left takes an offset by coordinates over its own atomic space (or, over
// a product space, by anything but atomic coordinates) and keeps its type.
template <class D>
TypingResult<D> type_addition(ExpressionType<D> left, ExpressionType<D> right);

// Mul: at least one scalar operand (a finite operand is scaled instead);
// Integer products only of one identical type.
template <class D>
TypingResult<D> type_multiplication(ExpressionType<D> left, ExpressionType<D> right);

// Div: a Real or Complex numerator over a scalar denominator.
template <class D>
TypingResult<D> type_division(ExpressionType<D> numerator, ExpressionType<D> denominator);

// Quotient and Remainder: two plain integer scalars.
template <class D>
TypingResult<D> type_quotient_remainder(ExpressionType<D> left, ExpressionType<D> right);

// PowI: a Real or Complex scalar base; every exponent times `exponent`.
template <class D>
TypingResult<D> type_integer_power(ExpressionType<D> base, std::int32_t exponent);

template <class D>
TypingResult<D> type_unary_math(UnaryMathFunction function, ExpressionType<D> operand);

// Ordinal of an Index value; ToReal of a plain integer scalar; ToInteger of
// a dimensionless Real without extents. Each gives a dimensionless scalar
// with the operand's support.
template <class D>
TypingResult<D> type_ordinal(ExpressionType<D> operand);
template <class D>
TypingResult<D> type_to_real(ExpressionType<D> operand);
template <class D>
TypingResult<D> type_to_integer(ExpressionType<D> operand);

// Non-Index, Integer, no extents, Invariant, dimensionless; else
// ScalarDomainMismatch.
template <class D>
std::expected<void, KernelTypingError<D>> require_integer_scalar(const ExpressionType<D>& operand);

// The value type of a finite value (Coordinates or LinearMap) scaled by, or
// divided by, an invariant scalar; the caller attaches the support.
template <class D>
std::expected<core::ValueType, KernelTypingError<D>> type_finite_scaling(
    const core::ValueType& finite, const core::ValueType& scalar, bool division);

// A result type built by the validating value-type constructor, carrying
// `support` on success.
template <class D>
TypingResult<D> derive_value_type(core::ScalarDomain domain, const core::DimExponents& dimension,
                                  std::vector<std::uint32_t> extents, bool spatial,
                                  std::optional<ExpressionSupport<D>> support);

}  // namespace zentar::schema
