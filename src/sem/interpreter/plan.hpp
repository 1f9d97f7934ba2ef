#pragma once
// The tables of a reference execution that the solves work from, and the
// diagnostics and graph paths every reference solve shares. The tables are
// filled by the planner; the solves only read them.

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/time.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The numbers that bound one reference execution; times are model seconds.
// Callers choose only the end time and the largest step.
struct ReferenceConfig {
  double end_time = 0.0;
  double max_step = 0.0;
  double initial_newton_guess = 0.0;
  double newton_absolute_tolerance = 1e-10;
  double newton_relative_tolerance = 1e-10;
  std::uint64_t newton_iteration_limit = 32;
  std::uint64_t accepted_step_budget = 1'000'000;
  double event_time_tolerance = 1e-10;
  double event_guard_tolerance = 1e-10;
  std::uint64_t event_localization_limit = 80;
  std::uint64_t event_commit_limit = 64;
  friend bool operator==(const ReferenceConfig&, const ReferenceConfig&) = default;
};

// The defaults with the caller's two values, validated.
core::Expected<ReferenceConfig> default_reference_config(double end_time, double max_step);
// The first failing field, in a fixed order, as ZT0501.
core::Expected<void> validate_reference_config(const ReferenceConfig& config);
// ZT0501 at "execution", "reference-config".
core::Diagnostic reference_config_diagnostic(std::string_view message);

enum class PortQuantityKind : std::uint8_t { Across = 0, Through = 1, PortTrace = 2 };

// One across, through or trace quantity of a physical junction; the whole
// record is its key.
struct PortQuantity {
  PortQuantityKind kind = PortQuantityKind::Across;
  std::uint64_t word = 0;  // 0 for Across and Through
  core::Ulid port;
  friend constexpr auto operator<=>(const PortQuantity&, const PortQuantity&) = default;
};

using RawIdMap = std::map<core::RawId, core::RawId, graph::RawIdOrder>;

struct PeriodicClock {
  core::RawId clock;
  core::RawId activation;
  schema::ModelTime period;
  schema::ModelTime next_tick;  // the phase at first
  std::uint64_t tick_index = 0;
  graph::RawIdSet relations;
};

struct EventRoot {
  schema::ExprDag guard;
  core::RawId activation;
  graph::RawIdSet relations;
  schema::EventDirection direction = schema::EventDirection::Any;
};

struct ReferenceExecutionPlan {
  std::vector<PeriodicClock> periodic_clocks;  // in Activation key order
  std::vector<EventRoot> event_roots;          // sorted by Activation key
  // The junction residuals of each conserving Connection, in Connection key
  // order: its potential equalities, then its flow balance.
  std::vector<PhysicalJunction> physical_subsystems;
  std::vector<PortQuantity> port_quantities;
  graph::RawIdSet initial_relations;
  graph::RawIdSet continuous_relations;
  // Field key to the highest time-derivative order a continuous Relation reads.
  std::map<core::RawId, std::uint32_t, graph::RawIdOrder> derivative_orders;
  graph::RawIdSet algebraic_fields;
  graph::RawIdSet valued_ports;
  RawIdMap signal_drivers;  // signal Port to its effective driver
  graph::RawIdSet fields;
};

// Session mode plans a stepping session; initialization mode also admits
// the real or complex values fresh initialization can solve.
enum class ReferenceMode : std::uint8_t { Session = 0, Initialization = 1 };

// Whether the program can be executed on the reference path, and its tables;
// the first refusal otherwise.
core::Expected<ReferenceExecutionPlan> plan_reference_execution(const SemanticProgram& program,
                                                                ReferenceMode mode);
// Session mode, then real scalar evolving Fields and structural balance.
core::Expected<ReferenceExecutionPlan> plan_reference_session(const SemanticProgram& program);

// ZT0302 at time zero when the Fields, Parameters and signal Ports hold more
// than a million scalar components together.
core::Expected<void> check_reference_storage_budget(const SemanticProgram& program);

// Real scalars, invariant Integer or Real channel arrays, the plain Boolean,
// Integers without array axes and scalar Enums.
bool is_reference_value_type(const core::ValueType& type);

// The symbols the Relation's equations read, in node order.
core::Expected<std::vector<schema::ExprSymbol>> relation_symbols(const SemanticProgram& program,
                                                                 const core::RawId& relation);

// Each driven signal Port's effective driver; the first admission diagnostic.
core::Expected<RawIdMap> signal_driver_map(const SemanticProgram& program);

// "execution", the stage, and "t=" with the time in fixed-point notation
// with 17 digits after the point ("inf", "-inf", "NaN" without digits).
core::GraphPath reference_graph_path(std::string_view stage, double time);
// ZT0302 at the stage "reference" at `time`.
core::Diagnostic reference_diagnostic(std::string_view message, double time);

// A Field that takes its value from a clock's input: it has a ClockedBy
// edge and is no state Field, so it does not hold a value of its own.
bool is_input_field(const SemanticProgram& program, const core::RawId& id);
// A signal Port that drives its own value (an Output); physical Ports and
// Inputs carry none.
bool is_valued_port(const SemanticProgram& program, const core::RawId& id);

}  // namespace zentar::sem
