#include "sem/conserving/physical_subsystem.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/reserve.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/numerical_residuals.hpp"
#include "sem/program/scalar_physical.hpp"

namespace zentar::sem {

namespace {

using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;

// The Ports named by the Relation's across and through symbols.
void add_physical_references(const graph::RelationDefinition& relation, RawIdSet& ports) {
  for (const schema::ExprNode& node : relation.dag.nodes()) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    if (symbol == nullptr) continue;
    if (const auto* across = std::get_if<schema::symbol::Across>(&symbol->symbol.value)) {
      ports.insert(RawId{OntologyKind::Port, across->id});
    } else if (const auto* through = std::get_if<schema::symbol::Through>(&symbol->symbol.value)) {
      ports.insert(RawId{OntologyKind::Port, through->id});
    }
  }
}

bool reads_any(const graph::RelationDefinition& relation, const RawIdSet& ports) {
  RawIdSet references;
  add_physical_references(relation, references);
  for (const RawId& port : references) {
    if (ports.contains(port)) return true;
  }
  return false;
}

struct Closure {
  RawIdSet connections;
  RawIdSet ports;
  RawIdSet relations;
};

// Grows the network from one Connection until a whole pass adds nothing.
core::Expected<Closure> close_network(const SemanticProgram& program, const RawId& selected) {
  Closure closure;
  closure.connections.insert(selected);
  while (true) {
    const std::size_t before =
        closure.connections.size() + closure.ports.size() + closure.relations.size();
    for (const graph::GraphEdge& edge : program.edges) {
      if (edge.kind == EdgeKind::Connects && closure.connections.contains(edge.from)) {
        closure.ports.insert(edge.to);
      }
    }
    for (const graph::GraphEdge& edge : program.edges) {
      if (edge.kind == EdgeKind::HasPort && closure.ports.contains(edge.to)) {
        closure.relations.insert(edge.from);
      }
    }
    for (const auto& [key, definition] : program.definitions) {
      const auto* relation = std::get_if<graph::RelationDefinition>(definition.get());
      if (relation != nullptr && reads_any(*relation, closure.ports)) {
        closure.relations.insert(key);
      }
    }
    for (const RawId& relation_key : closure.relations) {
      for (const RawId& port : edge_targets(program.edges, relation_key, EdgeKind::HasPort)) {
        if (is_scalar_physical_port(program.definitions, port)) closure.ports.insert(port);
      }
      const auto* relation =
          find_definition_as<graph::RelationDefinition>(program.definitions, relation_key);
      if (relation == nullptr) {
        return std::unexpected(
            semantic_node_error(relation_key, "validated physical Relation definition is missing"));
      }
      add_physical_references(*relation, closure.ports);
    }
    for (const graph::GraphEdge& edge : program.edges) {
      if (edge.kind == EdgeKind::Connects && closure.ports.contains(edge.to)) {
        closure.connections.insert(edge.from);
      }
    }
    const std::size_t after =
        closure.connections.size() + closure.ports.size() + closure.relations.size();
    // Sets only grow, so an unchanged total means every set is unchanged.
    if (after == before) return closure;
  }
}

core::Expected<schema::ExprId> push_symbol(schema::ExprDagBuilder& builder,
                                           schema::ExprSymbol symbol) {
  return schema::push_expr_node(builder, schema::ExprNode{schema::expr::Symbol{std::move(symbol)}});
}

}  // namespace

bool is_scalar_physical_junction(const SemanticProgram& program, const RawId& node) {
  const auto* connection =
      find_definition_as<graph::ConnectionDefinition>(program.definitions, node);
  if (connection == nullptr ||
      !std::holds_alternative<graph::connection_semantics::Conserving>(connection->semantics)) {
    return false;
  }
  for (const RawId& member : edge_targets(program.edges, node, EdgeKind::Connects)) {
    if (!is_scalar_physical_port(program.definitions, member)) return false;
  }
  return true;
}

core::Expected<PhysicalJunction> physical_junction_residuals(const SemanticProgram& program,
                                                             const RawId& node) {
  const RawIdSet members = edge_targets(program.edges, node, EdgeKind::Connects);
  for (const RawId& member : members) {
    if (member.kind != OntologyKind::Port) {
      return std::unexpected(
          semantic_node_error(member, "physical junction contains a non-Port member"));
    }
  }
  if (members.empty()) {
    return std::unexpected(semantic_node_error(node, "physical junction has no anchor Port"));
  }
  const core::Ulid anchor = members.begin()->ulid;
  schema::ExprDagBuilder builder;
  std::vector<schema::ExprId> roots;
  ZT_TRY_VOID(core::try_reserve(roots, members.size(), "physical junction residuals"));
  const schema::ExprId anchor_across =
      ZT_TRY(push_symbol(builder, {schema::symbol::Across{anchor}}));
  for (auto it = std::next(members.begin()); it != members.end(); ++it) {
    const schema::ExprId across = ZT_TRY(push_symbol(builder, {schema::symbol::Across{it->ulid}}));
    auto expr_node = ZT_TRY(schema::push_expr_node(
        builder, schema::ExprNode{schema::expr::Sub{across, anchor_across}}));
    roots.push_back(expr_node);
  }
  schema::ExprId sum = ZT_TRY(push_symbol(builder, {schema::symbol::Through{anchor}}));
  for (auto it = std::next(members.begin()); it != members.end(); ++it) {
    const schema::ExprId through =
        ZT_TRY(push_symbol(builder, {schema::symbol::Through{it->ulid}}));
    sum =
        ZT_TRY(schema::push_expr_node(builder, schema::ExprNode{schema::expr::Add{sum, through}}));
  }
  roots.push_back(sum);
  if (node.kind != OntologyKind::Connection) {
    return std::unexpected(
        semantic_node_error(node, "physical junction has a non-Connection identity"));
  }
  schema::ExprDag residuals = ZT_TRY(schema::finish_expr_dag(std::move(builder), roots));
  return PhysicalJunction{std::move(residuals), node.ulid};
}

