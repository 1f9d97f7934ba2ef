#pragma once
// The base of the binding kit: the interpreter header, an owning reference,
// Python errors as values, and the two raised-exception calls that newer
// interpreters have and 3.11 lacks.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace zentar::python {

// One strong reference, released on destruction. Never holds a borrowed
// pointer: `borrow` takes a new reference, `steal` adopts one.
class Ref {
 public:
  Ref() = default;
  static Ref steal(PyObject* object) { return Ref(object); }
  static Ref borrow(PyObject* object) {
    Py_XINCREF(object);
    return Ref(object);
  }
  Ref(const Ref& other) : object_(other.object_) { Py_XINCREF(object_); }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const { return object_; }
  PyObject* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

// A Python exception that has not been raised yet: either a made exception
// object, or a type and a text from which it is made only when raised.
class PyError {
 public:
  PyError(PyObject* type, std::string text) : type_(Ref::borrow(type)), text_(std::move(text)) {}
  static PyError from_object(Ref exception) {
    PyError error;
    error.object_ = std::move(exception);
    return error;
  }

  // Takes the current exception of the thread (one must be set).
  static PyError fetch();

  // Makes this the current exception of the thread.
  void restore() &&;

  // The exception object, created from the lazy form when needed; on a
  // failure to create it, the creation error.
  Ref materialize() &&;

 private:
  PyError() = default;
  Ref type_;
  std::string text_;
  Ref object_;
};

template <class T>
using PyResult = std::expected<T, PyError>;

inline std::unexpected<PyError> py_fail(PyObject* type, std::string text) {
  return std::unexpected(PyError(type, std::move(text)));
}
inline std::unexpected<PyError> py_fetch() {
  return std::unexpected(PyError::fetch());
}

// PyErr_GetRaisedException / PyErr_SetRaisedException over the 3.11 API:
// the normalized current exception (traceback attached) or null, and back.
PyObject* get_raised_exception();
void set_raised_exception(PyObject* exception);

// Attaches a PEP 678 note to an exception object; a failure to attach it is
// swallowed, the original exception stays the one that matters.
void add_note(PyObject* exception, std::string_view note);

// A new str from UTF-8 bytes.
inline PyResult<Ref> make_str(std::string_view text) {
  PyObject* s = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (s == nullptr) return py_fetch();
  return Ref::steal(s);
}

}  // namespace zentar::python
