#include "schema/kernel/typing/boolean.hpp"

#include <utility>
#include <variant>

#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using typing_detail::is_index;

template <class D>
std::expected<void, KernelTypingError<D>> check_condition(const ExpressionType<D>& operand) {
  if (!is_plain_boolean(operand.value_type)) return std::unexpected(Kind::ScalarDomainMismatch);
  return {};
}

bool is_ordering(Comparison comparison) {
  return comparison != Comparison::Equal && comparison != Comparison::NotEqual;
}

}  // namespace

template <class D>
TypingResult<D> type_not(ExpressionType<D> operand) {
  ZT_TRY_VOID(check_condition(operand));
  return operand;
}

template <class D>
TypingResult<D> type_and_or(ExpressionType<D> left, ExpressionType<D> right) {
  ZT_TRY_VOID(check_condition(left));
  ZT_TRY_VOID(check_condition(right));
  return check_boolean_operands(std::move(left), std::move(right));
}

template <class D>
TypingResult<D> type_comparison(ExpressionType<D> left, Comparison comparison,
                                ExpressionType<D> right) {
  const core::ValueType& l = left.value_type;
  const core::ValueType& r = right.value_type;
  for (const core::ValueType* operand : {&l, &r}) {
    if (!operand->shape.extents.empty() || operand->frame != core::ValueFrame::Invariant) {
      return std::unexpected(Kind::ScalarDomainMismatch);
    }
  }
  for (const core::ValueType* operand : {&l, &r}) {
    if (operand->scalar_domain == core::ScalarDomain::Integer &&
        !operand->dimension.is_dimensionless()) {
      return std::unexpected(Kind::ScalarDomainMismatch);
    }
  }
  if (is_index(l) || is_index(r)) {
    if (is_ordering(comparison) || !core::value_types_equal(l, r)) {
      return std::unexpected(Kind::ScalarDomainMismatch);
    }
  } else if (is_ordering(comparison)) {
    const bool both_real =
        l.scalar_domain == core::ScalarDomain::Real && r.scalar_domain == core::ScalarDomain::Real;
    const bool both_integer = l.scalar_domain == core::ScalarDomain::Integer &&
                              r.scalar_domain == core::ScalarDomain::Integer;
    if (!both_real && !both_integer) return std::unexpected(Kind::ScalarDomainMismatch);
  }
  auto combined = ZT_TRY(check_boolean_operands(std::move(left), std::move(right)));
  return ExpressionType<D>{core::plain_boolean_type(), std::move(combined.support)};
}

template <class D>
TypingResult<D> type_select(ExpressionType<D> condition, ExpressionType<D> then_value,
                            ExpressionType<D> else_value) {
  ZT_TRY_VOID(check_condition(condition));
  // No promotion between branches: a Real and a Complex branch do not join.
  if (!core::value_types_equal(then_value.value_type, else_value.value_type)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  auto combined = ZT_TRY(check_boolean_operands(std::move(then_value), std::move(else_value)));
  auto support = additive_support(std::move(condition.support), std::move(combined.support));
  if (!support) return std::unexpected(std::move(support).error());
  return ExpressionType<D>{std::move(combined.value_type), std::move(*support)};
}

template <class D>
TypingResult<D> type_require(ExpressionType<D> condition, ExpressionType<D> value) {
  ZT_TRY_VOID(check_condition(condition));
  auto support = additive_support(std::move(condition.support), std::move(value.support));
  if (!support) return std::unexpected(std::move(support).error());
  return ExpressionType<D>{std::move(value.value_type), std::move(*support)};
}

template <class D>
TypingResult<D> type_ordered_choice(ExpressionType<D> a, ExpressionType<D> b) {
  auto condition = ZT_TRY(type_comparison(a, Comparison::LessEqual, b));
  return type_select(std::move(condition), std::move(a), std::move(b));
}

template <class D>
TypingResult<D> type_enum_case(ExpressionType<D> selector,
                               std::vector<ExpressionType<D>> branches) {
  if (!std::holds_alternative<core::meaning::Enum>(selector.value_type.meaning)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  auto condition = ZT_TRY(type_comparison(selector, Comparison::Equal, selector));
  if (branches.empty()) return std::unexpected(Kind::ScalarDomainMismatch);
  auto running = ZT_TRY(type_select(condition, branches.front(), branches.front()));
  for (std::size_t i = 1; i < branches.size(); ++i) {
    running = ZT_TRY(type_select(condition, std::move(running), std::move(branches[i])));
  }
  return running;
}

#define ZT_INSTANTIATE_BOOLEAN(D)                                                                \
  template TypingResult<D> type_not(ExpressionType<D>);                                          \
  template TypingResult<D> type_and_or(ExpressionType<D>, ExpressionType<D>);                    \
  template TypingResult<D> type_comparison(ExpressionType<D>, Comparison, ExpressionType<D>);    \
  template TypingResult<D> type_select(ExpressionType<D>, ExpressionType<D>, ExpressionType<D>); \
  template TypingResult<D> type_require(ExpressionType<D>, ExpressionType<D>);                   \
  template TypingResult<D> type_ordered_choice(ExpressionType<D>, ExpressionType<D>);            \
  template TypingResult<D> type_enum_case(ExpressionType<D>, std::vector<ExpressionType<D>>);

ZT_INSTANTIATE_BOOLEAN(UnnamedDomain)
ZT_INSTANTIATE_BOOLEAN(core::RawId)
ZT_INSTANTIATE_BOOLEAN(NamedDomain)

#undef ZT_INSTANTIATE_BOOLEAN

}  // namespace zentar::schema
