#include "sem/program/semantic_program.hpp"

#include <algorithm>

namespace zentar::sem {

const graph::KernelDefinition* find_definition(const DefinitionMap& definitions,
                                               const core::RawId& id) {
  const auto found = definitions.find(id);
  return found == definitions.end() ? nullptr : found->second.get();
}

bool is_periodic_clock(const DefinitionMap& definitions, const core::RawId& id) {
  const auto* clock = find_definition_as<schema::ClockDomainDefinition>(definitions, id);
  return clock != nullptr && std::holds_alternative<schema::clock::Periodic>(clock->kind);
}

const schema::DomainDefinition* find_domain(const DefinitionMap& definitions,
                                            const core::Ulid& domain) {
  const graph::KernelDefinition* definition =
      find_definition(definitions, core::RawId{core::OntologyKind::Domain, domain});
  return definition == nullptr ? nullptr : std::get_if<schema::DomainDefinition>(definition);
}

graph::RawIdSet edge_targets(std::span<const graph::GraphEdge> edges, const core::RawId& source,
                             graph::EdgeKind kind) {
  // The edges leaving one source are one contiguous run of the store order.
  const graph::RawIdOrder before;
  const auto first = std::lower_bound(
      edges.begin(), edges.end(), source,
      [&](const graph::GraphEdge& edge, const core::RawId& id) { return before(edge.from, id); });
  graph::RawIdSet targets;
  for (auto edge = first; edge != edges.end() && edge->from == source; ++edge) {
    if (edge->kind == kind) targets.insert(edge->to);
  }
  return targets;
}

graph::RawIdSet edge_sources(std::span<const graph::GraphEdge> edges, const core::RawId& target,
                             graph::EdgeKind kind) {
  graph::RawIdSet sources;
  for (const graph::GraphEdge& edge : edges) {
    if (edge.kind == kind && edge.to == target) sources.insert(edge.from);
  }
  return sources;
}

}  // namespace zentar::sem
