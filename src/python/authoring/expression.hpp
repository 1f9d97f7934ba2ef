#pragma once
// Symbolic expressions authored with Python operators: the `Expression`
// class over one native expression, the conversion of every operand, and
// the operator slots that `Field`, `Parameter`, `Observable` and `Expression`
// share. Nothing is evaluated and no host value is coerced: a symbolic value
// has no truth value, comparison operators build nothing, and a tree that
// outgrows the shared limits becomes a deferred failure reported when a
// module is assembled.

#include <optional>
#include <string_view>
#include <vector>

#include "lang/ast/native_document.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

PyClass& expression_class();

// A new `Expression` holding the expression.
PyResult<Ref> new_py_expression(lang::NativeExpression expression);
// The expression of an `Expression`, or null for any other object.
const lang::NativeExpression* expression_of(PyObject* object);

// One operand: an EnumValue, an Expression, a Field, Parameter or
// Observable (as a reference), a complex, a bool, an int, or a real number
// through the float protocol.
PyResult<lang::NativeExpression> expression_from_py(PyObject* value);
// One equation: a list or tuple of exactly two operands, left converted first.
PyResult<lang::NativeEquation> equation_from_py(PyObject* value);
// An ordered list or tuple of equations.
PyResult<std::vector<lang::NativeEquation>> equations_from_py(PyObject* value);
// A new list of (left, right) `Expression` tuples.
PyResult<Ref> equations_to_py(const std::vector<lang::NativeEquation>& equations);

// The expression an object of a symbolic class stands for (a Field,
// Parameter or Observable as a reference to itself); none for others.
std::optional<lang::NativeExpression> symbolic_self(PyObject* object);

// Slots shared by the symbolic classes.
PyObject* symbolic_add(PyObject* left, PyObject* right) noexcept;
PyObject* symbolic_subtract(PyObject* left, PyObject* right) noexcept;
PyObject* symbolic_multiply(PyObject* left, PyObject* right) noexcept;
PyObject* symbolic_divide(PyObject* left, PyObject* right) noexcept;
PyObject* symbolic_negative(PyObject* self) noexcept;
// Channel selection by an int or a slice (Field, Parameter, Expression).
PyObject* symbolic_subscript(PyObject* self, PyObject* key) noexcept;
// Every comparison raises: no host predicate is built (Field, Parameter,
// Expression).
PyObject* symbolic_richcompare(PyObject* self, PyObject* other, int op) noexcept;
int symbolic_bool(PyObject* self) noexcept;
// The truth value of an Observable.
int observable_bool(PyObject* self) noexcept;
// A hash from the object's address, never -1.
Py_hash_t address_hash(PyObject* self) noexcept;

// The module functions of the expression algebra, or null for another name.
PyMethodDef* expression_function(std::string_view name);

}  // namespace zentar::python
