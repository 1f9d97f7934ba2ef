// The `_zentar` extension module: multi-phase initialization with one exec
// step. Nothing runs at import beyond filling the module object.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

namespace {

// The one release identity of the program.
constexpr std::string_view kReleaseIdentity = "0.1.3";

// A release identity maps to a Python version text when it has exactly three
// dot-separated components of ASCII digits without leading zeros.
bool release_identity_is_admitted(std::string_view text) {
  int components = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || (part.size() > 1 && part.front() == '0')) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    ++components;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return components == 3;
}

// Appends `name` to the module's __all__ (creating it on first use), then
// sets the attribute. Steals no reference.
int add_name(PyObject* module, const char* name, PyObject* object) {
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (all == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    all = PyList_New(0);
    if (all == nullptr) return -1;
    if (PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_DECREF(all);
      return -1;
    }
  }
  if (!PyList_Check(all)) {
    Py_DECREF(all);
    PyErr_SetString(PyExc_TypeError, "module __all__ is not a list");
    return -1;
  }
  PyObject* text = PyUnicode_FromString(name);
  const int appended = text == nullptr ? -1 : PyList_Append(all, text);
  Py_XDECREF(text);
  Py_DECREF(all);
  if (appended < 0) return -1;
  return PyObject_SetAttrString(module, name, object);
}

int module_exec(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "module_exec requires a module object");
    return -1;
  }
  if (!release_identity_is_admitted(kReleaseIdentity)) {
    PyErr_Format(PyExc_RuntimeError, "release identity %s has no admitted Python mapping",
                 kReleaseIdentity.data());
    return -1;
  }
  PyObject* version = PyUnicode_FromStringAndSize(kReleaseIdentity.data(),
                                                  static_cast<Py_ssize_t>(kReleaseIdentity.size()));
  if (version == nullptr) return -1;
  const int rc = add_name(module, "__version__", version);
  Py_DECREF(version);
  return rc;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_zentar", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__zentar() {
  return PyModuleDef_Init(&module_def);
}
