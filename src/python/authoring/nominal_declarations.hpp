#pragma once
// The nominal vocabulary authored from Python: `Enum`, `EnumValue`,
// `FiniteSpace` and `IndexSet`. Each declaration gets a fresh ULID when it is
// built, and is then built by the same kernel catalogs as its source form, so
// both roads accept and refuse alike. Identity is nominal: two declarations
// built from the same texts are different declarations.
//
// Also here: the identity hash of identity-keyed classes and the
// authored-name rule.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/native_document.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::python {

// ---- stable hashing ---------------------------------------------------------

// The hash of a 128-bit identity alone, shared by every identity-keyed class.
Py_hash_t identity_hash(const core::Ulid& identity);

// A hash of an address, for classes whose objects are equal only to
// themselves (or to copies sharing one allocation); never -1.
Py_hash_t pointer_hash(const void* address);

// ---- names and rendered refusals ----------------------------------------------

// An authored name: one identifier, else ValueError "NamePath segment `..`
// is not an Zentar identifier".
PyResult<void> check_authored_name(std::string_view text);

// ValueError whose message is the one-line display of the diagnostic.
PyError rendered_diagnostic_error(const core::Diagnostic& diagnostic);

// ---- instances --------------------------------------------------------------

// The native value of an instance of `cls`, or null.
template <class T>
const T* class_instance(PyClass& cls, PyObject* object) {
  auto type = cls.type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (!PyObject_TypeCheck(object, *type)) return nullptr;
  return &unbox<T>(object);
}

template <class T>
PyResult<const T*> class_argument(PyClass& cls, PyObject* value, std::string_view parameter) {
  if (const T* found = class_instance<T>(cls, value)) return found;
  if (PyErr_Occurred()) return py_fetch();
  return std::unexpected(
      with_parameter_note(PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be a " +
                                                       std::string(cls.description().name) +
                                                       ", not " + Py_TYPE(value)->tp_name),
                          parameter));
}

// ---- native values ------------------------------------------------------------

// An enumeration: the kernel definition and the lexical name beside it
// (absent only for one taken from a compiled Model without a name).
struct EnumObject {
  schema::EnumDefinition definition;
  std::optional<std::string> name;
};

// A finite space: its declaration record and, for a product, the two factor
// spaces it was built from (left, right).
struct FiniteSpaceObject {
  lang::native::FiniteSpace declaration;
  std::shared_ptr<const FiniteSpaceObject> left;
  std::shared_ptr<const FiniteSpaceObject> right;
};
using FiniteSpaceHandle = std::shared_ptr<const FiniteSpaceObject>;

bool operator==(const FiniteSpaceObject& a, const FiniteSpaceObject& b);

// ---- classes ------------------------------------------------------------------

PyClass& enum_class();
PyClass& enum_value_class();
PyClass& finite_space_class();
PyClass& index_set_class();

// Objects of these classes, or null for any other object.
const EnumObject* enum_of(PyObject* object);
const core::ValueLiteral* enum_value_of(PyObject* object);
const FiniteSpaceHandle* finite_space_of(PyObject* object);
const lang::native::IndexSet* index_set_of(PyObject* object);

// Arguments of these classes: TypeError naming the parameter otherwise.
PyResult<const FiniteSpaceHandle*> finite_space_argument(PyObject* value,
                                                         std::string_view parameter);
PyResult<const lang::native::IndexSet*> index_set_argument(PyObject* value,
                                                           std::string_view parameter);

// The basis of a space; spaces built here always have one.
core::FiniteBasis finite_space_object_basis(const FiniteSpaceObject& space);

// New Python objects.
PyResult<Ref> new_py_enum(EnumObject value);
// A copy of an enum literal as an `EnumValue`; fits `EnumLiteralWriter`.
PyResult<Ref> new_py_enum_value(const core::ValueLiteral& literal);

// The literal of an `EnumValue` or null; fits `EnumLiteralReader`.
const core::ValueLiteral* enum_literal_reader(PyObject* value);

}  // namespace zentar::python
