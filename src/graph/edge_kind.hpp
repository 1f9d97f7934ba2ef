#pragma once
// The closed schema of the semantic graph: the 21 edge kinds and, for each,
// the node kinds that may stand at its two ends.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ontology.hpp"

namespace zentar::graph {

enum class EdgeKind : std::uint8_t {
  DefinedOn = 0,
  AppliesOn,
  BoundaryOf,
  DependsOn,
  StructurallyDependsOn,
  HasPort,
  Activates,
  Connects,
  ClockedBy,
  Realizes,
  Discretizes,
  Observes,
  Calibrates,
  Validates,
  ProducedBy,
  DerivedFrom,
  Mutates,
  Approves,
  Executes,
  ScheduledBy,
  Targets,
};

inline constexpr std::size_t kEdgeKindCount = 21;

// The variant name, e.g. "DefinedOn"; "?" for a value outside the 21.
std::string_view display_edge_kind(EdgeKind kind);

// Whether an edge of `kind` may join a node of kind `from` to one of kind
// `to`. Looks at kinds only (self-edges are not excluded); false for any
// value outside its enumeration.
bool edge_kind_admits(EdgeKind kind, core::OntologyKind from, core::OntologyKind to);

}  // namespace zentar::graph
