#pragma once
// Boundary junctions: a conserving or spatial-periodic Connection of
// boundary-physical Ports, written as one typed expression graph. With the
// members p0 (the anchor), p1, ..., pk the roots are the k trace differences
// PortTrace(pi) - PortTrace(p0) in member order, then the flux sum
// ((PortFlux(p0) + PortFlux(p1)) + ...) + PortFlux(pk): traces agree across
// the junction and fluxes balance. A spatial-periodic junction anchors on its
// lower-side Port and carries its periodic chart.

#include <optional>

#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "sem/program/periodic_pair.hpp"
#include "sem/program/program_typing.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

struct TypedBoundaryJunction {
  TypedExpression typed;
  core::Ulid connection;
  std::optional<PeriodicPair> chart;  // spatial-periodic junctions only
};

// Reads the program and changes nothing; returns the first failure only.
core::Expected<TypedBoundaryJunction> type_boundary_junction(const SemanticProgram& program,
                                                             const core::Ulid& connection);

}  // namespace zentar::sem
