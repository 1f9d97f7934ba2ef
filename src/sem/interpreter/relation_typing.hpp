#pragma once
// The recheck of a Relation whose typing was recorded earlier: its graph,
// typed afresh, must be the recorded graph, and every condition must still
// have a well-typed residual. The answer is no error or one kernel typing
// error, which the caller turns into a diagnostic.

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "core/ontology.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::sem {

using RelationTypingError = schema::KernelTypingError<core::RawId>;
using RelationExpressionType = schema::ExpressionType<core::RawId>;
using RelationSupport = schema::ExpressionSupport<core::RawId>;

struct RecordedRelationTyping {
  const schema::ExprDag* graph = nullptr;  // borrowed; roots are (left, right) per condition
  // None for a Relation recorded as one plain equation.
  std::optional<std::vector<schema::ConditionKind>> condition_kinds;
  bool skip_residual_check = false;
};

struct FreshRelationTyping {
  const schema::ExprDag* graph = nullptr;         // borrowed
  std::span<const RelationExpressionType> types;  // one per node
};

// The residual of a condition from its two operands: an inequality or a
// complementarity needs two real invariant scalars, a complementarity also
// equal supports (and gives the left operand's type); an equality or an
// inequality is typed as the difference of its sides.
std::expected<RelationExpressionType, RelationTypingError> binary_operand_typing(
    schema::ConditionKind kind, const RelationExpressionType& left,
    const RelationExpressionType& right);

// Checks the fresh typing against the recorded one and types each condition
// that has a root pair; unless skipped, each residual's support must match
// the expected scope (`expected_context`: none for a Relation without one).
std::expected<void, RelationTypingError> relation_side_pair_typing(
    const RecordedRelationTyping& recorded, const FreshRelationTyping& fresh,
    const std::optional<RelationSupport>& expected_context);

}  // namespace zentar::sem
