#pragma once
// The module's vocabulary as data: every name the exec step adds, in its
// fixed order, and the enumeration classes. Both tables are generated from
// the catalogue (src/python/catalogue.json) at build time. A name without an
// implementation is skipped, so `__all__` keeps the relative order as
// families are added.

#include <cstdint>
#include <span>
#include <string_view>

#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

enum class NameKind : std::uint8_t { Class, Function, Exception };

struct RegisteredName {
  std::string_view name;
  NameKind kind;
};

// Every name after `__version__` and the seven exception classes.
std::span<const RegisteredName> registration_order();

// The enumeration class of that name (one of the twenty), or null.
PyClass* find_enumeration(std::string_view name);

}  // namespace zentar::python
