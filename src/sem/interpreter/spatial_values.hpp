#pragma once
// Values of spatial operators at an exact point through the analytic
// polynomial profile: a real polynomial in the Cartesian coordinates of the
// point, built from constants, bound Parameters, negation, sums, products,
// non-negative integer powers, pure-operator applications of the same kind,
// gradients, divergences, and traces and normal components on the point's
// own boundary. Each result component is compiled into a closed
// pure-operator definition whose formals are the point's coordinates and the
// components of every leaf; gradients and divergences become exact symbolic
// derivatives with respect to coordinate formals. Unknown Field values are
// refused: their spatial derivatives would need a reconstruction.

#include <cstdint>
#include <span>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/evaluation_point.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Per result component: compile calls, integer-power factors and inlined
// definition nodes together; and the nesting of compile calls.
inline constexpr std::uint64_t kPolynomialStepBudget = 1000000;
inline constexpr std::uint32_t kMaxPolynomialDepth = 128;

// The value of `root` of `graph` (owned by `owner`) at `point`, with the
// root's value type. Parameters are read through the demand operation of
// `parameters` at the point. `component_work` is the caller's running
// count; the work done here stays counted after a failure.
core::Expected<core::ValueLiteral> evaluate_spatial_polynomial(
    const SemanticProgram& program, const core::RawId& owner, const schema::ExprDag& graph,
    schema::ExprId root, const EvaluationPoint& point, std::uint64_t& component_work,
    ValueSource& parameters);

// The row-major multi-index of a flat position (last axis fastest).
std::vector<std::uint32_t> unravel_component_index(std::span<const std::uint32_t> extents,
                                                   std::uint64_t position);

}  // namespace zentar::sem
