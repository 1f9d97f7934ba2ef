#pragma once
// Adding one name to the module: the name is appended to `__all__` (created
// on first use), then set as the module attribute.

#include <string_view>

#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

PyResult<void> add_name(PyObject* module, std::string_view name, PyObject* object);

// The class object, made on first use in this process, under its name.
PyResult<void> add_class(PyObject* module, PyClass& cls);

// A built-in function bound to the module, under its `__name__`.
PyResult<void> add_function(PyObject* module, PyMethodDef* def);

}  // namespace zentar::python
