#pragma once
// Boundary-physical Ports: the terminals of field-level physical interfaces.
// Each sits on one Cartesian boundary face of one box (or on a geometry
// boundary), takes its trace and flux types from a boundary-physical
// Connector Domain, is owned by exactly one continuously activated Relation
// that applies on its boundary, and is a member of exactly one Connection.
// Failures carry the path "semantic", "boundary-physical", "Kind:ULID".

#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "graph/records.hpp"
#include "schema/kernel/record.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

struct AdmittedBoundaryPort {
  core::RawId connector;
  core::RawId boundary;
  core::RawId parent;  // the one BoundaryOf target of the boundary
  schema::CartesianBoundary face;
};

struct NotBoundaryPhysicalPort {};

// Not a boundary-physical Port (nothing to report), its one rejection, or
// its admitted geometry.
using BoundaryPortCheck =
    std::variant<NotBoundaryPhysicalPort, core::Diagnostic, AdmittedBoundaryPort>;

core::Diagnostic boundary_physical_error(const core::RawId& node, std::string_view message);

BoundaryPortCheck check_boundary_physical_port(const core::RawId& port,
                                               const DefinitionMap& definitions,
                                               std::span<const graph::GraphEdge> edges,
                                               const CartesianBounds& bounds);

// The owner must be a Relation applying on exactly the Port's boundary and
// activated by exactly one continuous Activation; appends on the Port.
void check_port_owning_relation(const core::RawId& owner, const core::RawId& port,
                                const core::RawId& boundary, const DefinitionMap& definitions,
                                std::span<const graph::GraphEdge> edges,
                                std::vector<core::Diagnostic>& diagnostics);

// Every boundary-physical Port, then every Relation's PortTrace and PortFlux
// reads. Ports on a Domain of `geometry_boundaries` skip the Cartesian check.
void admit_boundary_physical_ports(const DefinitionMap& definitions,
                                   std::span<const graph::GraphEdge> edges,
                                   const CartesianBounds& bounds,
                                   const graph::RawIdSet& geometry_boundaries,
                                   std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
