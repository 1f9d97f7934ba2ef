#pragma once
// Exact points on the spatial supports of an admitted program. Every
// coordinate of a point is checked against the program (support, factor,
// axis, units, bounds, boundary face, one-sided limits, planar geometry), so
// a point that exists lies exactly on its support. Points are built from
// evaluated coordinate expressions and read back one coordinate at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// A point carries at most this many coordinates.
inline constexpr std::size_t kMaxPointCoordinates = 64;

// Lower and Upper ask for the one-sided limit from below or from above;
// only a point of one coordinate may carry a side.
enum class PointSide : std::uint8_t { Lower = 0, Upper = 1, None = 2 };

struct PointCoordinate {
  core::RawId factor;  // a Domain
  std::uint64_t axis = 0;
  double value = 0.0;
  core::DimExponents dimension;
  friend bool operator==(const PointCoordinate&, const PointCoordinate&) = default;
};

struct EvaluationPoint {
  core::Ulid support;  // the Domain whose registered support the point lies on
  std::vector<PointCoordinate> coordinates;  // 1 to 64, no (factor, axis) twice
  PointSide side = PointSide::None;
  friend bool operator==(const EvaluationPoint&, const EvaluationPoint&) = default;
};

// An explicit planar geometry region; coordinates are in metres. A failing
// test is a diagnostic of the geometry layer and is passed on unchanged.
class PlanarRegion {
 public:
  virtual ~PlanarRegion() = default;
  virtual core::Expected<bool> region_contains_point(double x, double y) const = 0;
};

// The planar regions registered for Domains. The admitted program keeps
// geometry artifacts only in their canonical encoding, so the regions come
// from whoever decoded them; without a lookup no Domain has one.
class PlanarRegionLookup {
 public:
  virtual ~PlanarRegionLookup() = default;
  virtual const PlanarRegion* domain_planar_region(const core::Ulid& domain) const = 0;
};

// Checks one coordinate of a point on `support` whose coordinate count is
// `coordinate_count`. Failures are ZT0301, except the ZT0302 of a factor
// that is not an accepted Cartesian box.
core::Expected<void> validate_point_coordinate(const SemanticProgram& program,
                                               const core::Ulid& support,
                                               const PointCoordinate& coordinate, PointSide side,
                                               std::size_t coordinate_count,
                                               const PlanarRegionLookup* regions = nullptr);

// Every coordinate, then the planar geometry of every distinct factor.
core::Expected<void> resolve_evaluation_points(const SemanticProgram& program,
                                               const EvaluationPoint& point,
                                               const PlanarRegionLookup* regions = nullptr);

core::Expected<EvaluationPoint> evaluation_point_from_coordinates(
    const SemanticProgram& program, const core::Ulid& support,
    std::vector<PointCoordinate> coordinates, PointSide side,
    const PlanarRegionLookup* regions = nullptr);

// A point from coordinate bindings of `graph`: the first node of each pair
// is the selector (a Coordinate Symbol node), and `values` holds the
// evaluated coordinate of each binding, in binding order.
core::Expected<EvaluationPoint> make_evaluation_point(const SemanticProgram& program,
                                                      const schema::ExprDag& graph,
                                                      std::span<const schema::ExprIdPair> bindings,
                                                      std::span<const core::ValueLiteral> values,
                                                      PointSide side,
                                                      const PlanarRegionLookup* regions = nullptr);

// The coordinate as a scalar Real literal of its dimension.
core::Expected<core::ValueLiteral> read_point_coordinate(const EvaluationPoint& point,
                                                         const schema::symbol::Coordinate& symbol);

}  // namespace zentar::sem
