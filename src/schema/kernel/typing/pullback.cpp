#include "schema/kernel/typing/pullback.hpp"

#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using typing_detail::is_coordinates_or_volume;

template <class D>
const ExpressionType<D>* typed_entry(std::span<const std::optional<ExpressionType<D>>> types,
                                     ExprId id) {
  return id < types.size() && types[id] ? &*types[id] : nullptr;
}

// Real, no extents, array rank 0, invariant frame; `ordinary` also asks for
// meaning Ordinary (the full "Real scalar" of a map factor).
bool is_real_scalar(const core::ValueType& type, bool ordinary) {
  return type.scalar_domain == core::ScalarDomain::Real && type.shape.extents.empty() &&
         type.array_rank == 0 && type.frame == core::ValueFrame::Invariant &&
         (!ordinary || std::holds_alternative<core::meaning::Ordinary>(type.meaning));
}

template <class D>
bool absent_or_equal(const std::optional<ExpressionSupport<D>>& support,
                     const std::optional<ExpressionSupport<D>>& expected) {
  return !support || support == expected;
}

std::vector<ExprId> target_selectors(std::span<const ExprIdPair> at) {
  std::vector<ExprId> targets;
  targets.reserve(at.size());
  for (const ExprIdPair& row : at) targets.push_back(row.first);
  return targets;
}

core::Diagnostic invariant_failure(std::string_view what) {
  return core::new_error_diagnostic("ZT0002", what);
}

// The types of the source selectors and of the rows; every one was checked
// typed before.
template <class D>
core::Expected<std::pair<std::vector<ExpressionType<D>>, std::vector<MapRowTypes<D>>>> map_types(
    std::span<const ExprId> source, std::span<const ExprIdPair> at,
    std::span<const std::optional<ExpressionType<D>>> types) {
  std::vector<ExpressionType<D>> sources;
  sources.reserve(source.size());
  for (const ExprId id : source) {
    const ExpressionType<D>* type = typed_entry(types, id);
    if (!type) return std::unexpected(invariant_failure("validated coordinate"));
    sources.push_back(*type);
  }
  std::vector<MapRowTypes<D>> rows;
  rows.reserve(at.size());
  for (const auto& [target, assignment] : at) {
    const ExpressionType<D>* target_type = typed_entry(types, target);
    if (!target_type) return std::unexpected(invariant_failure("validated coordinate"));
    const ExpressionType<D>* assignment_type = typed_entry(types, assignment);
    if (!assignment_type) return std::unexpected(invariant_failure("validated map"));
    rows.emplace_back(*target_type, *assignment_type);
  }
  return std::pair{std::move(sources), std::move(rows)};
}

// Steps shared by Pullback and CoordinateMapFactor: every operand typed,
// both selector lists exact inventories, then the pullback of `value`.
template <class D>
core::Expected<OperatorNodeOutcome<D>> pullback_outcome(
    const ExprDag& dag, ExprId value, std::span<const ExprId> source,
    std::span<const ExprIdPair> at, std::span<const std::optional<ExpressionType<D>>> types) {
  const ExpressionType<D>* value_type = typed_entry(types, value);
  if (!value_type) return UntypedNode{};
  for (const ExprId id : source) {
    if (!typed_entry(types, id)) return UntypedNode{};
  }
  for (const auto& [target, assignment] : at) {
    if (!typed_entry(types, target) || !typed_entry(types, assignment)) return UntypedNode{};
  }
  const std::vector<ExprId> targets = target_selectors(at);
  if (!exact_coordinate_inventory<D>(dag, source, types) ||
      !exact_coordinate_inventory<D>(dag, targets, types)) {
    return KernelTypingError<D>(Kind::CoordinatePullbackRequiresExactMap);
  }
  auto [sources, rows] = ZT_TRY(map_types<D>(source, at, types));
  auto result = scalar_pullback_type<D>(*value_type, sources, rows);
  if (!result) return std::move(result).error();
  return std::move(*result);
}

}  // namespace

