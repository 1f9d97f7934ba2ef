#pragma once
// Exact rationals of the pure calculus: 64-bit numerator and denominator with
// 128-bit intermediates. Nothing is approximated: a result that does not fit
// is RationalOverflow.

#include <cstdint>
#include <optional>

#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// n/d reduced, the sign moved to the numerator. d = 0 is InvalidRational; a
// reduced numerator beyond signed 64 bits (INT64_MIN / -1) is RationalOverflow.
PureResult<ExactRational> new_exact_rational(std::int64_t numerator, std::int64_t denominator);

PureResult<ExactRational> exact_rational_add(const ExactRational& a, const ExactRational& b);
PureResult<ExactRational> exact_rational_mul(const ExactRational& a, const ExactRational& b);
// The negation; only -(INT64_MIN/1) does not fit.
PureResult<ExactRational> exact_rational_neg(const ExactRational& a);

// The exact value of a finite double, or nothing when it needs a denominator
// above 2^63 or a numerator beyond signed 64 bits.
std::optional<ExactRational> exact_rational_from_f64(double value);

// Whether a hand-made value is in the form the operations return: denominator
// at least 1 and greatest common divisor 1.
bool exact_rational_is_reduced(const ExactRational& value);

}  // namespace zentar::schema
