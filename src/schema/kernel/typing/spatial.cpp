#include "schema/kernel/typing/spatial.hpp"

#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "schema/kernel/typing/arithmetic.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using core::ScalarDomain;
using namespace typing_detail;

template <class D>
const support::Volume<D>* volume_of(const ExpressionType<D>& type) {
  return type.support ? std::get_if<support::Volume<D>>(&type.support->value) : nullptr;
}

// A spatial axis extent must be a positive portable u32.
std::optional<std::uint32_t> spatial_extent(std::uint64_t dimensions) {
  if (dimensions == 0 || dimensions > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(dimensions);
}

template <class D>
std::expected<core::DimExponents, KernelTypingError<D>> spatial_derivative_dimension(
    const core::DimExponents& dimension) {
  auto result = core::dim_exponents_quotient(dimension, base_dimension(kLengthExponent));
  if (!result)
    return std::unexpected(KernelTypingError<D>::dimension_overflow("spatial derivative"));
  return *result;
}

// The extents without the last, SpatialCartesian while any remain.
template <class D>
TypingResult<D> contract_last_axis(const core::ValueType& type, const core::DimExponents& dimension,
                                   std::optional<ExpressionSupport<D>> support) {
  std::vector<std::uint32_t> extents(type.shape.extents.begin(), type.shape.extents.end() - 1);
  const bool spatial = !extents.empty();
  return derive_value_type(type.scalar_domain, dimension, std::move(extents), spatial,
                           std::move(support));
}

}  // namespace