template <class D>
std::optional<ExpressionSupport<D>> exact_coordinate_inventory(
    const ExprDag& dag, std::span<const ExprId> selectors,
    std::span<const std::optional<ExpressionType<D>>> types) {
  if (selectors.empty()) return std::nullopt;
  std::set<std::pair<core::Ulid, std::uint64_t>> seen;
  const std::optional<ExpressionSupport<D>>* common = nullptr;
  for (const ExprId id : selectors) {
    const symbol::Coordinate* coordinate = coordinate_symbol(dag, id);
    if (!coordinate || !seen.emplace(coordinate->factor, coordinate->axis).second) {
      return std::nullopt;
    }
    const ExpressionType<D>* type = typed_entry(types, id);
    if (!type || !is_coordinates_or_volume(type->support)) return std::nullopt;
    if (!common) {
      common = &type->support;
    } else if (*common != type->support) {
      return std::nullopt;
    }
  }
  if (support_dimension(**common) != seen.size()) return std::nullopt;
  return *common;
}

template <class D>
TypingResult<D> scalar_pullback_type(const ExpressionType<D>& value,
                                     std::span<const ExpressionType<D>> sources,
                                     std::span<const MapRowTypes<D>> rows) {
  const KernelTypingError<D> refused(Kind::CoordinatePullbackRequiresExactMap);
  if (sources.empty() || !sources.front().support || rows.empty() || !rows.front().first.support) {
    return std::unexpected(refused);
  }
  const auto& source_support = sources.front().support;
  const auto& target_support = rows.front().first.support;
  if (!is_coordinates_or_volume(source_support) || !is_coordinates_or_volume(target_support) ||
      sources.size() != support_dimension(*source_support) ||
      rows.size() != support_dimension(*target_support)) {
    return std::unexpected(refused);
  }
  for (const ExpressionType<D>& source : sources) {
    if (source.support != source_support) return std::unexpected(refused);
  }
  const core::ValueType& v = value.value_type;
  if (!v.shape.extents.empty() || v.array_rank != 0 || v.frame != core::ValueFrame::Invariant ||
      (v.scalar_domain != core::ScalarDomain::Real &&
       v.scalar_domain != core::ScalarDomain::Complex) ||
      !absent_or_equal(value.support, target_support)) {
    return std::unexpected(refused);
  }
  for (const auto& [target, assignment] : rows) {
    if (target.support != target_support || !is_real_scalar(assignment.value_type, false) ||
        assignment.value_type.dimension != target.value_type.dimension ||
        !absent_or_equal(assignment.support, source_support)) {
      return std::unexpected(refused);
    }
  }
  return ExpressionType<D>{v, source_support};
}

template <class D>
TypingResult<D> coordinate_map_factor_type(CoordinateMapFactorKind kind,
                                           std::span<const ExpressionType<D>> sources,
                                           std::span<const MapRowTypes<D>> rows) {
  if (rows.empty() || sources.size() != rows.size()) {
    return std::unexpected(Kind::CoordinatePullbackRequiresExactMap);
  }
  auto pulled = ZT_TRY(scalar_pullback_type<D>(rows.front().first, sources, rows));
  core::DimExponents dimension = core::DimExponents::dimensionless();
  if (kind != CoordinateMapFactorKind::Orientation) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto quotient = core::dim_exponents_quotient(rows[i].first.value_type.dimension,
                                                         sources[i].value_type.dimension);
      const auto product =
          quotient ? core::dim_exponents_product(dimension, *quotient) : std::nullopt;
      if (!product) {
        return std::unexpected(KernelTypingError<D>::dimension_overflow("coordinate Jacobian"));
      }
      dimension = *product;
    }
  }
  return ExpressionType<D>{core::plain_real_type(dimension), std::move(pulled.support)};
}

template <class D>
core::Expected<OperatorNodeOutcome<D>> type_pullback(
    const ExprDag& dag, const expr::Pullback& node,
    std::span<const std::optional<ExpressionType<D>>> types) {
  return pullback_outcome<D>(dag, node.value, node.source, node.at, types);
}

template <class D>
core::Expected<OperatorNodeOutcome<D>> type_coordinate_map_factor(
    const ExprDag& dag, const expr::CoordinateMapFactor& node,
    std::span<const std::optional<ExpressionType<D>>> types) {
  // The shape of the map is tested before any operand is looked at.
  if (node.at.empty() || node.source.size() != node.at.size()) {
    return KernelTypingError<D>(Kind::CoordinatePullbackRequiresExactMap);
  }
  auto pulled =
      ZT_TRY(pullback_outcome<D>(dag, node.at.front().first, node.source, node.at, types));
  if (!std::holds_alternative<ExpressionType<D>>(pulled)) return pulled;
  auto [sources, rows] = ZT_TRY(map_types<D>(node.source, node.at, types));
  auto result = coordinate_map_factor_type<D>(node.factor, sources, rows);
  if (!result) return std::move(result).error();
  return std::move(*result);
}

