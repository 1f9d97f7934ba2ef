#pragma once
// Numeric evaluation of one unary mathematical function on one scalar
// literal. Compile-time evaluation and the reference interpreter both call
// it, so both see the same values bit for bit.

#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// The literal of the type the typing rule assigns, or: ZT0401 with the
// typing error's text when the rule refuses the operand type; ZT0505 for a
// zero operand of log or arg, a real root or logarithm of a negative number,
// or a non-finite result. The operand is read only.
core::Expected<core::ValueLiteral> evaluate_unary_math(UnaryMathFunction function,
                                                       const core::ValueLiteral& operand);

}  // namespace zentar::schema
