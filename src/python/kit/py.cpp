#include "python/kit/py.hpp"

namespace zentar::python {

PyObject* get_raised_exception() {
#if PY_VERSION_HEX >= 0x030C0000
  return PyErr_GetRaisedException();
#else
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) return nullptr;
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value;
#endif
}

void set_raised_exception(PyObject* exception) {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exception);
#else
  if (exception == nullptr) {
    PyErr_Clear();
    return;
  }
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception));
  Py_INCREF(type);
  PyErr_Restore(type, exception, PyException_GetTraceback(exception));
#endif
}

PyError PyError::fetch() {
  PyObject* exception = get_raised_exception();
  if (exception == nullptr) {
    // A caller claimed an error without setting one: report that instead of
    // returning a failure with nothing inside.
    return PyError(PyExc_SystemError, "native call failed without setting an exception");
  }
  return from_object(Ref::steal(exception));
}

void PyError::restore() && {
  if (object_) {
    set_raised_exception(object_.release());
    return;
  }
  PyObject* text = PyUnicode_FromStringAndSize(text_.data(), static_cast<Py_ssize_t>(text_.size()));
  if (text == nullptr) return;
  PyErr_SetObject(type_.get(), text);
  Py_DECREF(text);
}

Ref PyError::materialize() && {
  if (object_) return std::move(object_);
  std::move(*this).restore();
  return Ref::steal(get_raised_exception());
}

void add_note(PyObject* exception, std::string_view note) {
  PyObject* saved = get_raised_exception();
  PyObject* text = PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size()));
  if (text != nullptr) {
    PyObject* result = PyObject_CallMethod(exception, "add_note", "O", text);
    Py_XDECREF(result);
    Py_DECREF(text);
  }
  PyErr_Clear();
  if (saved != nullptr) set_raised_exception(saved);
}

}  // namespace zentar::python
