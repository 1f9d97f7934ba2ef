#pragma once
// What the model declaration families share: result and argument helpers,
// the enumeration members their arguments and getters use, the plain scalar
// value type a declaration defaults to, and the class accessor each family
// defines. Private to the authoring unit.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/value_type.hpp"
#include "lang/ast/native_document.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python::model_support {

namespace native = lang::native;

inline std::unexpected<PyError> fail_with(PyError error) {
  return std::unexpected(std::move(error));
}

inline PyResult<Ref> steal_result(PyObject* object) {
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

template <class Get>
PyObject* getter(PyObject* self, Get&& get) noexcept {
  return enter_object([&]() -> PyResult<Ref> { return get(self); });
}

// A conversion failure of one named argument carries the note naming it.
template <class T>
PyResult<T> noted(PyResult<T> converted, std::string_view parameter) {
  return convert_parameter(std::move(converted), parameter);
}

inline PyResult<std::string> owned_text(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(text, text_argument(value, parameter));
  return std::string(text);
}

inline bool absent(PyObject* value) {
  return value == nullptr || value == Py_None;
}

// The single positional parameter of the named declarations.
inline constexpr std::string_view kNamePositional[] = {"name"};

// ---- enumeration members --------------------------------------------------------

template <class E>
PyResult<E> member_argument(PyObject* value, std::string_view enumeration,
                            std::string_view parameter) {
  PyClass* cls = find_enumeration(enumeration);
  if (value == nullptr || cls == nullptr || enumeration_of(Py_TYPE(value)) != cls) {
    return fail_with(with_parameter_note(
        PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be a " +
                                     std::string(enumeration) + " member, not " +
                                     (value != nullptr ? Py_TYPE(value)->tp_name : "nothing")),
        parameter));
  }
  return static_cast<E>(unbox<std::uint8_t>(value));
}

inline PyResult<Ref> member_object(std::string_view enumeration, std::uint8_t ordinal) {
  PyClass* cls = find_enumeration(enumeration);
  if (cls == nullptr) return py_fail(PyExc_SystemError, "unregistered enumeration class");
  return cls->member(ordinal);
}

// ---- value types ----------------------------------------------------------------

inline core::ValueType plain_scalar_type(core::ScalarDomain domain) {
  core::ValueType type;
  type.scalar_domain = domain;
  type.dimension = core::DimExponents::dimensionless();
  type.frame = core::ValueFrame::Invariant;
  type.array_rank = 0;
  type.meaning = core::meaning::Ordinary{};
  return type;
}

inline PyResult<core::ValueType> optional_value_type(PyObject* value, std::string_view parameter,
                                                     core::ValueType fallback) {
  if (absent(value)) return fallback;
  ZT_TRY_PY(type, value_type_argument(value, parameter));
  return *type;
}

inline PyResult<Ref> value_type_object(const core::ValueType& type) {
  return new_py_value_type(type);
}

}  // namespace zentar::python::model_support

// The class accessor of a declaration class, made on first use.
#define ZT_DECLARATION_CLASS(fn, T, description, slots)       \
  PyClass& fn() {                                             \
    static PyClass cls(description, sizeof(Boxed<T>), slots); \
    return cls;                                               \
  }
