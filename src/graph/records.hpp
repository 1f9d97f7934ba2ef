#pragma once
// The records of the semantic graph store: node identities in store order,
// node records, typed edges and ontology views, with the graph paths the
// store puts on its diagnostics.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "graph/edge_kind.hpp"
#include "graph/kernel_definition.hpp"

namespace zentar::graph {

// Store order of node identities: by kind value, then by ULID as an
// unsigned 128-bit number. Every ordered table and walk of the store uses it.
struct RawIdOrder {
  bool operator()(const core::RawId& a, const core::RawId& b) const {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.ulid < b.ulid;
  }
};

using RawIdSet = std::set<core::RawId, RawIdOrder>;

enum class OntologyLayer : std::uint8_t {
  Semantic = 0,          // kinds 0-14, the Semantic Kernel kinds
  Realization = 1,       // kinds 15-20
  EvidenceArtifact = 2,  // kinds 21-27
  ActionProvenance = 3,  // kinds 28-33
};

OntologyLayer ontology_layer(core::OntologyKind kind);
// "semantic", "realization", "evidence-artifact", "action-provenance".
std::string_view display_ontology_layer(OntologyLayer layer);

// The kinds that exist only together with a complete kernel definition.
bool is_semantic_kernel_kind(core::OntologyKind kind);

// The layer name, the kind name, then "Kind:ULID".
core::GraphPath store_node_graph_path(const core::RawId& id);

// What the store keeps for one node. Definitions are immutable once made and
// shared between the snapshots and transactions that hold them, so copying a
// record never copies a definition's graphs.
struct NodeRecord {
  core::RawId id;
  // Present exactly for nodes made by DefineKernelNode.
  std::shared_ptr<const KernelDefinition> definition;
  // Only Parameters ever carry one.
  std::optional<core::ValueLiteral> value;
  // Only provenance nodes of kind Transaction carry one.
  std::optional<std::string> label;
};

struct GraphEdge {
  core::RawId from;
  core::RawId to;
  EdgeKind kind = EdgeKind::DefinedOn;
  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

// Edge order: from, then to, then kind.
struct GraphEdgeOrder {
  bool operator()(const GraphEdge& a, const GraphEdge& b) const;
};

using EdgeSet = std::set<GraphEdge, GraphEdgeOrder>;

// Views are keyed by (name, ULID): names compare byte by byte with a proper
// prefix first, then ULIDs by value.
struct ModelViewKey {
  std::string name;
  core::Ulid ulid;
  friend auto operator<=>(const ModelViewKey&, const ModelViewKey&) = default;
  friend bool operator==(const ModelViewKey&, const ModelViewKey&) = default;
};

struct ModelView {
  core::Ulid ulid;
  std::string name;   // the ontology schema key, e.g. "zentar.model/v1"
  RawIdSet members;   // every one an existing node in any committed snapshot
  RawIdSet boundary;  // kept as given; the store makes no demand on it
  friend bool operator==(const ModelView&, const ModelView&) = default;
};

}  // namespace zentar::graph
