#include "python/kit/catalogue.hpp"

namespace zentar::python {

namespace {

// An enumeration class is generated from its catalogue entry alone: the
// class, its members in ordinal order and their representation, integer
// value, equality and hash.
struct NamedEnumeration {
  std::string_view name;
  PyClass cls;
};

#include <python_catalogue/names.inc>

}  // namespace

std::span<const RegisteredName> registration_order() {
  return kOrder;
}

PyClass* find_enumeration(std::string_view name) {
  for (NamedEnumeration& entry : kEnumerations) {
    if (entry.name == name) return &entry.cls;
  }
  return nullptr;
}

}  // namespace zentar::python
