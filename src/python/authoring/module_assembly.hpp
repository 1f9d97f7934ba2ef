#pragma once
// Module assembly from authoring declarations: `_module_from_declarations`
// copies each declaration object into a native model document, applies the
// shared size limits of native modules, checks the document and bridges it
// into a module document. The result is a closed `_AstModule`: it remembers
// which authored declaration every node came from, so it cannot be edited.
// Also here: `Notation`, one parsed `@{...}` notation island.

#include <string_view>

#include "lang/ast/notation.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

PyClass& notation_class();
// The notation of a `Notation`, or null for any other object.
const lang::Notation* notation_of(PyObject* object);

// The module function `_module_from_declarations`, or null for another name.
PyMethodDef* module_assembly_function(std::string_view name);

}  // namespace zentar::python
