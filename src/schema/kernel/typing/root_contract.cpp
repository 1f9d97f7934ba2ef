#include "schema/kernel/typing/root_contract.hpp"

#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using typing_detail::is_real_or_complex;

template <class D>
const ExpressionType<D>* typed_root(ExprId root,
                                    std::span<const std::optional<ExpressionType<D>>> types) {
  if (root >= types.size() || !types[root]) return nullptr;
  return &*types[root];
}

template <class D>
void check_scoped(ExprId root, const ExpressionType<D>& type,
                  const std::optional<ExpressionSupport<D>>& scope, RootErrors<D>& errors) {
  if (!root_support_matches(type.support, scope)) {
    errors.emplace_back(root, KernelTypingError<D>::residual_support_mismatch(type.support, scope));
  }
}

}  // namespace

template <class D>
bool root_support_matches(const std::optional<ExpressionSupport<D>>& root,
                          const std::optional<ExpressionSupport<D>>& scope) {
  if (!root || !scope) return !root && !scope;
  return support_anchor(*root) == support_anchor(*scope);
}

template <class D>
RootErrors<D> type_equation_root_pairs(std::span<const ExprId> roots,
                               std::span<const std::optional<ExpressionType<D>>> types,
                               const std::optional<ExpressionSupport<D>>* scope) {
  RootErrors<D> errors;
  if (roots.size() % 2 != 0) {
    errors.emplace_back(roots.front(), Kind::ScalarDomainMismatch);
    return errors;
  }
  for (std::size_t i = 0; i < roots.size(); i += 2) {
    const ExpressionType<D>* left = typed_root(roots[i], types);
    const ExpressionType<D>* right = typed_root(roots[i + 1], types);
    if (!left || !right) continue;
    auto common = check_boolean_operands(*left, *right);
    if (!common) {
      errors.emplace_back(roots[i], std::move(common).error());
    } else if (scope) {
      check_scoped(roots[i], *common, *scope, errors);
    }
  }
  return errors;
}

template <class D>
RootErrors<D> check_expression_roots(std::span<const ExprId> roots,
                                     std::span<const std::optional<ExpressionType<D>>> types,
                                     const std::optional<ExpressionSupport<D>>& relation_support,
                                     RootContract contract) {
  switch (contract) {
    case RootContract::ScopedEquationPairs:
      return type_equation_root_pairs(roots, types, &relation_support);
    case RootContract::EquationPairs:
      return type_equation_root_pairs<D>(roots, types, nullptr);
    case RootContract::Numeric:
    case RootContract::NumericAlternate:
    case RootContract::ScopedNumericResiduals:
    case RootContract::ScopedRealScalarResiduals:
      break;
    default:
      return {};
  }
  RootErrors<D> errors;
  for (const ExprId root : roots) {
    const ExpressionType<D>* type = typed_root(root, types);
    if (!type) continue;
    const core::ValueType& value = type->value_type;
    if (contract == RootContract::ScopedRealScalarResiduals) {
      if (!value.shape.extents.empty() || value.frame != core::ValueFrame::Invariant ||
          value.scalar_domain != core::ScalarDomain::Real) {
        errors.emplace_back(root, Kind::RootRequiresRealScalar);
        continue;
      }
    } else if (!is_real_or_complex(value.scalar_domain)) {
      errors.emplace_back(root, Kind::ScalarDomainMismatch);
      continue;
    }
    if (contract == RootContract::ScopedNumericResiduals ||
        contract == RootContract::ScopedRealScalarResiduals) {
      check_scoped(root, *type, relation_support, errors);
    }
  }
  return errors;
}

#define ZT_INSTANTIATE_ROOTS(D)                                                              \
  template bool root_support_matches(const std::optional<ExpressionSupport<D>>&,             \
                                     const std::optional<ExpressionSupport<D>>&);            \
  template RootErrors<D> type_equation_root_pairs(std::span<const ExprId>,                           \
                                          std::span<const std::optional<ExpressionType<D>>>, \
                                          const std::optional<ExpressionSupport<D>>*);       \
  template RootErrors<D> check_expression_roots(                                             \
      std::span<const ExprId>, std::span<const std::optional<ExpressionType<D>>>,            \
      const std::optional<ExpressionSupport<D>>&, RootContract);

ZT_INSTANTIATE_ROOTS(UnnamedDomain)
ZT_INSTANTIATE_ROOTS(core::RawId)
ZT_INSTANTIATE_ROOTS(NamedDomain)

#undef ZT_INSTANTIATE_ROOTS

}  // namespace zentar::schema
