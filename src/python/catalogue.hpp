#pragma once
// The module's vocabulary as data: every name the exec step adds, in its
// fixed order, and the classes and functions that exist so far. A name
// without an implementation is skipped, so `__all__` keeps the relative
// order as families are added.

#include <cstdint>
#include <span>
#include <string_view>

#include "python/py.hpp"
#include "python/type_object.hpp"

namespace zentar::python {

enum class NameKind : std::uint8_t { Class, Function, Exception };

struct RegisteredName {
  std::string_view name;
  NameKind kind;
};

// Every name after `__version__` and the seven exception classes.
std::span<const RegisteredName> registration_order();

// The implemented class of that name, or null.
PyClass* find_class(std::string_view name);

// The method definition of the implemented module function, or null.
PyMethodDef* find_function(std::string_view name);

// The enumeration class of that name (one of the twenty), or null.
PyClass* find_enumeration(std::string_view name);

}  // namespace zentar::python
