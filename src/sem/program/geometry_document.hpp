#pragma once
// What admission reads of a validated geometry artifact: its digest and
// kind, its named entity sets, and the exact geometric facts the geometry
// documents establish about them (which set bounds which, exact outward
// normals, interfaces between two regions). The geometry subsystem computes
// these facts; admission only looks them up, so the document is a plain
// record here.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ontology.hpp"
#include "core/sha256.hpp"
#include "graph/records.hpp"
#include "schema/kernel/record.hpp"
#include "sem/program/periodic_pair.hpp"

namespace zentar::sem {

enum class GeometryDocumentKind : std::uint8_t {
  CartesianBox = 0,
  ConvexPolyhedra = 1,
  PlanarRectangle = 2,
  PlanarPolygon = 3,
  GeometryDefinition = 4,
};

// The geometry definition a definition document (or a version-2 planar
// rectangle) carries, in its canonical encoding; admission keeps a copy.
struct GeometryDefinition {
  std::string canonical;
  friend bool operator==(const GeometryDefinition&, const GeometryDefinition&) = default;
};

struct GeometryEntitySet {
  std::string name;
  std::uint64_t dimension = 0;  // topological
  std::uint64_t members = 1;    // primitive entities in the set
  // Set when the set is one full-dimensional axis-aligned box region: the
  // (lower, upper) bounds of every axis, finite and ordered.
  std::optional<std::vector<std::pair<double, double>>> cartesian_bounds;
};

// An outward normal along one coordinate axis.
struct ExactNormal {
  std::uint64_t axis = 0;
  schema::BoundarySide side = schema::BoundarySide::Lower;
  friend bool operator==(const ExactNormal&, const ExactNormal&) = default;
};

// One boundary set lying on the boundary of one region set.
struct GeometryBoundaryFact {
  std::string boundary;
  std::string region;
  std::optional<ExactNormal> normal;  // when the boundary is planar and exact
};

struct GeometryDocument {
  core::Sha256Digest digest{};
  GeometryDocumentKind kind = GeometryDocumentKind::CartesianBox;
  std::uint64_t box_dimension = 0;  // recorded by Cartesian box documents only
  std::vector<GeometryEntitySet> entity_sets;
  std::vector<GeometryBoundaryFact> boundaries;
  // Pairs of (boundary, region) names whose boundaries form the exact
  // interface between two different regions.
  std::vector<std::array<std::pair<std::string, std::string>, 2>> interfaces;
  std::optional<GeometryDefinition> definition;
};

// A Cartesian box records its dimension, convex polyhedra are solids, and
// every other kind is planar.
std::uint64_t geometry_document_dimension(const GeometryDocument& document);
const GeometryEntitySet* find_entity_set(const GeometryDocument& document, std::string_view name);
bool is_geometry_boundary_of(const GeometryDocument& document, std::string_view boundary,
                             std::string_view region);
std::optional<ExactNormal> exact_boundary_normal(const GeometryDocument& document,
                                                 std::string_view boundary,
                                                 std::string_view region);
// Order of the two pairs does not matter; false when a name is unknown.
bool is_opposite_parent_interface(const GeometryDocument& document,
                                  const std::pair<std::string, std::string>& first,
                                  const std::pair<std::string, std::string>& second);

// A Connection admitted between two geometry boundaries.
struct GeometryInterface {
  std::optional<core::RawId> lower_port;  // spatial-periodic pairs only
  std::optional<PeriodicPair> chart;      // spatial-periodic pairs only
  std::uint64_t dimensions = 0;
  friend bool operator==(const GeometryInterface&, const GeometryInterface&) = default;
};

using GeometryArtifacts = std::map<core::Sha256Digest, GeometryDefinition>;
using GeometryConnections = std::map<core::RawId, GeometryInterface, graph::RawIdOrder>;

}  // namespace zentar::sem
