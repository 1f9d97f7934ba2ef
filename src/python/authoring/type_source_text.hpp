#pragma once
// Value types written as source types. `ValueType.to_znt` writes a type that
// needs no declaration; the module function `_nominal_type` names the
// enumerations, index sets and finite spaces of a type after declarations
// the caller supplies with their names, matched by identity only.

#include <string_view>
#include <utility>
#include <vector>

#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// Declarations named for one conversion. Both lookups answer with the first
// matching entry in the order the entries were added, so a declaration given
// twice is known by its first name.
class NominalTypeScope final : public lang::NominalDeclarationScope,
                               public lang::FiniteProductScope {
 public:
  // A finite space enters both lists: its identity and its basis.
  void add_space(const core::Ulid& identity, const core::FiniteBasis& basis, lang::NamePath name);
  void add(lang::NominalKind kind, const core::Ulid& identity, lang::NamePath name);

  std::optional<lang::NamePath> nominal_name(const core::Ulid& identity,
                                             lang::NominalKind kind) const override;
  // Compares every member of the basis: space, extent, dual flag and second
  // factor (an absent factor matches only an absent one).
  std::optional<lang::NamePath> finite_product_name(const core::FiniteBasis& basis) const override;

 private:
  struct Entry {
    lang::NominalKind kind;
    core::Ulid identity;
    lang::NamePath name;
  };
  std::vector<Entry> entries_;
  std::vector<std::pair<core::FiniteBasis, lang::NamePath>> bases_;
};

// The checked source type of `type` with no declaration in scope: a type
// with an enumeration, index set, count space or finite basis is refused
// with the message naming what is absent.
lang::AstResult<lang::AstType> scope_free_source_type(const core::ValueType& type);

// `ValueType.to_znt`.
PyObject* value_type_to_znt(PyObject* self, PyObject*) noexcept;

// The module function `_nominal_type`, or null for another name.
PyMethodDef* type_source_function(std::string_view name);

}  // namespace zentar::python
