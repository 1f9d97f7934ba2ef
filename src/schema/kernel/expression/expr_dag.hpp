#pragma once
// The kernel's expression graph and its builder. A graph is an append-only
// list of nodes whose operands always precede their users (so id order is a
// topological order), one or more output roots, the closed table of the
// pure-operator definitions its applications use, keyed by digest, and the
// property annotations of its nodes. Finished graphs are immutable values;
// copies are deep.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/property_table.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// Ordered by the digest bytes, so iteration never depends on first use.
using PureOperatorTable = std::map<PureOperatorDigest, PureOperatorDefinition>;
using PropertyAnnotations = std::map<ExprId, PropertyRelease>;

class ExprDagBuilder;

// Invariants, established by finish_expr_dag:
// 1. every operand of node i is below i;
// 2. nodes and roots are non-empty, every root is a node id (repeats kept);
// 3. the keys of definitions are exactly the digests the applications use;
// 4. every application has exactly its definition's formal count arguments;
// 5. the node count fits 32 bits.
class ExprDag {
 public:
  const std::vector<ExprNode>& nodes() const { return nodes_; }
  const std::vector<ExprId>& roots() const { return roots_; }
  const PureOperatorTable& definitions() const { return definitions_; }
  const PropertyAnnotations& properties() const { return properties_; }

  friend bool operator==(const ExprDag&, const ExprDag&) = default;

 private:
  friend core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder,
                                                 std::span<const ExprId> roots);
  ExprDag() = default;

  std::vector<ExprNode> nodes_;
  std::vector<ExprId> roots_;
  PureOperatorTable definitions_;
  PropertyAnnotations properties_;
};

// The definition an application of `dag` applies. A finished graph always
// holds it; its absence is an internal fault (ZT0002), never a user error.
core::Expected<const PureOperatorDefinition*> applied_definition(
    const ExprDag& dag, const expr::PureOperatorApplication& application);

// Appends nodes one at a time; a refused append leaves the builder exactly
// as it was. Every refusal is a ZT0301 diagnostic.
class ExprDagBuilder {
 public:
  ExprDagBuilder() = default;

  const std::vector<ExprNode>& nodes() const { return nodes_; }
  const PureOperatorTable& definitions() const { return definitions_; }
  const PropertyAnnotations& properties() const { return properties_; }

 private:
  friend core::Expected<ExprId> push_expr_node(ExprDagBuilder& builder, ExprNode node);
  friend core::Expected<ExprId> add_pure_operator_application(
      ExprDagBuilder& builder, const PureOperatorDefinition& definition,
      std::span<const ExprId> arguments);
  friend core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder,
                                                 std::span<const ExprId> roots);
  friend ExprDagBuilder expr_dag_builder_from_dag(const ExprDag& dag);
  friend core::Expected<void> annotate_property(ExprDagBuilder& builder, ExprId row,
                                                PropertyRelease release);

  std::vector<ExprNode> nodes_;
  PureOperatorTable definitions_;
  PropertyAnnotations properties_;
};

// "expression ID <id> is not defined before use", at semantic.expression.<id>.
core::Diagnostic undefined_expr_id_diagnostic(std::uint64_t id);
// A caller's message at semantic.expression.pure-operator.
core::Diagnostic expression_diagnostic(std::string_view message);
core::Diagnostic expression_diagnostic(std::string&& message);
template <std::size_t N>
core::Diagnostic expression_diagnostic(const char (&message)[N]) {
  return expression_diagnostic(std::string_view(message, N - 1));
}

// The id the next node would get, or the node-limit refusal.
core::Expected<ExprId> next_expr_id(const ExprDagBuilder& builder);

// Appends any node except a PureOperatorApplication. Only the operand ids
// are checked (in field order); kinds, types and shapes are the typing's
// business.
core::Expected<ExprId> push_expr_node(ExprDagBuilder& builder, ExprNode node);

// The only way to append a PureOperatorApplication: checks the arity and the
// arguments, then interns a copy of the definition under its digest (an
// equal definition already there stays; an unequal one with the same digest
// is refused as a collision).
core::Expected<ExprId> add_pure_operator_application(ExprDagBuilder& builder,
                                                     const PureOperatorDefinition& definition,
                                                     std::span<const ExprId> arguments);
core::Expected<ExprId> add_pure_operator_application(ExprDagBuilder& builder,
                                                     const PureOperatorDefinition& definition,
                                                     ExprId argument);

// Consumes the builder: on success its storage moves into the graph, on
// refusal it is released.
core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, std::span<const ExprId> roots);
core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, ExprId root);
core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, ExprId first, ExprId second);

// A builder holding copies of the graph's nodes, definitions and properties
// (not its roots); the graph itself is untouched.
ExprDagBuilder expr_dag_builder_from_dag(const ExprDag& dag);

// Compare(x <= y) then Select(that, x, y); returns the Select. A refused
// Select leaves the Compare in place.
core::Expected<ExprId> push_min_node(ExprDagBuilder& builder, ExprId x, ExprId y);
// The same with >=.
core::Expected<ExprId> push_max_node(ExprDagBuilder& builder, ExprId x, ExprId y);

// Point evaluation bindings: between 1 and this many.
inline constexpr std::size_t kMaxPointEvaluationBindings = 64;

// Evaluate `value` at the bindings; a binding count outside 1 to 64 is
// refused before any other check.
core::Expected<ExprId> push_point_evaluation(ExprDagBuilder& builder, ExprId value,
                                             std::vector<ExprIdPair> bindings,
                                             std::optional<EvaluationSide> side);

core::Expected<ExprId> push_array_node(ExprDagBuilder& builder, std::span<const ExprId> elements);

}  // namespace zentar::schema
