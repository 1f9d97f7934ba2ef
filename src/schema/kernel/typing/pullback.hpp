#pragma once
// Typing of explicit coordinate maps: the pullback of an invariant scalar
// along a map from source coordinates to target coordinates, the scalar
// factors of such a map (signed Jacobian, volume scale, orientation) and the
// derivative of a factor by a Parameter or time. A map must name every
// coordinate of one source support and of one target support exactly once,
// and each row's assignment carries its target coordinate's unit.

#include <optional>
#include <span>
#include <utility>

#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/node_dispatch.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// (type of the target selector, type of the assignment) of one map row.
template <class D>
using MapRowTypes = std::pair<ExpressionType<D>, ExpressionType<D>>;

// The common Coordinates or Volume support of `selectors` when they name
// every coordinate of it exactly once and are all typed; else absent.
template <class D>
std::optional<ExpressionSupport<D>> exact_coordinate_inventory(
    const ExprDag& dag, std::span<const ExprId> selectors,
    std::span<const std::optional<ExpressionType<D>>> types);

// The value's type on the source support.
template <class D>
TypingResult<D> scalar_pullback_type(const ExpressionType<D>& value,
                                     std::span<const ExpressionType<D>> sources,
                                     std::span<const MapRowTypes<D>> rows);

// A Real scalar on the source support: the product of the target units over
// the product of the source units, row by row (dimensionless for the
// orientation).
template <class D>
TypingResult<D> coordinate_map_factor_type(CoordinateMapFactorKind kind,
                                           std::span<const ExpressionType<D>> sources,
                                           std::span<const MapRowTypes<D>> rows);

// The node rules. The outer error is an internal fault (ZT0002).
template <class D>
core::Expected<OperatorNodeOutcome<D>> type_pullback(
    const ExprDag& dag, const expr::Pullback& node,
    std::span<const std::optional<ExpressionType<D>>> types);
template <class D>
core::Expected<OperatorNodeOutcome<D>> type_coordinate_map_factor(
    const ExprDag& dag, const expr::CoordinateMapFactor& node,
    std::span<const std::optional<ExpressionType<D>>> types);
template <class D>
OperatorNodeOutcome<D> type_coordinate_map_factor_action(
    const ExprDag& dag, const expr::CoordinateMapFactorAction& node,
    std::span<const std::optional<ExpressionType<D>>> types);

}  // namespace zentar::schema
