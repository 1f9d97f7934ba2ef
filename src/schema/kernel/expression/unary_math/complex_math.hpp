#pragma once
// Principal complex logarithm and square root on (real, imaginary) pairs of
// binary64, written to stay finite where the textbook formulas overflow or
// underflow in an intermediate, and the ZT0505 refusal of numeric
// evaluation.

#include <string_view>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"

namespace zentar::schema {

// Real part log|z| (without overflow of |z|), imaginary part atan2(y, x).
core::ComponentPair complex_log(double x, double y);

// The principal root; the branch cut is the negative real axis, and the
// sign of a zero imaginary part picks the side (-4 - 0i gives 0 - 2i).
core::ComponentPair complex_sqrt(double x, double y);

// A ZT0505 error with `message` and no details.
core::Diagnostic evaluation_diagnostic(std::string_view message);

}  // namespace zentar::schema
