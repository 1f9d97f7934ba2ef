#include "sem/program/port_admission.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;

const graph::port_payload::BoundaryPhysical* boundary_payload(const DefinitionMap& definitions,
                                                              const RawId& id) {
  const auto* port = find_definition_as<graph::PortDefinition>(definitions, id);
  return port == nullptr ? nullptr
                         : std::get_if<graph::port_payload::BoundaryPhysical>(&port->payload);
}

// A SpatialCartesian trace has one spatial extent per ambient axis after its
// channel-array extents.
bool extents_fit(const core::ValueType& trace, std::uint64_t dimensions) {
  if (trace.frame != core::ValueFrame::SpatialCartesian) return true;
  const auto& extents = trace.extents();
  if (trace.array_rank > extents.size()) return true;
  return std::all_of(extents.begin() + static_cast<std::ptrdiff_t>(trace.array_rank), extents.end(),
                     [&](std::uint32_t extent) { return extent == dimensions; });
}

}  // namespace

Diagnostic boundary_physical_error(const RawId& node, std::string_view message) {
  core::GraphPath path;
  path.segments = {"semantic", "boundary-physical", core::display_raw_id(node)};
  return core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0302", std::string(message)), std::move(path));
}

BoundaryPortCheck check_boundary_physical_port(const RawId& port, const DefinitionMap& definitions,
                                               std::span<const graph::GraphEdge> edges,
                                               const CartesianBounds& bounds) {
  const auto* payload = boundary_payload(definitions, port);
  if (payload == nullptr) return NotBoundaryPhysicalPort{};
  const RawId connector{OntologyKind::Domain, payload->connector};
  const auto* connector_domain =
      find_definition_as<schema::DomainDefinition>(definitions, connector);
  if (connector_domain == nullptr) {
    return boundary_physical_error(port, "boundary-physical Port names a missing Connector Domain");
  }
  const auto* physical =
      std::get_if<schema::domain_kind::BoundaryPhysical>(&connector_domain->kind);
  if (physical == nullptr) {
    return boundary_physical_error(
        port, "boundary-physical Port must name a boundary-physical Connector Domain");
  }
  const RawId boundary{OntologyKind::Domain, payload->boundary};
  const auto* boundary_domain = find_definition_as<schema::DomainDefinition>(definitions, boundary);
  if (boundary_domain == nullptr) {
    return boundary_physical_error(port, "boundary-physical Port names a missing boundary Domain");
  }
  const auto* face = std::get_if<schema::domain_kind::CartesianBoundary>(&boundary_domain->kind);
  if (face == nullptr) {
    return boundary_physical_error(
        port, "boundary-physical Port support must be a Cartesian boundary Domain");
  }
  const graph::RawIdSet parents = edge_targets(edges, boundary, graph::EdgeKind::BoundaryOf);
  if (parents.size() != 1) {
    return boundary_physical_error(
        port, fmt::format("boundary-physical Port boundary requires exactly one parent, found {}",
                          parents.size()));
  }
  const RawId parent = *parents.begin();
  const auto intervals = bounds.find(parent);
  if (intervals == bounds.end()) {
    return boundary_physical_error(
        port, "boundary-physical Port parent must be a Cartesian volume Domain");
  }
  auto cartesian = schema::new_cartesian_boundary(intervals->second, face->axis, face->side);
  if (!cartesian) {
    return boundary_physical_error(
        port, "boundary-physical Port boundary axis is outside its parent Domain");
  }
  if (!extents_fit(physical->trace_type, cartesian->axis_count)) {
    return boundary_physical_error(
        port, "Cartesian boundary Connector extents must equal the parent ambient dimension");
  }
  return AdmittedBoundaryPort{connector, boundary, parent, std::move(*cartesian)};
}

void check_port_owning_relation(const RawId& owner, const RawId& port, const RawId& boundary,
                                const DefinitionMap& definitions,
                                std::span<const graph::GraphEdge> edges,
                                std::vector<Diagnostic>& diagnostics) {
  if (find_definition_as<graph::RelationDefinition>(definitions, owner) == nullptr) {
    diagnostics.push_back(
        boundary_physical_error(port, "boundary-physical Port owner must be a Relation"));
    return;
  }
  if (edge_targets(edges, owner, graph::EdgeKind::AppliesOn) != graph::RawIdSet{boundary}) {
    diagnostics.push_back(boundary_physical_error(
        port, "boundary-physical owning Relation must apply on the exact Port boundary"));
  }
  const graph::RawIdSet activations = edge_sources(edges, owner, graph::EdgeKind::Activates);
  const auto* kind = activations.size() == 1 ? find_definition_as<schema::ActivationDefinition>(
                                                   definitions, *activations.begin())
                                             : nullptr;
  if (kind == nullptr || !std::holds_alternative<schema::activation::Continuous>(kind->kind)) {
    diagnostics.push_back(boundary_physical_error(
        port, "boundary-physical owning Relation requires exactly one continuous Activation"));
  }
}

void admit_boundary_physical_ports(const DefinitionMap& definitions,
                                   std::span<const graph::GraphEdge> edges,
                                   const CartesianBounds& bounds,
                                   const graph::RawIdSet& geometry_boundaries,
                                   std::vector<Diagnostic>& diagnostics) {
  for (const auto& [port, definition] : definitions) {
    const auto* payload = boundary_payload(definitions, port);
    if (payload == nullptr) continue;
    RawId boundary{OntologyKind::Domain, payload->boundary};
    if (!geometry_boundaries.contains(boundary)) {
      auto check = check_boundary_physical_port(port, definitions, edges, bounds);
      if (auto* rejected = std::get_if<Diagnostic>(&check)) {
        diagnostics.push_back(std::move(*rejected));
        continue;
      }
      boundary = std::get<AdmittedBoundaryPort>(check).boundary;
    }
    const graph::RawIdSet owners = edge_sources(edges, port, graph::EdgeKind::HasPort);
    if (owners.size() == 1) {
      check_port_owning_relation(*owners.begin(), port, boundary, definitions, edges, diagnostics);
    } else {
      diagnostics.push_back(boundary_physical_error(
          port, fmt::format("boundary-physical Port requires exactly one owning Relation, found {}",
                            owners.size())));
    }
    const graph::RawIdSet memberships = edge_sources(edges, port, graph::EdgeKind::Connects);
    if (memberships.size() != 1) {
      diagnostics.push_back(boundary_physical_error(
          port,
          fmt::format("boundary-physical Port requires exactly one conserving membership, found {}",
                      memberships.size())));
    }
  }
  for (const auto& [relation, definition] : definitions) {
    const auto* found = std::get_if<graph::RelationDefinition>(definition.get());
    if (found == nullptr) continue;
    const graph::RawIdSet owned = edge_targets(edges, relation, graph::EdgeKind::HasPort);
    for (const schema::ExprNode& node : found->dag.nodes()) {
      const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
      if (symbol == nullptr) continue;
      std::optional<RawId> port;
      if (const auto* trace = std::get_if<schema::symbol::PortTrace>(&symbol->symbol.value)) {
        port = RawId{OntologyKind::Port, trace->id};
      } else if (const auto* flux = std::get_if<schema::symbol::PortFlux>(&symbol->symbol.value)) {
        port = RawId{OntologyKind::Port, flux->id};
      }
      if (port && !owned.contains(*port)) {
        diagnostics.push_back(boundary_physical_error(
            relation,
            fmt::format("boundary-physical symbol for Port {} is outside the owning Relation",
                        core::display_raw_id(*port))));
      }
    }
  }
}

}  // namespace zentar::sem
