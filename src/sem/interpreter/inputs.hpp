#pragma once
// Where reference evaluations read symbol values: one lookup over the state
// of the run that its callers assemble, and the small adapters that hand
// such lookups to the demand evaluator.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Borrowed maps of the run's state; a null map is an empty one. Everything
// must outlive the context.
struct ReferenceInputContext {
  const SemanticProgram* program = nullptr;
  const ValueMap* field_values = nullptr;
  const ValueMap* port_values = nullptr;
  const ValueMap* next_values = nullptr;
  const RealMap* real_field_values = nullptr;
  const RealMap* previous_values = nullptr;
  const RealMap* real_next_values = nullptr;
  const RealMap* real_port_values = nullptr;  // searched first
  const RealMap* more_real_port_values = nullptr;
  const DerivativeMap* derivative_values = nullptr;
  const RawIdMap* signal_drivers = nullptr;
  const PortQuantityMap* port_quantities = nullptr;  // searched first
  const PortQuantityMap* more_port_quantities = nullptr;
  double time = 0.0;
};

// The context over the store alone: its typed maps, its real Field values as
// the previous values, its derivatives, and its real Port and port-quantity
// values as the second maps (the first ones, and the real Field and Next
// maps, are left for a candidate point).
ReferenceInputContext store_input_context(const SemanticProgram& program,
                                          const ReferenceValues& values,
                                          const RawIdMap* signal_drivers, double time);
// The same, with the store's real Field values also as the current values.
ReferenceInputContext reference_input_context(const SemanticProgram& program,
                                              const ReferenceValues& values,
                                              const RawIdMap* signal_drivers, double time);

// The symbol's value, or none when the context holds none (never a failure).
std::optional<core::ValueLiteral> accepted_input_value(const schema::ExprSymbol& symbol,
                                                       const ReferenceInputContext& context);

// Keyed by the Port as named, without driver replacement.
std::optional<double> port_quantity_value(PortQuantityKind kind, const core::Ulid& port,
                                          const ReferenceInputContext& context);

// The provider of reference execution: accepted_input_value over a context.
class ReferenceInputProvider final : public SymbolValueSource {
 public:
  explicit ReferenceInputProvider(ReferenceInputContext context) : context_(context) {}
  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override;

 private:
  ReferenceInputContext context_;
};

enum class DirectInputMode : std::uint8_t {
  Exact = 0,  // only Parameters and exactly held symbols have values
  Any = 1,
};

// The inputs of direct assignments: in the exact mode a solved symbol has no
// value. Any symbol without a value raises the missing-input flag.
class DirectAssignmentInputs final : public SymbolValueSource {
 public:
  DirectAssignmentInputs(DirectInputMode mode, ReferenceInputContext context)
      : mode_(mode), context_(context) {}
  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override;
  std::optional<core::ValueLiteral> direct_assignment_input_value(const schema::ExprSymbol& symbol);
  bool missing_input() const { return missing_input_; }

 private:
  DirectInputMode mode_;
  ReferenceInputContext context_;
  bool missing_input_ = false;
};

// Every root of the graph, no point, no further demands.
core::Expected<std::vector<core::ValueLiteral>> evaluate_graph_roots(
    const core::RawId& owner, const schema::ExprDag& graph,
    std::shared_ptr<ValueSource> value_source);

// ZT0701 at "operator-ir", "input-slots".
core::Diagnostic input_slot_diagnostic(std::string_view message);

}  // namespace zentar::sem
