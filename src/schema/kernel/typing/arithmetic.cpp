#include "schema/kernel/typing/arithmetic.hpp"

#include <utility>
#include <variant>

#include "schema/kernel/pure_operator/unary_math_rule.hpp"
#include "schema/kernel/pure_operator/instantiation.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using core::ScalarDomain;
using namespace typing_detail;

template <class D>
KernelTypingError<D> value_type_error(core::ValueTypeError error) {
  switch (error) {
    case core::ValueTypeError::ArrayExtent:
    case core::ValueTypeError::ComponentCountOverflow:
      return Kind::SpatialExtentInvalid;
    case core::ValueTypeError::DimensionOverflow:
      return KernelTypingError<D>::dimension_overflow("value type derivation");
    default:
      return Kind::IncompatibleFrame;
  }
}

template <class D>
TypingResult<D> scalar_result(core::ValueType type, std::optional<ExpressionSupport<D>> support) {
  return ExpressionType<D>{std::move(type), std::move(support)};
}

// The offset of a count vector (left) by the right operand; see type_addition.
template <class D>
TypingResult<D> type_counts_offset(ExpressionType<D> left, ExpressionType<D> right) {
  const core::ValueType& l = left.value_type;
  const core::ValueType& r = right.value_type;
  const core::FiniteBasis& counts = std::get<core::meaning::Counts>(l.meaning).basis;
  const auto atomic_space = [](const core::FiniteBasis& basis) {
    return basis.second ? std::nullopt : std::optional<core::FiniteSpaceId>(basis.space);
  };
  std::optional<core::FiniteSpaceId> right_space;
  if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&r.meaning)) {
    right_space = atomic_space(coordinates->basis);
  }
  if (std::holds_alternative<core::meaning::Counts>(r.meaning) ||
      atomic_space(counts) != right_space || l.shape.extents != r.shape.extents ||
      l.dimension != r.dimension || l.frame != r.frame) {
    return std::unexpected(
        KernelTypingError<D>::additive_type_mismatch(std::move(left), std::move(right)));
  }
  auto support = ZT_TRY(additive_support(std::move(left.support), std::move(right.support)));
  return ExpressionType<D>{std::move(left.value_type), std::move(support)};
}

}  // namespace

template <class D>
TypingResult<D> derive_value_type(ScalarDomain domain, const core::DimExponents& dimension,
                                  std::vector<std::uint32_t> extents, bool spatial,
                                  std::optional<ExpressionSupport<D>> support) {
  auto type = core::new_value_type(domain, dimension, std::move(extents), spatial);
  if (!type) return std::unexpected(value_type_error<D>(type.error()));
  return ExpressionType<D>{std::move(*type), std::move(support)};
}

template <class D>
std::expected<void, KernelTypingError<D>> require_integer_scalar(const ExpressionType<D>& operand) {
  const core::ValueType& type = operand.value_type;
  if (is_index(type) || type.scalar_domain != ScalarDomain::Integer || !is_invariant_scalar(type) ||
      !type.dimension.is_dimensionless()) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  return {};
}

template <class D>
std::expected<core::ValueType, KernelTypingError<D>> type_finite_scaling(
    const core::ValueType& finite, const core::ValueType& scalar, bool division) {
  if (!is_real_or_complex(finite.scalar_domain) || !is_real_or_complex(scalar.scalar_domain)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  if (!is_invariant_scalar(scalar)) return std::unexpected(Kind::MultiplicationRequiresScalar);
  // Real and Complex always combine.
  const ScalarDomain domain = common_scalar_domain(finite.scalar_domain, scalar.scalar_domain)
                                  .value_or(ScalarDomain::Complex);
  const auto dimension = division ? core::dim_exponents_quotient(finite.dimension, scalar.dimension)
                                  : core::dim_exponents_product(finite.dimension, scalar.dimension);
  if (!dimension) {
    return std::unexpected(KernelTypingError<D>::dimension_overflow("finite scaling"));
  }
  core::ValueTypeResult<core::ValueType> result =
      std::unexpected(core::ValueTypeError::FiniteSpaceType);
  if (const auto* map = std::get_if<core::meaning::LinearMap>(&finite.meaning)) {
    result = core::linear_map_value_type(map->source, map->target, domain, *dimension);
  } else if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&finite.meaning)) {
    result = core::coordinates_value_type(coordinates->basis, domain, *dimension);
  } else {
    return std::unexpected(Kind::FiniteBasisMismatch);
  }
  if (!result) return std::unexpected(value_type_error<D>(result.error()));
  return std::move(*result);
}

