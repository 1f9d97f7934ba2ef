#pragma once
// Spatial Domain admission: the exact bounds of every Cartesian box, the
// checks on which Domains may depend on Parameters or have BoundaryOf
// parents, physical interfaces, and the admitted support of every spatial
// Domain, coordinate products included.

#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "graph/records.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// What the spatial phases read of the program under admission.
struct SpatialInputs {
  const DefinitionMap& definitions;
  const ParameterValues& parameter_values;
  std::span<const graph::GraphEdge> edges;  // the view edges, in store order
};

// Cartesian boxes, Parameter ownership, BoundaryOf rules, physical
// interfaces, then the supports of boxes, boundaries and interfaces. Returns
// the Domains that failed a rule here: they get no support, and the later
// spatial phases pass over them.
graph::RawIdSet admit_spatial_domains(const SpatialInputs& inputs, CartesianBounds& bounds,
                                      DomainSupports& supports,
                                      std::vector<core::Diagnostic>& diagnostics);

// Expands every coordinate interval and coordinate product not in `failed`
// into its coordinate factors, within a work bound of one factor per member.
// A geometry region may be a factor only when it is in `cartesian_regions`
// (the regions geometry admission gave Cartesian bounds).
void admit_coordinate_products(const SpatialInputs& inputs, const graph::RawIdSet& failed,
                               const graph::RawIdSet& cartesian_regions, DomainSupports& supports,
                               std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
