#include "sem/boundary_physical/junction.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "sem/program/connections.hpp"
#include "sem/program/port_admission.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
namespace semantics = graph::connection_semantics;

// Cartesian members must all be admitted boundary-physical Ports; their
// records come back in member order.
core::Expected<std::vector<AdmittedBoundaryPort>> admit_cartesian_members(
    const SemanticProgram& program, const std::vector<RawId>& members) {
  std::vector<AdmittedBoundaryPort> records;
  for (const RawId& member : members) {
    auto check = check_boundary_physical_port(member, program.definitions, program.edges,
                                              program.cartesian_bounds);
    if (auto* rejected = std::get_if<Diagnostic>(&check)) return std::unexpected(*rejected);
    if (std::holds_alternative<NotBoundaryPhysicalPort>(check)) {
      return std::unexpected(
          boundary_physical_error(member, "Connection member is not a boundary-physical Port"));
    }
    records.push_back(std::get<AdmittedBoundaryPort>(std::move(check)));
  }
  return records;
}

// The trace extents of a member's Connector; the four refusals name the Port.
core::Expected<const std::vector<std::uint32_t>*> member_shape(const DefinitionMap& definitions,
                                                               const RawId& member) {
  const auto* port = find_definition_as<graph::PortDefinition>(definitions, member);
  if (port == nullptr) {
    return std::unexpected(boundary_physical_error(member, "boundary Port definition is missing"));
  }
  const auto* payload = std::get_if<graph::port_payload::BoundaryPhysical>(&port->payload);
  if (payload == nullptr) {
    return std::unexpected(
        boundary_physical_error(member, "boundary junction contains another Port family"));
  }
  const auto* connector = find_domain(definitions, payload->connector);
  if (connector == nullptr) {
    return std::unexpected(
        boundary_physical_error(member, "boundary Connector definition is missing"));
  }
  const auto* physical = std::get_if<schema::domain_kind::BoundaryPhysical>(&connector->kind);
  if (physical == nullptr) {
    return std::unexpected(
        boundary_physical_error(member, "boundary Port names another Connector family"));
  }
  return &physical->trace_type.extents();
}

core::Expected<schema::ExprId> push_port_symbol(schema::ExprDagBuilder& builder, const RawId& port,
                                                bool flux) {
  schema::ExprSymbol symbol = flux ? schema::ExprSymbol{schema::symbol::PortFlux{port.ulid}}
                                   : schema::ExprSymbol{schema::symbol::PortTrace{port.ulid}};
  return schema::push_expr_node(builder, schema::ExprNode{schema::expr::Symbol{std::move(symbol)}});
}

// The node order is part of the result: trace differences first, then the
// left-leaning flux sum.
core::Expected<schema::ExprDag> junction_graph(const std::vector<RawId>& members) {
  schema::ExprDagBuilder builder;
  std::vector<schema::ExprId> roots;
  const schema::ExprId anchor_trace = ZT_TRY(push_port_symbol(builder, members.front(), false));
  for (std::size_t i = 1; i < members.size(); ++i) {
    const schema::ExprId trace = ZT_TRY(push_port_symbol(builder, members[i], false));
    const schema::ExprId difference = ZT_TRY(
        schema::push_expr_node(builder, schema::ExprNode{schema::expr::Sub{trace, anchor_trace}}));
    roots.push_back(difference);
  }
  schema::ExprId sum = ZT_TRY(push_port_symbol(builder, members.front(), true));
  for (std::size_t i = 1; i < members.size(); ++i) {
    const schema::ExprId flux = ZT_TRY(push_port_symbol(builder, members[i], true));
    sum = ZT_TRY(schema::push_expr_node(builder, schema::ExprNode{schema::expr::Add{sum, flux}}));
  }
  roots.push_back(sum);
  return schema::finish_expr_dag(std::move(builder), roots);
}

void move_to_front(std::vector<RawId>& members, const RawId& lower) {
  const auto found = std::find(members.begin(), members.end(), lower);
  if (found != members.end()) std::iter_swap(members.begin(), found);
}

}  // namespace

