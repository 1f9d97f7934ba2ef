#include "sem/interpreter/plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "core/checked.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "sem/interpreter/assignments.hpp"
#include "sem/interpreter/entity_path.hpp"
#include "sem/interpreter/structure.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/scalar_physical.hpp"
#include "sem/program/signals.hpp"

namespace zentar::sem {

// Scalar components the Fields, Parameters and signal Ports of one reference
// execution may hold together.
inline constexpr std::uint64_t kReferenceStorageBudget = 1'000'000;

namespace {

using core::Expected;
namespace s = schema::symbol;

core::Diagnostic unsupported(std::string_view message) {
  return core::new_error_diagnostic("ZT0001", message);
}

core::Diagnostic at_entity(core::Diagnostic diagnostic, const core::RawId& id) {
  return core::diagnostic_with_graph_path(std::move(diagnostic), entity_graph_path(id));
}

bool is_numeric(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real ||
         type.scalar_domain == core::ScalarDomain::Complex;
}

// A value type the planner admits: a reference value type, or in
// initialization mode any Real or Complex type.
bool admitted_type(const core::ValueType& type, ReferenceMode mode) {
  return is_reference_value_type(type) ||
         (mode == ReferenceMode::Initialization && is_numeric(type));
}

// The value type a definition stores, if it is counted against the storage
// budget: Fields, Parameters and signal Ports.
const core::ValueType* stored_type(const graph::KernelDefinition& definition) {
  if (const auto* f = std::get_if<graph::FieldDefinition>(&definition)) return &f->value_type;
  if (const auto* p = std::get_if<graph::ParameterDefinition>(&definition))
    return &p->value.value_type;
  if (const auto* port = std::get_if<graph::PortDefinition>(&definition)) {
    if (const auto* signal = std::get_if<graph::port_payload::Signal>(&port->payload))
      return &signal->value_type;
  }
  return nullptr;
}

bool has_defined_on(const SemanticProgram& program, const core::RawId& id) {
  return !edge_targets(program.edges, id, graph::EdgeKind::DefinedOn).empty();
}

bool has_complex_construction(const schema::ExprDag& graph) {
  return std::any_of(graph.nodes().begin(), graph.nodes().end(), [](const schema::ExprNode& n) {
    return std::holds_alternative<schema::expr::Complex>(n.kind);
  });
}

Expected<void> admit_entity(const SemanticProgram& program, const core::RawId& key,
                            const graph::KernelDefinition& definition, ReferenceMode mode) {
  if (const auto* domain = std::get_if<schema::DomainDefinition>(&definition)) {
    if (const auto* physical = std::get_if<schema::domain_kind::ScalarPhysical>(&domain->kind)) {
      if (physical->across_type.scalar_domain != core::ScalarDomain::Real ||
          physical->through_type.scalar_domain != core::ScalarDomain::Real)
        return std::unexpected(
            unsupported("reference execution requires real scalar physical quantities"));
    }
  } else if (const auto* parameter = std::get_if<graph::ParameterDefinition>(&definition)) {
    const core::ValueType& type = parameter->value.value_type;
    const bool complex_scalar =
        type.scalar_domain == core::ScalarDomain::Complex && type.is_scalar();
    if (!admitted_type(type, mode) && !(mode == ReferenceMode::Session && complex_scalar))
      return std::unexpected(
          unsupported("reference execution requires real scalar, invariant real/integer "
                      "channels, or exact discrete Parameters"));
  } else if (const auto* relation = std::get_if<graph::RelationDefinition>(&definition)) {
    if (const auto* c = std::get_if<schema::relation_meaning::Conditions>(&relation->meaning)) {
      for (schema::ConditionKind kind : c->conditions) {
        if (kind != schema::ConditionKind::Equality)
          return std::unexpected(
              unsupported("inequalities and complementarity require an explicit finite constrained "
                          "realization"));
      }
    }
    if (mode == ReferenceMode::Session && has_complex_construction(relation->dag))
      return std::unexpected(
          unsupported("reference execution does not admit complex construction"));
  } else if (const auto* field = std::get_if<graph::FieldDefinition>(&definition)) {
    if (!admitted_type(field->value_type, mode))
      return std::unexpected(
          unsupported("reference execution requires real scalar, invariant real/integer "
                      "channels, or exact discrete Fields"));
    for (const core::RawId& target : edge_targets(program.edges, key, graph::EdgeKind::DefinedOn)) {
      if (target.kind == core::OntologyKind::Domain)
        return std::unexpected(
            unsupported("reference execution does not realize distributed Fields"));
    }
  } else if (const auto* port = std::get_if<graph::PortDefinition>(&definition)) {
    if (has_defined_on(program, key))
      return std::unexpected(unsupported("reference execution does not realize distributed Ports"));
    if (const auto* signal = std::get_if<graph::port_payload::Signal>(&port->payload)) {
      if (!admitted_type(signal->value_type, mode))
        return std::unexpected(
            unsupported("reference execution requires real scalar, invariant real/integer "
                        "channels, or exact discrete signal Ports"));
    }
  }
  return {};
}

core::RawId driver_of(const RawIdMap& drivers, const core::RawId& port) {
  const auto it = drivers.find(port);
  return it == drivers.end() ? port : it->second;
}

core::RawId field_key(const core::Ulid& id) {
  return {core::OntologyKind::Field, id};
}

// Conserving Connections: one junction each, and its port quantities.
Expected<void> plan_junctions(const SemanticProgram& program, ReferenceExecutionPlan& plan) {
  for (const auto& [key, definition] : program.definitions) {
    const auto* connection = std::get_if<graph::ConnectionDefinition>(definition.get());
    if (connection == nullptr ||
        !std::holds_alternative<graph::connection_semantics::Conserving>(connection->semantics))
      continue;
    const graph::RawIdSet members = edge_targets(program.edges, key, graph::EdgeKind::Connects);
    for (const core::RawId& member : members) {
      if (!is_scalar_physical_port(program.definitions, member))
        return std::unexpected(at_entity(
            unsupported("reference conserving execution requires scalar physical Ports"), key));
    }
    auto junction_residuals = ZT_TRY(physical_junction_residuals(program, key));
    plan.physical_subsystems.push_back(std::move(junction_residuals));
    for (const core::RawId& member : members) {
      plan.port_quantities.push_back({PortQuantityKind::Across, 0, member.ulid});
      plan.port_quantities.push_back({PortQuantityKind::Through, 0, member.ulid});
    }
  }
  return {};
}

Expected<void> plan_activations(const SemanticProgram& program, ReferenceExecutionPlan& plan) {
  for (const auto& [key, definition] : program.definitions) {
    const auto* activation = std::get_if<schema::ActivationDefinition>(definition.get());
    if (activation == nullptr) continue;
    graph::RawIdSet relations = edge_targets(program.edges, key, graph::EdgeKind::Activates);
    if (std::holds_alternative<schema::activation::Continuous>(activation->kind)) {
      plan.continuous_relations.insert(relations.begin(), relations.end());
    } else if (std::holds_alternative<schema::activation::Periodic>(activation->kind)) {
      const graph::RawIdSet clocks = edge_targets(program.edges, key, graph::EdgeKind::ClockedBy);
      if (clocks.empty())
        return std::unexpected(
            reference_diagnostic("periodic Activation has no validated ClockDomain", 0.0));
      const core::RawId clock = *clocks.begin();
      const auto* domain =
          find_definition_as<schema::ClockDomainDefinition>(program.definitions, clock);
      if (domain == nullptr)
        return std::unexpected(
            reference_diagnostic("validated periodic ClockDomain definition is unavailable", 0.0));
      const auto* periodic = std::get_if<schema::clock::Periodic>(&domain->kind);
      if (periodic == nullptr)
        return std::unexpected(reference_diagnostic("validated periodic clock changed kind", 0.0));
      plan.periodic_clocks.push_back(
          {clock, key, periodic->period, periodic->phase, 0, std::move(relations)});
    } else if (const auto* event = std::get_if<schema::activation::Event>(&activation->kind)) {
      plan.event_roots.push_back({event->guard, key, std::move(relations), event->direction});
    } else {
      return std::unexpected(
          at_entity(unsupported("guard activation follows the event foundation milestone"), key));
    }
  }
  const graph::RawIdOrder less;
  std::stable_sort(
      plan.event_roots.begin(), plan.event_roots.end(),
      [&](const EventRoot& a, const EventRoot& b) { return less(a.activation, b.activation); });
  return {};
}

Expected<void> check_joint_physical_execution(const ReferenceExecutionPlan& plan) {
  if (plan.physical_subsystems.empty()) return {};
  if (!plan.event_roots.empty()) {
    return std::unexpected(at_entity(
        unsupported("joint scalar physical execution does not yet compose zero-crossing events"),
        plan.event_roots.front().activation));
  }
  graph::RawIdSet clocks;
  for (const PeriodicClock& clock : plan.periodic_clocks) clocks.insert(clock.clock);
  if (clocks.size() > 1) {
    return std::unexpected(at_entity(
        unsupported("joint scalar physical execution admits at most one periodic ClockDomain"),
        *std::next(clocks.begin())));
  }
  return {};
}

}  // namespace

bool is_reference_value_type(const core::ValueType& type) {
  const std::size_t rank = type.extents().size();
  switch (type.scalar_domain) {
    case core::ScalarDomain::Real:
      if (rank == 0 && type.array_rank == 0) return true;
      [[fallthrough]];
    case core::ScalarDomain::Integer:
      if (type.frame == core::ValueFrame::Invariant && rank >= 1 && type.array_rank == rank)
        return true;
      return type.scalar_domain == core::ScalarDomain::Integer && type.array_rank == 0;
    case core::ScalarDomain::Boolean:
      return schema::is_plain_boolean(type);
    case core::ScalarDomain::Enum:
      return rank == 0 && type.array_rank == 0;
    default:
      return false;
  }
}

Expected<void> check_reference_storage_budget(const SemanticProgram& program) {
  std::uint64_t total = 0;
  for (const auto& [key, definition] : program.definitions) {
    const core::ValueType* type = stored_type(*definition);
    if (type == nullptr) continue;
    const auto count = checked_component_count(*type);
    const auto sum = count ? core::checked_add<std::uint64_t>(total, *count) : std::nullopt;
    if (!sum || *sum > kReferenceStorageBudget)
      return std::unexpected(
          reference_diagnostic("reference value storage exceeds the scalar-component budget", 0.0));
    total = *sum;
  }
  return {};
}

Expected<std::vector<schema::ExprSymbol>> relation_symbols(const SemanticProgram& program,
                                                           const core::RawId& relation) {
  const auto* definition =
      find_definition_as<graph::RelationDefinition>(program.definitions, relation);
  if (definition == nullptr)
    return std::unexpected(
        reference_diagnostic("validated Relation definition is unavailable", 0.0));
  std::vector<schema::ExprSymbol> out;
  for (const schema::ExprNode& node : definition->dag.nodes()) {
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind))
      out.push_back(symbol->symbol);
  }
  return out;
}