core::Expected<PhysicalSubsystem> extract_physical_subsystem(const SemanticProgram& program,
                                                             const core::Ulid& connection) {
  const RawId selected{OntologyKind::Connection, connection};
  if (!is_scalar_physical_junction(program, selected)) {
    return std::unexpected(
        semantic_node_error(selected, "selected Connection is not a scalar physical junction"));
  }
  const Closure closure = ZT_TRY(close_network(program, selected));

  PhysicalSubsystem subsystem;
  const RawId& smallest = *closure.connections.begin();
  if (smallest.kind != OntologyKind::Connection) {
    return std::unexpected(
        semantic_node_error(selected, "physical subsystem has no Connection identity"));
  }
  subsystem.identity = smallest.ulid;

  constexpr auto kMaxSigned = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (closure.ports.size() > kMaxSigned / 2) {
    return std::unexpected(
        semantic_node_error(selected, "physical unknown count overflows the platform size"));
  }
  const std::size_t unknown_count = closure.ports.size() * 2;
  ZT_TRY_VOID(core::try_reserve(subsystem.unknowns, unknown_count, "physical unknowns"));
  ZT_TRY_VOID(core::try_reserve(subsystem.unknown_types, unknown_count, "physical unknown types"));

  for (const RawId& port_key : closure.ports) {
    if (port_key.kind != OntologyKind::Port) {
      return std::unexpected(
          semantic_node_error(port_key, "physical subsystem contains a non-Port member"));
    }
    subsystem.unknowns.push_back(physical_unknown::Across{port_key.ulid});
    subsystem.unknowns.push_back(physical_unknown::Through{port_key.ulid});
    const auto* port = find_definition_as<graph::PortDefinition>(program.definitions, port_key);
    if (port == nullptr) {
      return std::unexpected(semantic_node_error(port_key, "physical Port definition is missing"));
    }
    const auto* scalar = std::get_if<graph::port_payload::ScalarPhysical>(&port->payload);
    const schema::DomainDefinition* domain =
        scalar == nullptr ? nullptr : find_domain(program.definitions, scalar->domain);
    if (domain == nullptr) {
      return std::unexpected(
          semantic_node_error(port_key, "physical Domain definition is missing"));
    }
    const auto* physical = std::get_if<schema::domain_kind::ScalarPhysical>(&domain->kind);
    if (physical == nullptr) {
      return std::unexpected(
          semantic_node_error(port_key, "physical Port has a non-scalar Domain"));
    }
    subsystem.unknown_types.push_back(physical->across_type);
    subsystem.unknown_types.push_back(physical->through_type);
  }

  RawIdSet parameters;
  for (const RawId& relation_key : closure.relations) {
    const auto* relation =
        find_definition_as<graph::RelationDefinition>(program.definitions, relation_key);
    if (relation == nullptr) {
      return std::unexpected(
          semantic_node_error(relation_key, "physical Relation definition is missing"));
    }
    for (const schema::ExprNode& node : relation->dag.nodes()) {
      const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
      if (symbol == nullptr) continue;
      if (const auto* parameter = std::get_if<schema::symbol::Parameter>(&symbol->symbol.value)) {
        parameters.insert(RawId{OntologyKind::Parameter, parameter->id});
      } else if (std::holds_alternative<schema::symbol::Time>(symbol->symbol.value)) {
        subsystem.time_dependent = true;
      }
    }
    if (relation_key.kind != OntologyKind::Relation) {
      return std::unexpected(
          semantic_node_error(relation_key, "physical subsystem contains a non-Relation member"));
    }
    schema::ExprDag residuals = ZT_TRY(project_numerical_residuals(program, relation_key));
    subsystem.relations.push_back({std::move(residuals), relation_key.ulid});
  }

  for (const RawId& parameter : parameters) {
    if (parameter.kind != OntologyKind::Parameter) {
      return std::unexpected(
          semantic_node_error(parameter, "physical subsystem contains a non-Parameter symbol"));
    }
    subsystem.parameters.push_back(parameter.ulid);
  }

  for (const RawId& junction : closure.connections) {
    auto junction_residuals = ZT_TRY(physical_junction_residuals(program, junction));
    subsystem.junctions.push_back(std::move(junction_residuals));
  }

  for (const RawId& parameter_key : parameters) {
    const auto* parameter =
        find_definition_as<graph::ParameterDefinition>(program.definitions, parameter_key);
    if (parameter == nullptr) {
      return std::unexpected(
          semantic_node_error(parameter_key, "physical Parameter definition is missing"));
    }
    subsystem.parameter_types.push_back(parameter->value.value_type);
  }
  return subsystem;
}

}  // namespace zentar::sem