core::Expected<TypedBoundaryJunction> type_boundary_junction(const SemanticProgram& program,
                                                             const core::Ulid& connection_ulid) {
  const RawId connection{OntologyKind::Connection, connection_ulid};
  const auto* definition =
      find_definition_as<graph::ConnectionDefinition>(program.definitions, connection);
  if (definition == nullptr) {
    return std::unexpected(
        boundary_physical_error(connection, "selected node is not a boundary Connection"));
  }
  if (std::holds_alternative<semantics::Signal>(definition->semantics)) {
    return std::unexpected(boundary_physical_error(
        connection, "selected node is not a conserving boundary Connection"));
  }
  const bool periodic = std::holds_alternative<semantics::SpatialPeriodic>(definition->semantics);

  const graph::RawIdSet targets =
      edge_targets(program.edges, connection, graph::EdgeKind::Connects);
  std::vector<RawId> members(targets.begin(), targets.end());
  if (std::ranges::any_of(members,
                          [](const RawId& member) { return member.kind != OntologyKind::Port; })) {
    return std::unexpected(
        boundary_physical_error(connection, "boundary junction contains a non-Port member"));
  }

  std::optional<PeriodicPair> chart;
  const auto geometry = program.geometry_connections.find(connection);
  if (geometry != program.geometry_connections.end()) {
    if (periodic) {
      if (!geometry->second.lower_port || !geometry->second.chart) {
        return std::unexpected(boundary_physical_error(
            connection, "Geometry junction has no admitted periodic chart"));
      }
      move_to_front(members, *geometry->second.lower_port);
      chart = geometry->second.chart;
    }
  } else {
    const auto records = ZT_TRY(admit_cartesian_members(program, members));
    if (periodic) {
      auto pair = analyze_periodic_pair(records);
      if (!pair) {
        return std::unexpected(
            boundary_physical_error(connection, "spatial-periodic boundary pair is not valid"));
      }
      // A valid pair has exactly one lower side.
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].face.side == schema::BoundarySide::Lower) {
          std::swap(members.front(), members[i]);
          break;
        }
      }
      chart = std::move(*pair);
    } else if (classify_coincident_ports(records)) {
      return std::unexpected(
          boundary_physical_error(connection, "coincident boundary Connection is not valid"));
    }
  }

  if (members.empty()) {
    return std::unexpected(
        boundary_physical_error(connection, "boundary junction has no anchor Port"));
  }
  const RawId& anchor = members.front();

  const std::vector<std::uint32_t>* anchor_shape =
      ZT_TRY(member_shape(program.definitions, anchor));
  for (std::size_t i = 1; i < members.size(); ++i) {
    const std::vector<std::uint32_t>* shape = ZT_TRY(member_shape(program.definitions, members[i]));
    if (*shape != *anchor_shape) {
      return std::unexpected(boundary_physical_error(
          connection, "validated boundary junction has inconsistent shapes"));
    }
  }

  // The anchor passed the shape step, so it is a boundary-physical Port.
  const auto& anchor_payload = std::get<graph::port_payload::BoundaryPhysical>(
      find_definition_as<graph::PortDefinition>(program.definitions, anchor)->payload);
  const graph::RawIdSet parents =
      edge_targets(program.edges, RawId{OntologyKind::Domain, anchor_payload.boundary},
                   graph::EdgeKind::BoundaryOf);
  if (parents.size() != 1) {
    return std::unexpected(
        boundary_physical_error(anchor, "boundary junction anchor has no unique parent Domain"));
  }
  std::uint64_t dimensions = 0;
  if (geometry != program.geometry_connections.end()) {
    dimensions = geometry->second.dimensions;
  } else {
    // The Cartesian member check found the parent's bounds.
    const auto bounds = program.cartesian_bounds.find(*parents.begin());
    if (bounds == program.cartesian_bounds.end()) {
      return std::unexpected(
          boundary_physical_error(anchor, "boundary junction anchor has no unique parent Domain"));
    }
    dimensions = bounds->second.size();
  }

  schema::ExprDag dag = ZT_TRY(junction_graph(members));
  auto typed = type_interface_expression(program, std::move(dag), connection_ulid, dimensions);
  if (!typed) {
    if (typed.error().empty()) {
      return std::unexpected(boundary_physical_error(
          connection, "boundary junction typing failed without a diagnostic"));
    }
    return std::unexpected(std::move(typed.error().front()));
  }
  return TypedBoundaryJunction{std::move(*typed), connection_ulid, std::move(chart)};
}

}  // namespace zentar::sem
