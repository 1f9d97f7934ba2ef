#pragma once
// The implementations behind the catalogue's names: the class or module
// function each implemented name stands for. The tables are generated from
// the catalogue (src/python/catalogue.json) at build time.

#include <string_view>

#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// The implemented class of that name (enumerations included), or null.
PyClass* find_class(std::string_view name);

// The method definition of the implemented module function, or null.
PyMethodDef* find_function(std::string_view name);

}  // namespace zentar::python