template <class D>
OperatorNodeOutcome<D> type_coordinate_map_factor_action(
    const ExprDag& dag, const expr::CoordinateMapFactorAction& node,
    std::span<const std::optional<ExpressionType<D>>> types) {
  const KernelTypingError<D> refused(Kind::CoordinatePullbackRequiresExactMap);
  const auto& nodes = dag.nodes();
  const auto* factor = node.value < nodes.size()
                           ? std::get_if<expr::CoordinateMapFactor>(&nodes[node.value].kind)
                           : nullptr;
  const auto* parameter = node.parameter < nodes.size()
                              ? std::get_if<expr::Symbol>(&nodes[node.parameter].kind)
                              : nullptr;
  if (!factor || factor->at.size() != node.directions.size() || !parameter ||
      !(std::holds_alternative<symbol::Parameter>(parameter->symbol.value) ||
        std::holds_alternative<symbol::Time>(parameter->symbol.value))) {
    return refused;
  }
  const ExpressionType<D>* factor_type = typed_entry(types, node.value);
  const ExpressionType<D>* parameter_type = typed_entry(types, node.parameter);
  if (!factor_type || !parameter_type) return UntypedNode{};
  if (!is_real_scalar(parameter_type->value_type, true) || parameter_type->support) return refused;
  const core::DimExponents& per = parameter_type->value_type.dimension;
  for (std::size_t i = 0; i < node.directions.size(); ++i) {
    const ExpressionType<D>* assignment = typed_entry(types, factor->at[i].second);
    const ExpressionType<D>* direction = typed_entry(types, node.directions[i]);
    if (!assignment || !direction) return UntypedNode{};
    if (!is_real_scalar(direction->value_type, true)) return refused;
    const auto unit = core::dim_exponents_product(direction->value_type.dimension, per);
    if (!unit || *unit != assignment->value_type.dimension) return refused;
    if (direction->support && direction->support != factor_type->support) return refused;
  }
  const auto dimension = core::dim_exponents_quotient(factor_type->value_type.dimension, per);
  if (!dimension) return refused;
  return ExpressionType<D>{core::plain_real_type(*dimension), factor_type->support};
}

#define ZT_INSTANTIATE_PULLBACK(D)                                                                 \
  template std::optional<ExpressionSupport<D>> exact_coordinate_inventory(                         \
      const ExprDag&, std::span<const ExprId>, std::span<const std::optional<ExpressionType<D>>>); \
  template TypingResult<D> scalar_pullback_type(const ExpressionType<D>&,                          \
                                                std::span<const ExpressionType<D>>,                \
                                                std::span<const MapRowTypes<D>>);                  \
  template TypingResult<D> coordinate_map_factor_type(CoordinateMapFactorKind,                     \
                                                      std::span<const ExpressionType<D>>,          \
                                                      std::span<const MapRowTypes<D>>);            \
  template core::Expected<OperatorNodeOutcome<D>> type_pullback(                                       \
      const ExprDag&, const expr::Pullback&, std::span<const std::optional<ExpressionType<D>>>);   \
  template core::Expected<OperatorNodeOutcome<D>> type_coordinate_map_factor(                          \
      const ExprDag&, const expr::CoordinateMapFactor&,                                            \
      std::span<const std::optional<ExpressionType<D>>>);                                          \
  template OperatorNodeOutcome<D> type_coordinate_map_factor_action(                                   \
      const ExprDag&, const expr::CoordinateMapFactorAction&,                                      \
      std::span<const std::optional<ExpressionType<D>>>);

ZT_INSTANTIATE_PULLBACK(UnnamedDomain)
ZT_INSTANTIATE_PULLBACK(core::RawId)
ZT_INSTANTIATE_PULLBACK(NamedDomain)

#undef ZT_INSTANTIATE_PULLBACK

}  // namespace zentar::schema
