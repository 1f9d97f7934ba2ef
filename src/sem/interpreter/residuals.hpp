#pragma once
// The residual vector of a reference Newton solve at a candidate point: left
// minus right of every equation of the active Relations that is not a direct
// assignment, then every junction equation, one coordinate per real
// component (two per complex component).

#include <span>
#include <vector>

#include "core/expected.hpp"
#include "graph/records.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Symbols read the candidate's real Field, next-Field and derivative values,
// its Port and port-quantity values before the store's, and the store's
// real Field values as the previous values.
core::Expected<std::vector<double>> evaluate_residuals(
    const SemanticProgram& program, const graph::RawIdSet& active_relations,
    const ReferenceValues& values, const NumericalPoint& candidate, const RawIdMap& signal_drivers,
    std::span<const PhysicalJunction> junctions, double time);

}  // namespace zentar::sem