template <class D>
TypingResult<D> type_gradient(ExpressionType<D> operand) {
  const core::ValueType& type = operand.value_type;
  if (!is_real_or_complex(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  if (!operand.support) return std::unexpected(Kind::GradientRequiresSpatialSupport);
  const support::Volume<D>* volume = volume_of(operand);
  if (!volume) return std::unexpected(Kind::GradientRequiresVolume);
  const bool spatial = type.frame == core::ValueFrame::SpatialCartesian;
  if (type.array_rank != 0 || spatial == type.shape.extents.empty()) {
    return std::unexpected(Kind::IncompatibleFrame);
  }
  const auto d = spatial_extent(volume->dimensions);
  if (!d) return std::unexpected(Kind::SpatialExtentInvalid);
  std::vector<std::uint32_t> extents = type.shape.extents;
  extents.push_back(*d);
  const auto dimension = ZT_TRY(spatial_derivative_dimension<D>(type.dimension));
  return derive_value_type(type.scalar_domain, dimension, std::move(extents), true,
                           std::move(operand.support));
}

template <class D>
TypingResult<D> type_divergence(ExpressionType<D> operand) {
  const core::ValueType& type = operand.value_type;
  if (!is_real_or_complex(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  if (!operand.support) return std::unexpected(Kind::DivergenceRequiresSpatialSupport);
  const support::Volume<D>* volume = volume_of(operand);
  if (!volume) return std::unexpected(Kind::DivergenceRequiresVolume);
  if (type.shape.extents.empty()) return std::unexpected(Kind::DivergenceRequiresTensor);
  if (type.frame != core::ValueFrame::SpatialCartesian || type.array_rank != 0) {
    return std::unexpected(Kind::IncompatibleFrame);
  }
  if (type.shape.extents.back() != volume->dimensions) {
    return std::unexpected(Kind::DivergenceRequiresTensor);
  }
  const auto dimension = ZT_TRY(spatial_derivative_dimension<D>(type.dimension));
  return contract_last_axis(type, dimension, std::move(operand.support));
}

template <class D>
TypingResult<D> type_symmetric_part(ExpressionType<D> operand) {
  const core::ValueType& type = operand.value_type;
  if (is_boolean_or_enum(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  const support::Volume<D>* volume = volume_of(operand);
  if (!volume) return std::unexpected(Kind::SymmetricPartRequiresVolume);
  const std::vector<std::uint32_t>& extents = type.shape.extents;
  if (extents.size() != 2 || type.frame != core::ValueFrame::SpatialCartesian ||
      type.array_rank != 0 || extents[0] != volume->dimensions || extents[1] != extents[0]) {
    return std::unexpected(Kind::SymmetricPartRequiresSquareSpatialTensor);
  }
  return operand;
}

template <class D>
TypingResult<D> type_isotropic_lift(ExpressionType<D> operand) {
  const core::ValueType& type = operand.value_type;
  if (is_boolean_or_enum(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  const support::Volume<D>* volume = volume_of(operand);
  if (!volume) return std::unexpected(Kind::IsotropicLiftRequiresVolume);
  if (!type.shape.extents.empty() || type.frame != core::ValueFrame::Invariant) {
    return std::unexpected(Kind::IsotropicLiftRequiresInvariantScalar);
  }
  const auto d = spatial_extent(volume->dimensions);
  if (!d) return std::unexpected(Kind::SpatialExtentInvalid);
  return derive_value_type(type.scalar_domain, type.dimension, {*d, *d}, true,
                           std::move(operand.support));
}

template <class D>
TypingResult<D> type_boundary_operator(ExpressionType<D> operand,
                                       std::optional<ExpressionSupport<D>> applies_on,
                                       bool normal) {
  if (!applies_on) return std::unexpected(Kind::BoundaryOperatorRequiresBoundaryScope);
  std::vector<const D*> parents;
  std::uint64_t dimensions = 0;
  if (const auto* boundary = std::get_if<support::Boundary<D>>(&applies_on->value)) {
    parents = {&boundary->parent};
    dimensions = boundary->dimensions;
  } else if (const auto* interface =
                 std::get_if<support::PhysicalInterface<D>>(&applies_on->value)) {
    parents = {&interface->parents[0], &interface->parents[1]};
    dimensions = interface->dimensions;
  } else {
    return std::unexpected(Kind::BoundaryOperatorRequiresBoundaryScope);
  }
  const support::Volume<D>* volume = volume_of(operand);
  bool on_parent = false;
  if (volume && volume->dimensions == dimensions) {
    for (const D* parent : parents) on_parent = on_parent || volume->domain == *parent;
  }
  if (!normal) {
    if (!on_parent) return std::unexpected(Kind::BoundaryOperandSupportMismatch);
    return ExpressionType<D>{std::move(operand.value_type), std::move(applies_on)};
  }
  if (!on_parent && !(operand.support && *operand.support == *applies_on)) {
    return std::unexpected(Kind::BoundaryOperandSupportMismatch);
  }
  const core::ValueType& type = operand.value_type;
  if (type.shape.extents.empty() || type.shape.extents.back() != dimensions) {
    return std::unexpected(Kind::NormalRequiresTensor);
  }
  if (type.frame != core::ValueFrame::SpatialCartesian || type.array_rank != 0) {
    return std::unexpected(Kind::IncompatibleFrame);
  }
  return contract_last_axis(type, type.dimension, std::move(applies_on));
}

template <class D>
TypingResult<D> type_field_derivative(ExpressionType<D> field, std::uint32_t order) {
  const core::ValueType& type = field.value_type;
  if (!is_real_or_complex(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  const core::DimRatio time = type.dimension.values[kTimeExponent];
  // p - n*q in 64 bits cannot overflow: |p|, q < 2^31 and n < 2^32.
  const std::int64_t numerator =
      std::int64_t{time.num} - std::int64_t{order} * std::int64_t{time.den};
  std::optional<core::DimExponents> dimension;
  if (std::in_range<std::int32_t>(numerator)) {
    std::array<std::array<std::int32_t, 2>, core::kBaseDimensionCount> ratios{};
    for (std::size_t i = 0; i < ratios.size(); ++i) {
      ratios[i] = {type.dimension.values[i].num, type.dimension.values[i].den};
    }
    ratios[kTimeExponent][0] = static_cast<std::int32_t>(numerator);
    dimension = core::dim_exponents_from_ratios(ratios);
  }
  if (!dimension)
    return std::unexpected(KernelTypingError<D>::dimension_overflow("Field derivative"));
  auto value = core::value_type_with_dimension(std::move(field.value_type), *dimension);
  if (!value) return std::unexpected(Kind::ScalarDomainMismatch);
  return ExpressionType<D>{std::move(*value), std::move(field.support)};
}

#define ZT_INSTANTIATE_SPATIAL(D)                                                             \
  template TypingResult<D> type_gradient(ExpressionType<D>);                                  \
  template TypingResult<D> type_divergence(ExpressionType<D>);                                \
  template TypingResult<D> type_symmetric_part(ExpressionType<D>);                            \
  template TypingResult<D> type_isotropic_lift(ExpressionType<D>);                            \
  template TypingResult<D> type_boundary_operator(ExpressionType<D>,                          \
                                                  std::optional<ExpressionSupport<D>>, bool); \
  template TypingResult<D> type_field_derivative(ExpressionType<D>, std::uint32_t);

ZT_INSTANTIATE_SPATIAL(UnnamedDomain)
ZT_INSTANTIATE_SPATIAL(core::RawId)
ZT_INSTANTIATE_SPATIAL(NamedDomain)

#undef ZT_INSTANTIATE_SPATIAL

}  // namespace zentar::schema
