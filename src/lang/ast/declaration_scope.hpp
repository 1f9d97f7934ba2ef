#pragma once
// Writing a core ValueType back as a source type. A value type names its
// enumerations, index sets and finite spaces by identity only; a lexical
// declaration scope tells which name is declared for each identity where the
// type will stand. The scope resolves nothing itself and never fails: it
// answers with the declared name or with nothing.

#include <cstdint>
#include <optional>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// The kind asked for, with the byte values of the ontology kinds. A count
// space is asked for as a FiniteSpace.
enum class NominalKind : std::uint8_t { FiniteSpace = 10, IndexSet = 11, Enum = 12 };

class NominalDeclarationScope {
 public:
  virtual ~NominalDeclarationScope() = default;
  // The declared name of the entity of `kind` with `identity`, if any.
  virtual std::optional<NamePath> nominal_name(const core::Ulid& identity,
                                               NominalKind kind) const = 0;
};

class FiniteProductScope {
 public:
  virtual ~FiniteProductScope() = default;
  // Asked only with a product basis whose dual flag is clear.
  virtual std::optional<NamePath> finite_product_name(const core::FiniteBasis& basis) const = 0;
};

// Declares nothing: only types without nominal entities convert in it.
class EmptyDeclarationScope final : public NominalDeclarationScope, public FiniteProductScope {
 public:
  std::optional<NamePath> nominal_name(const core::Ulid&, NominalKind) const override {
    return std::nullopt;
  }
  std::optional<NamePath> finite_product_name(const core::FiniteBasis&) const override {
    return std::nullopt;
  }
};

// The declared name of a basis (a dual product is found under its primal
// declaration) with the basis's dual flag.
AstResult<AstNominalReference> finite_basis_reference(const core::FiniteBasis& basis,
                                                      const NominalDeclarationScope& nominal,
                                                      const FiniteProductScope& products);

// The checked source type of `type`. A nominal result (Named enum,
// Coordinates, Map, Counts, Index) has the range 0..0 and carries a copy of
// the whole input as its value type; an ordinary one has synthetic ranges
// from a fresh counter and no value type.
AstResult<AstType> value_type_to_ast_type_in_scope(const core::ValueType& type,
                                                   const NominalDeclarationScope& nominal,
                                                   const FiniteProductScope& products);

// The source type of the scalar part (domain and dimension) of any type.
AstResult<AstType> ast_type_from_value_type(const core::ValueType& type);

// The unchecked source type with a fresh synthetic range per node, each
// recorded under `labels` in `table`. The caller has applied the source type
// limits and guarantees that the scopes declare every nominal entity of the
// type; a scope that does not is an internal failure (ZT0002).
core::Expected<AstType> bridge_draft_value_type(const core::ValueType& type,
                                                const core::GraphPath& labels,
                                                SyntheticSourceMap& table,
                                                const NominalDeclarationScope& nominal,
                                                const FiniteProductScope& products);

}  // namespace zentar::lang
