#pragma once
// The coordinate-map nodes of the expression graph and the property
// annotation of a node. A map names at least one source coordinate and at
// least one target assignment, and an action of a map factor takes exactly
// one direction per mapped row; these shapes are checked here, before the
// builder checks the operand ids. An annotation records that a node's value
// is one occurrence of a property evaluation, so that later stages can find
// the property behind a value. Every refusal is a ZT0301 error without
// details and leaves the builder unchanged.

#include <vector>

#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"

namespace zentar::schema {

// `value` pulled back along the map from the `source` coordinates to the
// target coordinates of `at`, each paired with its assignment.
core::Expected<ExprId> push_coordinate_pullback(ExprDagBuilder& builder, ExprId value,
                                                std::vector<ExprId> source,
                                                std::vector<ExprIdPair> at);

core::Expected<ExprId> push_coordinate_map_factor(ExprDagBuilder& builder,
                                                  CoordinateMapFactorKind factor,
                                                  std::vector<ExprId> source,
                                                  std::vector<ExprIdPair> at);

// The action of the map factor `value` on `parameter` along `directions`,
// one per `at` pair of that factor.
core::Expected<ExprId> push_coordinate_map_factor_action(ExprDagBuilder& builder, ExprId value,
                                                         ExprId parameter,
                                                         std::vector<ExprId> directions);

// Attaches `release` to node `row`, which must be an unannotated node that
// computes exactly the release's meaning: a Constant of the same literal, or
// an application of the release's definition (of the table's interpolant
// for a table), compared by digest.
core::Expected<void> annotate_property(ExprDagBuilder& builder, ExprId row,
                                       PropertyRelease release);

}  // namespace zentar::schema
