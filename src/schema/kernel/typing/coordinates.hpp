#pragma once
// Typing of coordinates: a Coordinate symbol against the support of its
// Domain, the partial derivative of a value by one coordinate, and the
// evaluation of a value at points bound to all the coordinates of its
// support.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/node_dispatch.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The Coordinate symbol of node `id`, or null when `id` is outside the graph
// or names another node.
const symbol::Coordinate* coordinate_symbol(const ExprDag& dag, ExprId id);

// Coordinate `axis` of the factor Domain `factor` of `support`: a Real
// scalar in the factor's unit (a length on a Volume, or on a Boundary whose
// parent is the factor), carrying the whole support.
template <class D>
TypingResult<D> type_coordinate_symbol(const D& factor, std::uint64_t axis,
                                       std::optional<ExpressionSupport<D>> support);

// d value / d coordinate: two real scalars, the coordinate on a Coordinates
// or Volume support; the quotient dimension on the common support.
template <class D>
TypingResult<D> type_coordinate_partial(ExpressionType<D> value, ExpressionType<D> coordinate);

// The rule of an Evaluate node: every coordinate of one Coordinates or Volume
// support bound once, to a lumped real scalar in that coordinate's unit. The
// value's type without support, or untyped when an operand is. At most
// kMaxPointEvaluationBindings bindings.
template <class D>
OperatorNodeOutcome<D> type_point_evaluation(const ExprDag& dag, const expr::Evaluate& node,
                                         std::span<const std::optional<ExpressionType<D>>> earlier);

}  // namespace zentar::schema