Expected<RawIdMap> signal_driver_map(const SemanticProgram& program) {
  auto drivers = admit_signal_connections(program.definitions, program.edges, program.boundary);
  if (!drivers) return std::unexpected(std::move(drivers.error().front()));
  return std::move(*drivers);
}

Expected<ReferenceExecutionPlan> plan_reference_execution(const SemanticProgram& program,
                                                          ReferenceMode mode) {
  ZT_TRY_VOID(check_reference_storage_budget(program));
  for (const auto& [key, definition] : program.definitions)
    ZT_TRY_VOID(admit_entity(program, key, *definition, mode));

  ReferenceExecutionPlan plan;
  plan.signal_drivers = ZT_TRY(signal_driver_map(program));
  ZT_TRY_VOID(plan_junctions(program, plan));
  ZT_TRY_VOID(plan_activations(program, plan));
  ZT_TRY_VOID(check_joint_physical_execution(plan));

  // Clocked and event Relations: next-state Fields and clocked Ports.
  graph::RawIdSet next_state;
  graph::RawIdSet clocked_ports;
  const auto scan_discrete = [&](const graph::RawIdSet& relations,
                                 bool periodic) -> Expected<void> {
    for (const core::RawId& relation : relations) {
      const auto symbols = ZT_TRY(relation_symbols(program, relation));
      for (const schema::ExprSymbol& symbol : symbols) {
        if (const auto* next = std::get_if<s::Next>(&symbol.value)) {
          next_state.insert(field_key(next->id));
        } else if (const auto* p = std::get_if<s::Port>(&symbol.value)) {
          const core::RawId port{core::OntologyKind::Port, p->id};
          const core::RawId driver = driver_of(plan.signal_drivers, port);
          if (!is_valued_port(program, driver)) continue;
          if (periodic && edge_targets(program.edges, port, graph::EdgeKind::ClockedBy).empty())
            continue;
          clocked_ports.insert(driver);
        }
      }
    }
    return {};
  };
  for (const PeriodicClock& clock : plan.periodic_clocks)
    ZT_TRY_VOID(scan_discrete(clock.relations, true));
  for (const EventRoot& event : plan.event_roots)
    ZT_TRY_VOID(scan_discrete(event.relations, false));

  // Continuous Relations: read Fields, rates and valued Ports.
  graph::RawIdSet read_fields;
  for (const core::RawId& relation : plan.continuous_relations) {
    const auto symbols = ZT_TRY(relation_symbols(program, relation));
    for (const schema::ExprSymbol& symbol : symbols) {
      if (const auto* f = std::get_if<s::Field>(&symbol.value)) {
        read_fields.insert(field_key(f->id));
      } else if (const auto* d = std::get_if<s::Derivative>(&symbol.value)) {
        std::uint32_t& order = plan.derivative_orders[field_key(d->id)];
        order = std::max(order, d->order);
      } else if (std::holds_alternative<s::Pre>(symbol.value) ||
                 std::holds_alternative<s::Next>(symbol.value)) {
        return std::unexpected(
            at_entity(core::new_error_diagnostic(
                          "ZT0302", "continuous Relations cannot read Pre or Next symbols"),
                      relation));
      } else if (const auto* p = std::get_if<s::Port>(&symbol.value)) {
        const core::RawId driver =
            driver_of(plan.signal_drivers, core::RawId{core::OntologyKind::Port, p->id});
        if (is_valued_port(program, driver) && !clocked_ports.contains(driver))
          plan.valued_ports.insert(driver);
      }
    }
  }

  if (mode == ReferenceMode::Session) {
    for (const core::RawId& key : plan.continuous_relations) {
      const auto* relation =
          find_definition_as<graph::RelationDefinition>(program.definitions, key);
      if (relation == nullptr)
        return std::unexpected(
            reference_diagnostic("validated Relation definition is unavailable", 0.0));
      if (non_direct_equation_sides(program, relation->dag).size() !=
          relation->dag.roots().size() / 2)
        return std::unexpected(reference_diagnostic(
            "typed direct updates require an explicit periodic activation", 0.0));
    }
  }

  for (const core::RawId& field : read_fields) {
    if (plan.derivative_orders.contains(field) || next_state.contains(field)) continue;
    bool include = !is_exact_definition(program, field);
    if (!include && mode == ReferenceMode::Initialization) {
      const auto type = numerical_unknown_type(unknown::FieldVariable{field}, program);
      include = type && is_numeric(*type);
    }
    if (include) plan.algebraic_fields.insert(field);
  }
  for (const auto& [key, definition] : program.definitions) {
    if (const auto* relation = std::get_if<graph::RelationDefinition>(definition.get())) {
      if (relation->initial) plan.initial_relations.insert(key);
    } else if (std::holds_alternative<graph::FieldDefinition>(*definition)) {
      plan.fields.insert(key);
    }
  }
  return plan;
}