template <class D>
TypingResult<D> type_addition(ExpressionType<D> left, ExpressionType<D> right) {
  if (!is_numeric(left.value_type.scalar_domain) || !is_numeric(right.value_type.scalar_domain) ||
      is_index(left.value_type) || is_index(right.value_type)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  if (std::holds_alternative<core::meaning::Counts>(left.value_type.meaning)) {
    return type_counts_offset(std::move(left), std::move(right));
  }
  return type_additive(std::move(left), std::move(right));
}

template <class D>
TypingResult<D> type_quotient_remainder(ExpressionType<D> left, ExpressionType<D> right) {
  ZT_TRY_VOID(require_integer_scalar(left));
  ZT_TRY_VOID(require_integer_scalar(right));
  return type_additive(std::move(left), std::move(right));
}

template <class D>
TypingResult<D> type_multiplication(ExpressionType<D> left, ExpressionType<D> right) {
  const core::ValueType& l = left.value_type;
  const core::ValueType& r = right.value_type;
  if (!is_numeric(l.scalar_domain) || !is_numeric(r.scalar_domain)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  if (is_finite(l) || is_finite(r)) {
    // The finite operand comes first, so that IncompatibleSupport names its
    // support as `left`.
    ExpressionType<D>& first = is_finite(l) ? left : right;
    ExpressionType<D>& second = is_finite(l) ? right : left;
    auto value = ZT_TRY(type_finite_scaling<D>(first.value_type, second.value_type, false));
    auto support =
        ZT_TRY(multiplicative_support(std::move(first.support), std::move(second.support)));
    return ExpressionType<D>{std::move(value), std::move(support)};
  }
  if (is_index(l) || is_index(r)) return std::unexpected(Kind::ScalarDomainMismatch);
  if (l.scalar_domain == ScalarDomain::Integer && !core::value_types_equal(l, r)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  if (!is_invariant_scalar(l) && !is_invariant_scalar(r)) {
    return std::unexpected(Kind::MultiplicationRequiresScalar);
  }
  const core::ValueType& shaped = !is_invariant_scalar(l) ? l : r;
  auto value = core::common_value_type(shaped, l);
  if (value) value = core::common_value_type(std::move(*value), r);
  if (!value) return std::unexpected(Kind::ScalarDomainMismatch);
  const auto dimension = core::dim_exponents_product(l.dimension, r.dimension);
  if (!dimension)
    return std::unexpected(KernelTypingError<D>::dimension_overflow("multiplication"));
  auto typed = core::value_type_with_dimension(std::move(*value), *dimension);
  if (!typed) return std::unexpected(Kind::ScalarDomainMismatch);
  auto support = ZT_TRY(multiplicative_support(std::move(left.support), std::move(right.support)));
  return ExpressionType<D>{std::move(*typed), std::move(support)};
}

template <class D>
TypingResult<D> type_division(ExpressionType<D> numerator, ExpressionType<D> denominator) {
  const core::ValueType& n = numerator.value_type;
  const core::ValueType& d = denominator.value_type;
  if (!is_real_or_complex(n.scalar_domain) || !is_numeric(d.scalar_domain)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  if (!is_invariant_scalar(d)) return std::unexpected(Kind::DivisionDenominatorNotScalar);
  if (is_finite(n)) {
    auto value = ZT_TRY(type_finite_scaling<D>(n, d, true));
    auto support = ZT_TRY(
        multiplicative_support(std::move(numerator.support), std::move(denominator.support)));
    return ExpressionType<D>{std::move(value), std::move(support)};
  }
  auto value = core::common_value_type(n, d);
  if (!value) return std::unexpected(Kind::ScalarDomainMismatch);
  const auto dimension = core::dim_exponents_quotient(n.dimension, d.dimension);
  if (!dimension) return std::unexpected(KernelTypingError<D>::dimension_overflow("division"));
  auto typed = core::value_type_with_dimension(std::move(*value), *dimension);
  if (!typed) return std::unexpected(Kind::ScalarDomainMismatch);
  auto support =
      ZT_TRY(multiplicative_support(std::move(numerator.support), std::move(denominator.support)));
  return ExpressionType<D>{std::move(*typed), std::move(support)};
}

template <class D>
TypingResult<D> type_integer_power(ExpressionType<D> base, std::int32_t exponent) {
  const core::ValueType& b = base.value_type;
  if (!is_real_or_complex(b.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  if (!is_invariant_scalar(b)) return std::unexpected(Kind::PowerRequiresScalar);
  const auto dimension = core::dim_exponents_power(b.dimension, exponent, 1);
  if (!dimension) return std::unexpected(KernelTypingError<D>::dimension_overflow("integer power"));
  return derive_value_type(b.scalar_domain, *dimension, {}, false, std::move(base.support));
}

template <class D>
TypingResult<D> type_unary_math(UnaryMathFunction function, ExpressionType<D> operand) {
  auto value = unary_math_value_type(function, operand.value_type);
  if (value) return scalar_result(std::move(*value), std::move(operand.support));
  switch (value.error()) {
    case UnaryMathTypeError::PowerRequiresScalar:
      return std::unexpected(Kind::PowerRequiresScalar);
    case UnaryMathTypeError::MathRequiresDimensionlessScalar:
      return std::unexpected(Kind::MathRequiresDimensionlessScalar);
    case UnaryMathTypeError::DimensionOverflow:
      return std::unexpected(KernelTypingError<D>::dimension_overflow("unary mathematics"));
    case UnaryMathTypeError::IncompatibleFrame:
      return std::unexpected(Kind::IncompatibleFrame);
    case UnaryMathTypeError::SpatialExtentInvalid:
      return std::unexpected(Kind::SpatialExtentInvalid);
    default:
      // A forged function code admits no operand.
      return std::unexpected(Kind::ScalarDomainMismatch);
  }
}

template <class D>
TypingResult<D> type_ordinal(ExpressionType<D> operand) {
  if (!is_index(operand.value_type)) return std::unexpected(Kind::ScalarDomainMismatch);
  return scalar_result(core::plain_integer_type(), std::move(operand.support));
}

template <class D>
TypingResult<D> type_to_real(ExpressionType<D> operand) {
  ZT_TRY_VOID(require_integer_scalar(operand));
  return scalar_result(core::plain_real_type(core::DimExponents::dimensionless()),
                       std::move(operand.support));
}

template <class D>
TypingResult<D> type_to_integer(ExpressionType<D> operand) {
  const core::ValueType& type = operand.value_type;
  if (type.scalar_domain != ScalarDomain::Real || !type.shape.extents.empty() ||
      !type.dimension.is_dimensionless()) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  return scalar_result(core::plain_integer_type(), std::move(operand.support));
}

#define ZT_INSTANTIATE_ARITHMETIC(D)                                                      \
  template TypingResult<D> type_addition(ExpressionType<D>, ExpressionType<D>);           \
  template TypingResult<D> type_multiplication(ExpressionType<D>, ExpressionType<D>);     \
  template TypingResult<D> type_division(ExpressionType<D>, ExpressionType<D>);           \
  template TypingResult<D> type_quotient_remainder(ExpressionType<D>, ExpressionType<D>); \
  template TypingResult<D> type_integer_power(ExpressionType<D>, std::int32_t);           \
  template TypingResult<D> type_unary_math(UnaryMathFunction, ExpressionType<D>);         \
  template TypingResult<D> type_ordinal(ExpressionType<D>);                               \
  template TypingResult<D> type_to_real(ExpressionType<D>);                               \
  template TypingResult<D> type_to_integer(ExpressionType<D>);                            \
  template std::expected<void, KernelTypingError<D>> require_integer_scalar(              \
      const ExpressionType<D>&);                                                          \
  template std::expected<core::ValueType, KernelTypingError<D>> type_finite_scaling<D>(   \
      const core::ValueType&, const core::ValueType&, bool);                              \
  template TypingResult<D> derive_value_type(ScalarDomain, const core::DimExponents&,     \
                                             std::vector<std::uint32_t>, bool,            \
                                             std::optional<ExpressionSupport<D>>);

ZT_INSTANTIATE_ARITHMETIC(UnnamedDomain)
ZT_INSTANTIATE_ARITHMETIC(core::RawId)
ZT_INSTANTIATE_ARITHMETIC(NamedDomain)

#undef ZT_INSTANTIATE_ARITHMETIC

}  // namespace zentar::schema
