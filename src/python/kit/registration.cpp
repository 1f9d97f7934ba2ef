#include "python/kit/registration.hpp"

#include <string>

namespace zentar::python {

PyResult<void> add_name(PyObject* module, std::string_view name, PyObject* object) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return py_fetch();
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all) return py_fetch();
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) return py_fetch();
  }
  if (!PyList_Check(all.get())) return py_fail(PyExc_TypeError, "module __all__ is not a list");
  auto text = make_str(name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (PyList_Append(all.get(), text->get()) < 0) return py_fetch();
  if (PyObject_SetAttr(module, text->get(), object) < 0) return py_fetch();
  return {};
}

PyResult<void> add_class(PyObject* module, PyClass& cls) {
  auto type = cls.type();
  if (!type) return std::unexpected(std::move(type.error()));
  return add_name(module, cls.description().name, reinterpret_cast<PyObject*>(*type));
}

PyResult<void> add_function(PyObject* module, PyMethodDef* def) {
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return py_fetch();
  Ref function = Ref::steal(PyCMethod_New(def, module, module_name.get(), nullptr));
  if (!function) return py_fetch();
  Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
  if (!name) return py_fetch();
  if (!PyUnicode_Check(name.get())) {
    return py_fail(PyExc_TypeError, "module function __name__ is not a string");
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (text == nullptr) return py_fetch();
  return add_name(module, std::string_view(text, static_cast<std::size_t>(size)), function.get());
}

}  // namespace zentar::python
