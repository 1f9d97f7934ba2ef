#include "sem/interpreter/relation_typing.hpp"

#include <algorithm>
#include <cstddef>

#include "schema/kernel/typing/root_contract.hpp"

namespace zentar::sem {

namespace {

using Kind = schema::KernelTypingErrorKind;

bool is_real_invariant_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real && type.shape.extents.empty() &&
         type.frame == core::ValueFrame::Invariant;
}

}  // namespace

std::expected<RelationExpressionType, RelationTypingError> binary_operand_typing(
    schema::ConditionKind kind, const RelationExpressionType& left,
    const RelationExpressionType& right) {
  if (kind == schema::ConditionKind::Inequality || kind == schema::ConditionKind::Complementarity) {
    if (!is_real_invariant_scalar(left.value_type) || !is_real_invariant_scalar(right.value_type))
      return std::unexpected(RelationTypingError(Kind::RootRequiresRealScalar));
  }
  if (kind == schema::ConditionKind::Complementarity) {
    if (left.support != right.support)
      return std::unexpected(
          RelationTypingError::residual_support_mismatch(left.support, right.support));
    return left;
  }
  return schema::check_boolean_operands(left, right);
}

std::expected<void, RelationTypingError> relation_side_pair_typing(
    const RecordedRelationTyping& recorded, const FreshRelationTyping& fresh,
    const std::optional<RelationSupport>& expected_context) {
  if (recorded.graph == nullptr || fresh.graph == nullptr || !(*fresh.graph == *recorded.graph))
    return std::unexpected(RelationTypingError(Kind::ScalarDomainMismatch));
  const std::vector<schema::ExprId>& roots = fresh.graph->roots();
  const std::vector<schema::ConditionKind> kinds =
      recorded.condition_kinds.value_or(std::vector{schema::ConditionKind::Equality});
  const std::size_t conditions = std::min(roots.size() / 2, kinds.size());
  for (std::size_t j = 0; j < conditions; ++j) {
    const schema::ExprId left = roots[2 * j];
    const schema::ExprId right = roots[2 * j + 1];
    if (left >= fresh.types.size() || right >= fresh.types.size())
      return std::unexpected(RelationTypingError(Kind::ScalarDomainMismatch));
    auto residual = binary_operand_typing(kinds[j], fresh.types[left], fresh.types[right]);
    if (!residual) return std::unexpected(std::move(residual.error()));
    if (!recorded.skip_residual_check &&
        !schema::root_support_matches(residual->support, expected_context))
      return std::unexpected(
          RelationTypingError::residual_support_mismatch(residual->support, expected_context));
  }
  return {};
}

}  // namespace zentar::sem
