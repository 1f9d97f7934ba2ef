#pragma once
// Admission of one Model view of a store snapshot into a SemanticProgram.
//
// The phases run in a fixed order and collect every diagnostic: view lookup,
// member definitions and values, view edges, nominal values, records,
// spatial Domains, coordinate products, Relations, signal activation, signal
// connections, boundary-physical Ports. Only a missing view ends admission
// early. The program is returned only when no phase raised anything.

#include <optional>

#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "graph/store.hpp"
#include "sem/program/geometry_admission.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Reads the snapshot only. Diagnostics come in the order the phases raised
// them; within a phase, in identity order of the nodes at fault.
core::ExpectedMany<SemanticProgram> admit_semantic_program(const graph::GraphFederation& store,
                                                           const core::Ulid& view);

// Admission against a geometry bundle; without one (nullopt) no geometry
// Domain gets a support.
core::ExpectedMany<SemanticProgram> admit_semantic_program(
    const graph::GraphFederation& store, const core::Ulid& view,
    const std::optional<GeometryBundle>& bundle);

}  // namespace zentar::sem
