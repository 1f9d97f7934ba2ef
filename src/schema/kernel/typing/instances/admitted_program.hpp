#pragma once
// The read-only view of an admitted semantic program that the numerical
// typing instances and the formulation resolvers consult: its node table,
// its Domain support table and the DefinedOn edges of its Fields. The program
// admission implements it over its own tables; the caller keeps the program
// alive and unchanged while a typing run or a resolver reads it.

#include <optional>

#include "core/ontology.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

// One entry of the node table.
struct AdmittedProgramNode {
  core::OntologyKind kind = core::OntologyKind::Domain;
  // The declared value type of a Field or Parameter; absent for other kinds.
  std::optional<core::ValueType> declared_type;
};

class AdmittedProgramView {
 public:
  // The node stored under `id` (kind and ULID must both match), absent when
  // the program has none.
  virtual std::optional<AdmittedProgramNode> node(const core::RawId& id) const = 0;
  // The admitted support of the Domain `domain` (of kind Domain), absent when
  // the Domain has none or is not in the program.
  virtual std::optional<ExpressionSupport<core::RawId>> domain_support(
      const core::RawId& domain) const = 0;
  // The target of the first DefinedOn edge leaving `source`, in the stored
  // edge order; edges of other kinds do not count. Absent when there is none.
  virtual std::optional<core::RawId> first_defined_on_target(const core::RawId& source) const = 0;

 protected:
  ~AdmittedProgramView() = default;
};

}  // namespace zentar::schema