Expected<ReferenceExecutionPlan> plan_reference_session(const SemanticProgram& program) {
  ReferenceExecutionPlan plan = ZT_TRY(plan_reference_execution(program, ReferenceMode::Session));
  graph::RawIdSet evolving = plan.algebraic_fields;
  for (const auto& [field, _] : plan.derivative_orders) evolving.insert(field);
  for (const core::RawId& field : evolving) {
    const core::ValueType type =
        ZT_TRY(numerical_unknown_type(unknown::FieldVariable{field}, program));
    if (type.scalar_domain != core::ScalarDomain::Real || !type.is_scalar())
      return std::unexpected(reference_diagnostic(
          "reference time stepping requires real scalar evolving Fields", 0.0));
  }
  ZT_TRY_VOID(check_structural_balance(program, plan));
  return plan;
}

namespace {

std::string fixed_time(double time) {
  if (std::isnan(time)) return "NaN";
  if (std::isinf(time)) return time < 0 ? "-inf" : "inf";
  return fmt::format("{:.17f}", time);
}

bool finite_non_negative(double x) {
  return std::isfinite(x) && (x > 0.0 || x == 0.0);
}
bool finite_positive(double x) {
  return std::isfinite(x) && x > 0.0;
}

}  // namespace

core::Diagnostic reference_config_diagnostic(std::string_view message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0501", message),
                                          core::GraphPath{{"execution", "reference-config"}});
}

