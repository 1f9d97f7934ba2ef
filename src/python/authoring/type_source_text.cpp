#include "python/authoring/type_source_text.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/component_items.hpp"
#include "lang/formatter/format.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_declarations.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/entry.hpp"

namespace zentar::python {

// ---- the scope ---------------------------------------------------------------

void NominalTypeScope::add_space(const core::Ulid& identity, const core::FiniteBasis& basis,
                                 lang::NamePath name) {
  bases_.emplace_back(basis, name);
  add(lang::NominalKind::FiniteSpace, identity, std::move(name));
}

void NominalTypeScope::add(lang::NominalKind kind, const core::Ulid& identity,
                           lang::NamePath name) {
  entries_.push_back({kind, identity, std::move(name)});
}

std::optional<lang::NamePath> NominalTypeScope::nominal_name(const core::Ulid& identity,
                                                             lang::NominalKind kind) const {
  for (const Entry& entry : entries_) {
    if (entry.kind == kind && entry.identity == identity) return entry.name;
  }
  return std::nullopt;
}

std::optional<lang::NamePath> NominalTypeScope::finite_product_name(
    const core::FiniteBasis& basis) const {
  for (const auto& [candidate, name] : bases_) {
    if (candidate == basis) return name;
  }
  return std::nullopt;
}

lang::AstResult<lang::AstType> scope_free_source_type(const core::ValueType& type) {
  const lang::EmptyDeclarationScope empty;
  return lang::value_type_to_ast_type_in_scope(type, empty, empty);
}

namespace {

std::unexpected<PyError> value_error(lang::AstConstructionError error) {
  return py_fail(PyExc_ValueError, std::move(error.message));
}

// ---- ValueType.to_znt ------------------------------------------------------------

PyResult<Ref> type_source(const core::ValueType& type) {
  lang::AstResult<lang::AstType> source = scope_free_source_type(type);
  if (!source) return value_error(std::move(source.error()));
  core::Expected<std::string> text = lang::ast_type_source_text(*source);
  if (!text) return py_fail(PyExc_ValueError, text.error().message);
  return make_str(*text);
}

// ---- _nominal_type ------------------------------------------------------------------

// One (declaration, name) pair, copied out of its objects.
struct NamedDeclaration {
  core::Ulid identity;
  core::FiniteBasis basis;  // finite spaces only
  std::string name;
};

// A sequence of 2-tuples whose first item `read` accepts and whose second is
// a str; the first failing item ends the conversion.
template <class Read>
PyResult<std::vector<NamedDeclaration>> named_declarations(PyObject* value,
                                                           std::string_view parameter,
                                                           Read&& read) {
  ZT_TRY_PY(items, sequence_items(value, parameter, kAnyItems));
  std::vector<NamedDeclaration> out;
  out.reserve(items.size());
  for (const Ref& item : items) {
    ZT_TRY_PY(pair, tuple_item(item.get(), 2, parameter));
    ZT_TRY_PY(declaration, read(PyTuple_GET_ITEM(pair, 0), parameter));
    ZT_TRY_PY(name, text_argument(PyTuple_GET_ITEM(pair, 1), parameter));
    declaration.name = std::string(name);
    out.push_back(std::move(declaration));
  }
  return out;
}

PyResult<NamedDeclaration> read_space(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(space, finite_space_argument(value, parameter));
  return NamedDeclaration{(*space)->declaration.identity, finite_space_object_basis(**space), {}};
}

PyResult<NamedDeclaration> read_set(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(set, index_set_argument(value, parameter));
  return NamedDeclaration{set->identity, {}, {}};
}

PyResult<NamedDeclaration> read_enum(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(declaration, class_argument<EnumObject>(enum_class(), value, parameter));
  return NamedDeclaration{declaration->definition.id.ulid, {}, {}};
}

// A dotted name; a bad segment is the identifier ValueError naming it.
PyResult<lang::NamePath> scope_name(std::string_view text) {
  lang::AstResult<lang::NamePath> path = lang::parse_name_path(text);
  if (!path) return value_error(std::move(path.error()));
  path->range = lang::TextRange{0, 0};
  return std::move(*path);
}

const Method<4> kNominalType{"", "_nominal_type", {"value_type", "spaces", "sets", "enums"}};

PyResult<Ref> nominal_type(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(type, value_type_argument(s[0], "value_type"));
  ZT_TRY_PY(spaces, named_declarations(s[1], "spaces", read_space));
  ZT_TRY_PY(sets, named_declarations(s[2], "sets", read_set));
  ZT_TRY_PY(enums, named_declarations(s[3], "enums", read_enum));
  NominalTypeScope scope;
  for (const NamedDeclaration& space : spaces) {
    ZT_TRY_PY(name, scope_name(space.name));
    scope.add_space(space.identity, space.basis, std::move(name));
  }
  const std::pair<lang::NominalKind, const std::vector<NamedDeclaration>*> groups[] = {
      {lang::NominalKind::IndexSet, &sets}, {lang::NominalKind::Enum, &enums}};
  for (const auto& [kind, group] : groups) {
    for (const NamedDeclaration& declaration : *group) {
      ZT_TRY_PY(name, scope_name(declaration.name));
      scope.add(kind, declaration.identity, std::move(name));
    }
  }
  lang::AstResult<lang::AstType> checked =
      lang::value_type_to_ast_type_in_scope(*type, scope, scope);
  if (!checked) return value_error(std::move(checked.error()));
  // The result is the checked syntax-tree type alone, as the type factory
  // makes it; which value type it was written from is not part of it.
  checked->value_type.reset();
  return wrap_ast_type(std::move(*checked));
}

PyObject* nominal_type_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) noexcept {
  return call_method(kNominalType, args, nargs, kwnames, nominal_type,
                     [](PyResult<Ref> made) { return made; });
}

#include <python_catalogue/functions/type_source.inc>

}  // namespace

PyObject* value_type_to_znt(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() { return type_source(unbox<core::ValueType>(self)); });
}

PyMethodDef* type_source_function(std::string_view name) {
  for (PyMethodDef& def : type_source_functions) {
    if (name == def.ml_name) return &def;
  }
  return nullptr;
}

}  // namespace zentar::python
