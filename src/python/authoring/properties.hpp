#pragma once
// Property contracts and releases added to authored modules: the static
// `_AstModule` methods `with_contract`, `with_table_release` and
// `with_release`. Each starts from a copy of the given module (or from no
// document) and returns a new module.

#include "python/kit/py.hpp"

namespace zentar::python {

PyObject* module_with_contract(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) noexcept;
PyObject* module_with_table_release(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) noexcept;
PyObject* module_with_release(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) noexcept;

}  // namespace zentar::python
