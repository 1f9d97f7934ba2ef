#pragma once
// Authored modules: the checks every authoring operation shares (name paths,
// the module text limit, the copy a builder edits, the lookup of one public
// Component) and the `_AstModule` class that parses, prints, checks and
// compares whole modules. Authoring failures raise `ModuleError` with the
// exact text of the failed check.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/module_state.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// A `ModuleError` carrying the display text of a diagnostic.
PyError module_error_from_display(const core::Diagnostic& diagnostic);

// A dotted name from Python text; a bad segment is a `ModuleError`.
PyResult<lang::NamePath> name_path_for_authoring(std::string_view text);

// Documentation plus canonical notation texts within the module-text limit.
PyResult<void> check_module_byte_limit(const lang::AstDocument& document);

// A private deep copy of an open module's document for a builder to extend.
PyResult<lang::AstDocument> copy_module_for_edit(const lang::AstModuleState& module);

// The one public Component of that name.
PyResult<const lang::AstComponentDefinition*> find_public_component(
    const lang::AstDocument& document, std::string_view name);

// Member by member: documents, both side tables and the origin.
bool same_module_graph(const lang::AstModuleState& a, const lang::AstModuleState& b);

// The `_AstModule` class and a new instance holding `module`.
PyClass& ast_module_class();
PyResult<Ref> wrap_ast_module(lang::AstModuleState module);
// The module of an `_AstModule`, or null for any other object.
const lang::AstModuleState* ast_module_of(PyObject* object);

}  // namespace zentar::python
