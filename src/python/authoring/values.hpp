#pragma once
// Python host values into typed engine values and back. Nothing is coerced:
// a bool is never a number and a number never a bool, a scalar is never
// broadcast over a shape, and a value component or typed input reaches a
// double or a decimal only when it is held there exactly, so an integer past
// 2^53 or a fraction like 1/3 is refused instead of rounded. Expression
// operands other than ints are read through the float protocol.

#include <cstdint>

#include "core/dimension.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/native_document.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// The literal behind an `EnumValue` object, or null when the object is none.
// The enum classes supply it; without them every value is refused as an enum.
using EnumLiteralReader = const core::ValueLiteral* (*)(PyObject* value);
// A new `EnumValue` object holding a copy of the literal.
using EnumLiteralWriter = PyResult<Ref> (*)(const core::ValueLiteral& literal);

// A literal of exactly `type`.
PyResult<core::ValueLiteral> value_literal_from_py(PyObject* value, const core::ValueType& type,
                                                   EnumLiteralReader read_enum = nullptr);

// bool, int, float or complex, nested into one tuple level per shape axis.
PyResult<Ref> value_literal_to_py(const core::ValueLiteral& literal,
                                  EnumLiteralWriter write_enum = nullptr);

// One (real, imaginary) pair read exactly: a complex or a float as it is; an
// int, an object with `__index__`, a Fraction or a Decimal only when a double
// holds it exactly (TypeError otherwise). Never a bool.
PyResult<core::ComponentPair> extract_value_components(PyObject* value);

// An int or a fractions.Fraction as one unreduced exponent.
PyResult<core::DimRatio> dimension_exponent_from_py(PyObject* value);

// Seven fractions.Fraction in the order M, L, T, I, Θ, N, J.
PyResult<Ref> dimension_to_fractions(const core::DimExponents& dimension);

// A number operand of an expression: a complex (a non-finite or over-long
// part is a failure carried by the expression), a bool, an int by its exact
// decimal text, and every other object through the float protocol as the
// shortest round-trip decimal of the double, NumPy scalars, Fractions and
// Decimals included. Objects of the symbolic classes are theirs to convert.
PyResult<lang::NativeExpression> number_operand_from_py(PyObject* value);

// A typed input: nested lists or tuples of numbers and bools, within 64
// levels and 4096 nodes counted by `counter` across one conversion.
PyResult<lang::NativeExpression> typed_input_expression(PyObject* value, std::uint32_t depth,
                                                        std::uint32_t& counter);

}  // namespace zentar::python
