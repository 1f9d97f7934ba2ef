#pragma once
// The factors of an explicit coordinate map at an exact source point: the
// signed Jacobian determinant, its absolute value (the volume scale of a
// pulled-back integral) and the orientation sign, and their derivatives
// along direction expressions. The Jacobian is taken of the target
// expressions with respect to the source coordinates in forward mode, one
// real scalar row per target (then per direction), linearized once per
// source coordinate.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/evaluation_point.hpp"

namespace zentar::sem {

// The factor of `node` (a map factor, or the action of one when
// `directions` is given) at `point`, as a scalar Real literal of the node's
// type. `sources` are the source coordinate selectors, `targets` the
// (target selector, target expression) pairs, both of the factor.
core::Expected<core::ValueLiteral> evaluate_map_factor(
    DemandContext& context, schema::ExprId node, schema::CoordinateMapFactorKind factor,
    std::span<const schema::ExprId> sources, std::span<const schema::ExprIdPair> targets,
    const EvaluationPoint* point, std::optional<std::span<const schema::ExprId>> directions);

// Each source selector's Coordinate symbol, after checking that the point
// carries it.
core::Expected<std::vector<schema::symbol::Coordinate>> jacobian_source_seeds(
    const schema::ExprDag& graph, std::span<const schema::ExprId> sources,
    const EvaluationPoint& point);

// A factor of the row-major `order` x `order` map. A map whose inverse is
// numerically unresolved, or whose determinant underflows, is refused
// (ZT0505): a numerical zero is no evidence of singularity.
core::Expected<double> factorize_finite_map(std::span<const double> jacobian, std::size_t order,
                                            schema::CoordinateMapFactorKind factor);

// The derivative of a factor along the row-major direction matrix: the
// determinant's is det(J) tr(J^-1 D); the orientation's is zero.
core::Expected<double> finite_map_factor_derivative(std::span<const double> jacobian,
                                                    std::span<const double> directions,
                                                    std::size_t order,
                                                    schema::CoordinateMapFactorKind factor);

}  // namespace zentar::sem
