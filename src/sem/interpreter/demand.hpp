#pragma once
// Demand-driven evaluation of kernel expression graphs: only the nodes the
// requested roots need are computed, each once, with an explicit work stack;
// Select, Require, And and Or are lazy. Symbol values come from a value
// source supplied by the caller.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::sem {

struct SemanticProgram;
struct EvaluationPoint;

// Shared limit of one evaluation: value components stored, graph nodes
// admitted by evaluations that carry a program.
inline constexpr std::uint64_t kExpressionWorkBudget = 1'000'000;
// Point evaluations nest at most this deep.
inline constexpr std::uint32_t kMaxPointEvaluationDepth = 128;

// The partial of a Field along one coordinate (factor Domain and axis).
struct FieldPartial {
  core::RawId field;
  core::RawId factor;
  std::uint64_t axis = 0;
  friend bool operator==(const FieldPartial&, const FieldPartial&) = default;
};

using DemandRequest = std::variant<schema::ExprSymbol, FieldPartial>;

// Where evaluations read symbol values. Both operations give a value or one
// diagnostic; the evaluator calls only `demand`.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual core::Expected<core::ValueLiteral> value(const DemandRequest& request,
                                                   const EvaluationPoint* point) = 0;
  virtual core::Expected<core::ValueLiteral> demand(const DemandRequest& request,
                                                    const EvaluationPoint* point) = 0;
};

// The caller's provider of symbol values: a value, nothing when the symbol
// is unbound, or a diagnostic.
class SymbolValueSource {
 public:
  virtual ~SymbolValueSource() = default;
  virtual core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) = 0;
};

// The reference value source around a provider; both operations are
// `reference_demand_value`.
std::shared_ptr<ValueSource> reference_value_source(std::shared_ptr<SymbolValueSource> provider);

// A Field partial is refused; an unbound symbol is ZT0502 "no
// reference-execution value is available for " and its rendering.
core::Expected<core::ValueLiteral> reference_demand_value(SymbolValueSource& provider,
                                                          const DemandRequest& request);

// Shared by every nested evaluation of one call so that the counters are.
struct DemandContext {
  core::RawId owner;
  std::shared_ptr<ValueSource> value_source;
  const schema::ExprDag* graph = nullptr;
  const SemanticProgram* program = nullptr;  // optional
  std::uint64_t component_work = 0;
  std::uint64_t graph_work = 0;
};

// One value per requested root, in request order, or the first failure.
// `depth` is 0 at the top and grows by one per nested point evaluation.
core::Expected<std::vector<core::ValueLiteral>> evaluate_demand(
    DemandContext& context, std::span<const schema::ExprId> roots, const EvaluationPoint* point,
    std::uint32_t depth);

// Every root of the graph at depth 0 with fresh counters. The program is kept
// only when a point is given or the graph needs it (map factors, pullbacks,
// point evaluations).
core::Expected<std::vector<core::ValueLiteral>> evaluate_graph_at_point(
    const core::RawId& owner, std::shared_ptr<ValueSource> value_source,
    const schema::ExprDag& graph, const SemanticProgram& program, const EvaluationPoint* point);

// Depth 0, no point, no program, fresh counters, the reference value source.
core::Expected<std::vector<core::ValueLiteral>> evaluate_with_reference_source(
    const core::RawId& owner, const schema::ExprDag& graph, std::span<const schema::ExprId> roots,
    std::shared_ptr<SymbolValueSource> provider);

// The double and dimension of a scalar Real literal, else ZT0001.
core::Expected<std::pair<double, core::DimExponents>> accepted_rate_value(
    const core::ValueLiteral& value);

// --- Helpers shared with the other evaluators ----------------------------

// ZT0001 "expression evaluation exceeds the one-million component work budget".
core::Diagnostic expression_budget_error();
// Adds `amount` to `counter` unless the sum would pass the budget or overflow;
// a refusal leaves the counter unchanged.
core::Expected<void> charge_expression_work(std::uint64_t& counter, std::uint64_t amount);

// The memo value of an operand, else ZT0301 with the node's graph path.
core::Expected<core::ValueLiteral> demand_operand(
    const std::vector<std::optional<core::ValueLiteral>>& memo, const core::RawId& owner,
    schema::ExprId operand);

// The owner's entity path, then "expression" and the node id.
core::GraphPath expression_graph_path(const core::RawId& owner, schema::ExprId node);
core::Diagnostic attach_expression_path(core::Diagnostic diagnostic, const core::RawId& owner,
                                        schema::ExprId node);

core::Diagnostic exact_operation_error(core::ValueLiteralError error);
core::Diagnostic typing_diagnostic(const schema::KernelTypingError<core::RawId>& error);
core::Diagnostic spatial_expression_error(std::string_view text);
core::Diagnostic spatial_expression_error(core::ValueLiteralError error);

core::Expected<bool> require_scalar_boolean(const core::ValueLiteral& value);
core::Expected<void> require_channel_value(const core::ValueLiteral& value);
core::Expected<core::ValueLiteral> compare_values(schema::Comparison comparison,
                                                  const core::ValueLiteral& left,
                                                  const core::ValueLiteral& right);

// "Field(<ULID>)", "Coordinate { support: .., factor: .., axis: 1 }", "Time".
std::string render_kernel_symbol(const schema::ExprSymbol& symbol);

// --- Entry points of program admission -----------------------------------

// Every root of `graph` at the optional point (evaluate_graph_at_point).
core::Expected<std::vector<core::ValueLiteral>> evaluate_instantaneous_point(
    const SemanticProgram& program, const core::RawId& owner, const schema::ExprDag& graph,
    const EvaluationPoint* point, std::shared_ptr<ValueSource> value_source);

// The memo values of `operands`, in order; the first missing one fails.
core::Expected<std::vector<core::ValueLiteral>> fetch_operand_values(
    const std::vector<std::optional<core::ValueLiteral>>& memo, const core::RawId& owner,
    std::span<const schema::ExprId> operands);

// Each source must be a Coordinate Symbol node (else ZT0301); their values
// in order, read at the point when one is given.
core::Expected<std::vector<core::ValueLiteral>> evaluate_jacobian_sources(
    DemandContext& context, std::span<const schema::ExprId> sources, const EvaluationPoint* point,
    std::uint32_t depth);

schema::ExpressionSupport<core::RawId> clone_expression_support(
    const schema::ExpressionSupport<core::RawId>& support);

// The number of a scalar Real literal (ZT0001 otherwise).
core::Expected<double> value_literal_to_real(const core::ValueLiteral& value);
// A scalar Real literal of the quantity; ZT0505 when it is not finite.
core::Expected<core::ValueLiteral> quantity_literal(const core::DynQuantity& quantity);

}  // namespace zentar::sem
