#pragma once
// Geometry admission: a closed bundle of geometry artifacts against the
// GeometryRegion and GeometryBoundary Domains of a Model view. The bundle
// must be exactly the artifacts the regions reference; each region and
// boundary is admitted against its artifact's entity sets and gets its
// support (and, for box-shaped regions, its Cartesian bounds); boundary-
// physical Connections between geometry boundaries are admitted in one of
// three exact configurations.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "graph/records.hpp"
#include "graph/store.hpp"
#include "sem/program/geometry_document.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Borrowed for the call; the program keeps copies of what it needs.
using GeometryBundle = std::vector<const GeometryDocument*>;

struct GeometryBoundaryRecord {
  core::Sha256Digest digest{};
  std::string boundary;  // entity set names
  std::string region;
  core::RawId parent;
  std::uint64_t dimensions = 0;  // of the parent region
};
using GeometryBoundaryTable = std::map<core::RawId, GeometryBoundaryRecord, graph::RawIdOrder>;

// What geometry admission derives beyond the supports and bounds it merges
// into the program; every set is empty without a bundle.
struct GeometryFacts {
  graph::RawIdSet cartesian_regions;  // regions with Cartesian bounds
  graph::RawIdSet affine_boundaries;  // boundaries with an exact planar embedding
  GeometryBoundaryTable boundaries;
  graph::RawIdSet admitted_ports;  // both Ports of every admitted geometry Connection
};

struct GeometryInputs {
  const DefinitionMap& definitions;
  std::span<const graph::GraphEdge> edges;
  const graph::RawIdSet& failed_domains;  // from the spatial Domain rules
};

// ZT0901 diagnostics of a bundle that is not exactly the referenced
// artifacts, in ascending digest order; empty when the bundle is closed.
std::vector<core::Diagnostic> check_geometry_bundle_closure(const DefinitionMap& definitions,
                                                            const GeometryBundle& bundle);

// The bundle must be closed. Merges supports and bounds into `program`,
// fills its geometry artifacts and geometry Connections, and appends the
// Domain diagnostics, then the Connection diagnostics.
GeometryFacts admit_geometry(const GeometryInputs& inputs, const GeometryBundle& bundle,
                             SemanticProgram& program, std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
