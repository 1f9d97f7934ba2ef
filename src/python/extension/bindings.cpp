#include "python/extension/bindings.hpp"

#include "python/authoring/ast_declarations.hpp"
#include "python/authoring/ast_expression.hpp"
#include "python/authoring/ast_formulation.hpp"
#include "python/authoring/ast_module.hpp"
#include "python/authoring/expression.hpp"
#include "python/authoring/model_declarations.hpp"
#include "python/authoring/module_assembly.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/authoring/type_source_text.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/array.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

struct NamedClass {
  std::string_view name;
  PyClass& (*cls)();
};

// A subsystem's lookup of its module functions by name.
struct NamedFunction {
  std::string_view name;
  PyMethodDef* (*lookup)(std::string_view);
};

#include <python_catalogue/implementations.inc>

}  // namespace

PyClass* find_class(std::string_view name) {
  for (const NamedClass& entry : kClasses) {
    if (entry.name == name) return &entry.cls();
  }
  return find_enumeration(name);
}

PyMethodDef* find_function(std::string_view name) {
  for (const NamedFunction& entry : kFunctions) {
    if (entry.name == name) return entry.lookup(name);
  }
  return nullptr;
}

}  // namespace zentar::python
