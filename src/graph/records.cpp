#include "graph/records.hpp"

#include <array>

namespace zentar::graph {

OntologyLayer ontology_layer(core::OntologyKind kind) {
  const auto code = static_cast<unsigned>(kind);
  if (code <= 14) return OntologyLayer::Semantic;
  if (code <= 20) return OntologyLayer::Realization;
  if (code <= 27) return OntologyLayer::EvidenceArtifact;
  return OntologyLayer::ActionProvenance;
}

std::string_view display_ontology_layer(OntologyLayer layer) {
  static constexpr std::array<std::string_view, 4> kNames = {
      "semantic", "realization", "evidence-artifact", "action-provenance"};
  const auto code = static_cast<std::size_t>(layer);
  return code < kNames.size() ? kNames[code] : std::string_view("?");
}

bool is_semantic_kernel_kind(core::OntologyKind kind) {
  return static_cast<unsigned>(kind) <= 14;
}

core::GraphPath store_node_graph_path(const core::RawId& id) {
  core::GraphPath path;
  path.segments.reserve(3);
  path.segments.emplace_back(display_ontology_layer(ontology_layer(id.kind)));
  path.segments.emplace_back(core::display_ontology_kind(id.kind));
  path.segments.push_back(core::display_raw_id(id));
  return path;
}

bool GraphEdgeOrder::operator()(const GraphEdge& a, const GraphEdge& b) const {
  const RawIdOrder less;
  if (a.from != b.from) return less(a.from, b.from);
  if (a.to != b.to) return less(a.to, b.to);
  return a.kind < b.kind;
}

}  // namespace zentar::graph