core::Expected<void> validate_reference_config(const ReferenceConfig& config) {
  const std::pair<bool, std::string_view> rules[] = {
      {std::isfinite(config.initial_newton_guess), "initial Newton guess must be finite"},
      {finite_non_negative(config.end_time), "reference end_time must be finite and non-negative"},
      {finite_positive(config.max_step), "reference max_step must be finite and strictly positive"},
      {finite_positive(config.newton_absolute_tolerance),
       "Newton absolute tolerance must be finite and strictly positive"},
      {finite_non_negative(config.newton_relative_tolerance),
       "Newton relative tolerance must be finite and non-negative"},
      {config.newton_iteration_limit != 0 && config.accepted_step_budget != 0,
       "reference iteration limits must be non-zero"},
      {finite_positive(config.event_time_tolerance),
       "event time tolerance must be finite and strictly positive"},
      {finite_positive(config.event_guard_tolerance),
       "event guard tolerance must be finite and strictly positive"},
      {config.event_localization_limit != 0 && config.event_commit_limit != 0,
       "reference event limits must be non-zero"},
  };
  for (const auto& [holds, message] : rules) {
    if (!holds) return std::unexpected(reference_config_diagnostic(message));
  }
  return {};
}

core::Expected<ReferenceConfig> default_reference_config(double end_time, double max_step) {
  ReferenceConfig config;
  config.end_time = end_time;
  config.max_step = max_step;
  ZT_TRY_VOID(validate_reference_config(config));
  return config;
}

core::GraphPath reference_graph_path(std::string_view stage, double time) {
  return core::GraphPath{{"execution", std::string(stage), "t=" + fixed_time(time)}};
}

core::Diagnostic reference_diagnostic(std::string_view message, double time) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0302", message),
                                          reference_graph_path("reference", time));
}

bool is_input_field(const SemanticProgram& program, const core::RawId& id) {
  const auto* field = find_definition_as<graph::FieldDefinition>(program.definitions, id);
  if (field == nullptr || field->state) return false;
  return !edge_targets(program.edges, id, graph::EdgeKind::ClockedBy).empty();
}

bool is_valued_port(const SemanticProgram& program, const core::RawId& id) {
  const auto* port = find_definition_as<graph::PortDefinition>(program.definitions, id);
  if (port == nullptr) return false;
  const auto* signal = std::get_if<graph::port_payload::Signal>(&port->payload);
  return signal != nullptr && signal->direction == graph::SignalDirection::Output;
}

}  // namespace zentar::sem
