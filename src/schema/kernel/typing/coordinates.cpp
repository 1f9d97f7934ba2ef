#include "schema/kernel/typing/coordinates.hpp"

#include <utility>
#include <vector>

#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;

core::DimExponents length_dimension() {
  return typing_detail::base_dimension(typing_detail::kLengthExponent);
}

bool is_real_lumped_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real && type.shape.extents.empty() &&
         type.array_rank == 0;
}

using typing_detail::is_coordinates_or_volume;

}  // namespace

const symbol::Coordinate* coordinate_symbol(const ExprDag& dag, ExprId id) {
  if (id >= dag.nodes().size()) return nullptr;
  const auto* node = std::get_if<expr::Symbol>(&dag.nodes()[id].kind);
  return node ? std::get_if<symbol::Coordinate>(&node->symbol.value) : nullptr;
}

template <class D>
TypingResult<D> type_coordinate_symbol(const D& factor, std::uint64_t axis,
                                       std::optional<ExpressionSupport<D>> support) {
  if (!support) return std::unexpected(Kind::CoordinateRequiresSpatialScope);
  std::optional<std::pair<core::DimExponents, std::uint64_t>> unit_and_axes;
  if (const auto* coordinates = std::get_if<support::Coordinates<D>>(&support->value)) {
    for (const CoordinateFactor<D>& f : coordinates->factors) {
      if (f.domain == factor) {
        unit_and_axes.emplace(f.unit, f.axes);
        break;
      }
    }
  } else if (const auto* volume = std::get_if<support::Volume<D>>(&support->value)) {
    if (volume->domain == factor) unit_and_axes.emplace(length_dimension(), volume->dimensions);
  } else if (const auto* boundary = std::get_if<support::Boundary<D>>(&support->value)) {
    if (boundary->parent == factor) {
      unit_and_axes.emplace(length_dimension(), boundary->dimensions);
    }
  }
  if (!unit_and_axes) return std::unexpected(Kind::CoordinateFactorMismatch);
  const auto& [unit, axes] = *unit_and_axes;
  if (axis >= axes) {
    return std::unexpected(KernelTypingError<D>::coordinate_axis_out_of_range(axis, axes));
  }
  return ExpressionType<D>{core::plain_real_type(unit), std::move(support)};
}

template <class D>
TypingResult<D> type_coordinate_partial(ExpressionType<D> value, ExpressionType<D> coordinate) {
  if (!is_coordinates_or_volume(coordinate.support)) {
    return std::unexpected(Kind::CoordinatePartialRequiresCoordinate);
  }
  if (!is_real_lumped_scalar(value.value_type) || !is_real_lumped_scalar(coordinate.value_type)) {
    return std::unexpected(Kind::RootRequiresRealScalar);
  }
  auto support = ZT_TRY(additive_support(std::move(value.support), std::move(coordinate.support)));
  const auto dimension =
      core::dim_exponents_quotient(value.value_type.dimension, coordinate.value_type.dimension);
  if (!dimension) {
    return std::unexpected(KernelTypingError<D>::dimension_overflow("coordinate partial"));
  }
  return ExpressionType<D>{core::plain_real_type(*dimension), std::move(support)};
}

template <class D>
OperatorNodeOutcome<D> type_point_evaluation(
    const ExprDag& dag, const expr::Evaluate& node,
    std::span<const std::optional<ExpressionType<D>>> earlier) {
  const auto fetch = [&earlier](ExprId id) -> const ExpressionType<D>* {
    return id < earlier.size() && earlier[id] ? &*earlier[id] : nullptr;
  };
  const ExpressionType<D>* value = fetch(node.value);
  if (!value) return UntypedNode{};
  const KernelTypingError<D> refused(Kind::PointEvaluationRequiresExactCoordinates);
  if (node.at.empty() || node.at.size() > kMaxPointEvaluationBindings ||
      (node.side && node.at.size() != 1)) {
    return refused;
  }
  std::vector<const symbol::Coordinate*> bound;
  bound.reserve(node.at.size());
  const std::optional<ExpressionSupport<D>>* common = nullptr;
  for (const auto& [coordinate_id, point_id] : node.at) {
    const symbol::Coordinate* coordinate = coordinate_symbol(dag, coordinate_id);
    if (!coordinate) return refused;
    for (const symbol::Coordinate* earlier_one : bound) {
      if (earlier_one->factor == coordinate->factor && earlier_one->axis == coordinate->axis) {
        return refused;
      }
    }
    bound.push_back(coordinate);
    const ExpressionType<D>* coordinate_type = fetch(coordinate_id);
    const ExpressionType<D>* point = fetch(point_id);
    if (!coordinate_type || !point) return UntypedNode{};
    const auto& support = coordinate_type->support;
    if (!is_coordinates_or_volume(support) || support_dimension(*support) != node.at.size() ||
        (common && *common != support) || (value->support && value->support != support)) {
      return refused;
    }
    common = &support;
    const core::ValueType& p = point->value_type;
    if (point->support || p.dimension != coordinate_type->value_type.dimension ||
        !is_real_lumped_scalar(p) || p.frame != core::ValueFrame::Invariant) {
      return refused;
    }
  }
  return ExpressionType<D>{value->value_type, std::nullopt};
}

#define ZT_INSTANTIATE_COORDINATES(D)                                                     \
  template TypingResult<D> type_coordinate_symbol(const D&, std::uint64_t,                \
                                                  std::optional<ExpressionSupport<D>>);   \
  template TypingResult<D> type_coordinate_partial(ExpressionType<D>, ExpressionType<D>); \
  template OperatorNodeOutcome<D> type_point_evaluation(                                      \
      const ExprDag&, const expr::Evaluate&, std::span<const std::optional<ExpressionType<D>>>);

ZT_INSTANTIATE_COORDINATES(UnnamedDomain)
ZT_INSTANTIATE_COORDINATES(core::RawId)
ZT_INSTANTIATE_COORDINATES(NamedDomain)

#undef ZT_INSTANTIATE_COORDINATES

}  // namespace zentar::schema
