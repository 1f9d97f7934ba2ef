#include "sem/program/scalar_physical.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <variant>

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;

bool is_scalar_physical_domain(const DefinitionMap& definitions, const core::Ulid& domain) {
  const schema::DomainDefinition* found = find_domain(definitions, domain);
  return found != nullptr &&
         std::holds_alternative<schema::domain_kind::ScalarPhysical>(found->kind);
}

bool has_physical_reference(const schema::ExprDag& dag) {
  return std::ranges::any_of(dag.nodes(), [](const schema::ExprNode& node) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    return symbol != nullptr &&
           (std::holds_alternative<schema::symbol::Across>(symbol->symbol.value) ||
            std::holds_alternative<schema::symbol::Through>(symbol->symbol.value));
  });
}

// Plain algebra over Fields, Parameters, Ports, across and through
// quantities, time and first time derivatives.
bool is_lumped_node(const schema::ExprNode& node) {
  namespace e = schema::expr;
  namespace s = schema::symbol;
  if (const auto* symbol = std::get_if<e::Symbol>(&node.kind)) {
    const auto& value = symbol->symbol.value;
    if (const auto* derivative = std::get_if<s::Derivative>(&value)) return derivative->order == 1;
    return std::holds_alternative<s::Field>(value) || std::holds_alternative<s::Parameter>(value) ||
           std::holds_alternative<s::Port>(value) || std::holds_alternative<s::Across>(value) ||
           std::holds_alternative<s::Through>(value) || std::holds_alternative<s::Time>(value);
  }
  return std::holds_alternative<e::Constant>(node.kind) ||
         std::holds_alternative<e::Neg>(node.kind) || std::holds_alternative<e::Add>(node.kind) ||
         std::holds_alternative<e::Sub>(node.kind) || std::holds_alternative<e::Mul>(node.kind) ||
         std::holds_alternative<e::Div>(node.kind) || std::holds_alternative<e::PowI>(node.kind) ||
         std::holds_alternative<e::UnaryMath>(node.kind);
}

void check_domain(const RawId& id, std::span<const graph::GraphEdge> edges,
                  std::vector<core::Diagnostic>& diagnostics) {
  const bool spatial = std::ranges::any_of(edges, [&](const graph::GraphEdge& edge) {
    const bool into =
        edge.to == id && (edge.kind == EdgeKind::DefinedOn || edge.kind == EdgeKind::AppliesOn ||
                          edge.kind == EdgeKind::BoundaryOf);
    return into || (edge.from == id && edge.kind == EdgeKind::BoundaryOf);
  });
  if (spatial) {
    diagnostics.push_back(
        semantic_node_error(id, "scalar physical Domain cannot be spatial support or a boundary"));
  }
}

void check_port(const RawId& id, const graph::port_payload::ScalarPhysical& port,
                const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
                const RawIdSet& boundary, std::vector<core::Diagnostic>& diagnostics) {
  if (!is_scalar_physical_domain(definitions, port.domain)) {
    diagnostics.push_back(
        semantic_node_error(id, "scalar physical Port must name a scalar physical Domain"));
  }
  const std::size_t owners = edge_sources(edges, id, EdgeKind::HasPort).size();
  if (owners != 1) {
    diagnostics.push_back(semantic_node_error(
        id, fmt::format("scalar physical Port requires exactly one owning Relation, found {}",
                        owners)));
  }
  const std::size_t memberships = edge_sources(edges, id, EdgeKind::Connects).size();
  if (memberships != 1) {
    diagnostics.push_back(semantic_node_error(
        id, fmt::format("scalar physical Port requires exactly one Connection membership, found {}",
                        memberships)));
  }
  if (boundary.contains(id)) {
    diagnostics.push_back(
        semantic_node_error(id, "scalar physical Port cannot be a Phase 1 model-root boundary"));
  }
}

void check_relation(const RawId& id, const graph::RelationDefinition& relation,
                    const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
                    std::vector<core::Diagnostic>& diagnostics) {
  const RawIdSet owned = edge_targets(edges, id, EdgeKind::HasPort);
  if (!has_physical_reference(relation.dag) && std::ranges::none_of(owned, [&](const RawId& port) {
        return is_scalar_physical_port(definitions, port);
      })) {
    return;
  }
  if (!edge_targets(edges, id, EdgeKind::AppliesOn).empty()) {
    diagnostics.push_back(
        semantic_node_error(id, "scalar physical Relation cannot have spatial AppliesOn scope"));
  }
  for (const RawId& target : owned) {
    const auto* port = find_definition_as<graph::PortDefinition>(definitions, target);
    if (port == nullptr ||
        std::holds_alternative<graph::port_payload::BoundaryPhysical>(port->payload)) {
      diagnostics.push_back(semantic_node_error(
          id, "scalar physical Relation may own only scalar physical or causal signal Ports"));
      break;
    }
  }
  const RawIdSet activators = edge_sources(edges, id, EdgeKind::Activates);
  const auto* activation =
      activators.size() == 1
          ? find_definition_as<schema::ActivationDefinition>(definitions, *activators.begin())
          : nullptr;
  if (activation == nullptr ||
      !std::holds_alternative<schema::activation::Continuous>(activation->kind)) {
    diagnostics.push_back(semantic_node_error(
        id, "scalar physical Relation requires exactly one continuous Activation"));
  }
  const auto& nodes = relation.dag.nodes();
  for (std::uint32_t index = 0; index < nodes.size(); ++index) {
    if (is_lumped_node(nodes[index])) continue;
    diagnostics.push_back(core::diagnostic_with_graph_path(
        semantic_node_error(
            id, "scalar physical Relation contains an unsupported hybrid or spatial expression"),
        semantic_expression_graph_path(id.ulid, id.kind, index)));
  }
}

}  // namespace

void admit_scalar_physical_nodes(const DefinitionMap& definitions,
                                 std::span<const graph::GraphEdge> edges,
                                 const graph::RawIdSet& boundary,
                                 std::vector<core::Diagnostic>& diagnostics) {
  for (const auto& [id, definition] : definitions) {
    if (const auto* domain = std::get_if<schema::DomainDefinition>(definition.get())) {
      if (std::holds_alternative<schema::domain_kind::ScalarPhysical>(domain->kind)) {
        check_domain(id, edges, diagnostics);
      }
    } else if (const auto* port = std::get_if<graph::PortDefinition>(definition.get())) {
      if (const auto* physical = std::get_if<graph::port_payload::ScalarPhysical>(&port->payload)) {
        check_port(id, *physical, definitions, edges, boundary, diagnostics);
      }
    }
  }
  for (const auto& [id, definition] : definitions) {
    if (const auto* relation = std::get_if<graph::RelationDefinition>(definition.get())) {
      check_relation(id, *relation, definitions, edges, diagnostics);
    }
  }
}

bool is_scalar_physical_port(const DefinitionMap& definitions, const core::RawId& id) {
  const auto* port = find_definition_as<graph::PortDefinition>(definitions, id);
  return port != nullptr &&
         std::holds_alternative<graph::port_payload::ScalarPhysical>(port->payload);
}

}  // namespace zentar::sem
