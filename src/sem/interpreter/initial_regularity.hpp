#pragma once
// Initial regularity: before an accepted initial point may start a run, the
// Jacobian of the square initialization solve is recomputed at that point by
// forward-mode differentiation of the equations (no difference quotients)
// and must not be singular. Nothing here changes the point.

#include <optional>
#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/inputs.hpp"
#include "sem/interpreter/newton.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/tangents.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The point fresh initialization accepted: the unknowns in solve order and
// their coordinates, at the initial time.
struct AcceptedSolve {
  std::span<const NumericalUnknown> unknowns;
  double time = 0.0;
  std::span<const double> coordinates;
};

// What every lookup of the analysis reads: the point over the store, at the
// initial time. Borrows everything.
struct RegularityContext {
  const SemanticProgram* program = nullptr;
  const ReferenceExecutionPlan* plan = nullptr;
  const NumericalPoint* point = nullptr;
  const ReferenceValues* values = nullptr;  // the store overlaid with the point
  double time = 0.0;
  ReferenceInputContext inputs() const;
};

// Left and right rows of one equation, one row per scalar component.
struct EquationJacobianRows {
  std::vector<std::vector<double>> left;
  std::vector<std::vector<double>> right;
};

core::Expected<void> analyze_initial_regularity(
    const SemanticProgram& program, const ReferenceExecutionPlan& plan,
    const ReferenceValues& values, const AcceptedSolve& solve, const graph::RawIdSet& relations,
    std::span<const ScalarDescriptorTangent> tangents, const ReferenceNewtonControls& controls,
    const core::GraphPath& stage_path);

// The rows of the (left, right) root pairs of `graph`, or of its one-sided
// roots (each with zero right rows) when `pairs` is empty, over the columns
// of the unknowns.
core::Expected<std::vector<EquationJacobianRows>> initial_relation_jacobian_rows(
    const RegularityContext& context, const schema::ExprDag& graph,
    std::span<const schema::ExprId> roots, bool two_sided,
    std::span<const NumericalUnknown> unknowns);

// The position of the first unknown the symbol of an input slot names: a
// Field or Pre symbol its Field variable, a Derivative the Field derivative
// of that order, a Next the next-Field unknown, a Port (after replacement by
// its signal driver) the Port variable, Across and Through the port quantity.
std::optional<std::size_t> is_block_input(const schema::ExprSymbol& symbol,
                                          std::span<const NumericalUnknown> slots,
                                          const RawIdMap& signal_drivers);

// ZT0504 at the initialization stage of `time` when the dense solve gave
// nothing.
core::Expected<void> require_nonsingular_initial_jacobian(
    const std::optional<std::vector<double>>& solved, double time);

}  // namespace zentar::sem
