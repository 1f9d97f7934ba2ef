#pragma once
// Exact compile-time arithmetic on complete typed values: two static values
// combined component by component into a value of a type the caller has
// already worked out, and the check that a produced type stays within what
// source text can write.

#include <cstdint>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/expression.hpp"

namespace zentar::compiler {

// Faults are ZT0603 diagnostics without details.
using StaticValueResult = core::Expected<core::ValueLiteral>;

// `(a + bi) / (c + di)` by the scaled method, which never forms c² + d² and
// so does not overflow for large divisors. Only an exact zero divisor fails;
// a NaN part does not count as zero.
core::Expected<core::ComponentPair> complex_divide(double a, double b, double c, double d);

// Combines `left` and `right` under `op` into a value of `result_type`. A
// scalar operand (no extents) is broadcast over every component. Integer
// results allow only +, - and *; Pow ignores `right` and needs
// `exponent_is_static`, raising to `exponent`.
StaticValueResult checked_value_arithmetic(lang::AstBinaryOperator op,
                                           const core::ValueLiteral& left,
                                           const core::ValueLiteral& right,
                                           core::ValueType result_type, bool exponent_is_static,
                                           std::int32_t exponent);

// Absent when `type` is within the source type limits, else why it is not.
std::optional<std::string> check_value_type_limits(const core::ValueType& type);

}  // namespace zentar::compiler
