#pragma once
// Typed values written as source expressions: nested arrays of numbers,
// quantities in SI base units, complex numbers as math.complex calls and
// tensors in a frame as tensor_value calls.
//
// A negative number is always a `Unary` `Neg` around the unsigned numeral
// (or quantity), never a literal with its sign flag set: that is the tree the
// parser builds for "-2.5", so a value printed and parsed back compares equal
// to the tree built from the value.

#include <cstdint>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

// tensor_value(frame = F, components = C), every node and argument at `range`.
// A one-segment frame is written as a `Name`, a longer one as a `Path`.
AstExpression tensor_value_call(NamePath frame, AstExpression components, TextRange range);

// One real number of a value of `type`: a `Number` of the shortest decimal
// that reads back as `value` when the type is dimensionless, else a
// `Quantity` in the unit of the type's dimension. Fails only for a value
// that is not finite.
AstResult<AstExpression> real_component_expression(const core::ValueType& type, double value,
                                                   TextRange range);

// The expression of a numeric literal from `level` down, consuming
// components at `counter` in row-major order. A frame wraps the tensor part
// of each array element in tensor_value. Every node carries `range`.
//
// Fails only on literals that the core constructors never make: a payload
// without a numeric component for some position of the shape, a non-finite
// component, or more extents than an expression tree has levels.
AstResult<AstExpression> literal_expression_from_value(const core::ValueLiteral& value,
                                                       std::uint64_t level, std::uint64_t& counter,
                                                       TextRange range,
                                                       const NamePath* frame = nullptr);

}  // namespace zentar::lang
