#pragma once
// Authored declarations and definitions: `_AstType` (a type node with its
// optional value type), `_AstDeclaration` (one signature entry or body
// declaration, made by its static methods) and `_AstDefinition` (a Component
// or Model assembled from declarations).

#include <optional>
#include <string_view>
#include <variant>

#include "core/value_type.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/type.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// At most this many items in one list argument of a declaration.
inline constexpr std::size_t kMaxDeclarationItems = 256;
// At most this many declarations in one definition.
inline constexpr std::size_t kMaxDefinitionDeclarations = 256;

using AuthoredDeclaration = std::variant<lang::AstSignatureEntry, lang::AstDeclaration>;

struct AuthoredDefinition {
  bool model = false;
  std::variant<lang::AstComponentDefinition, lang::AstModelDefinition> definition;
};

PyClass& ast_type_class();
PyClass& ast_declaration_class();
PyClass& ast_definition_class();

// A new `_AstType` holding the type.
PyResult<Ref> wrap_ast_type(lang::AstType type);

// An `_AstType` argument; None is admitted only by the optional form.
PyResult<const lang::AstType*> type_argument(PyObject* value, std::string_view parameter);
PyResult<const lang::AstType*> optional_type_argument(PyObject* value, std::string_view parameter);

// The definition of an `_AstDefinition` (subclasses admitted), or null.
const AuthoredDefinition* authored_definition_of(PyObject* object);

}  // namespace zentar::python
