#pragma once
// The gate in front of the one-shot linear realization of a lumped network:
// a network qualifies only when every Relation is a plain algebraic relation
// between across and through quantities, Parameters and the model time.

#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The subsystem of the selected Connection exactly as extraction built it,
// or the first failure: extraction's own, else one naming the smallest
// Relation that holds state, derivative, signal, hybrid or spatial terms.
core::Expected<PhysicalSubsystem> check_static_scalar_composition(const SemanticProgram& program,
                                                                  const core::Ulid& connection);

}  // namespace zentar::sem
