#pragma once
// Boundary sides of boundary-physical Connections and the spatial-periodic
// pair: two opposite faces of one Cartesian box, one on the lower and one on
// the upper end of the same axis. Admission owns the wording of a refusal;
// the refusal codes are stored values.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/ontology.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::sem {

// The face a boundary-physical Port sits on, with the Domains that place it.
struct BoundaryPhysicalSide {
  core::RawId connector;  // the Port's Connector Domain
  core::RawId boundary;   // the boundary Domain
  core::RawId parent;     // the Cartesian volume the boundary bounds
  schema::CartesianBoundary face;
};

// Values are the stored refusal codes.
enum class PeriodicPairRefusal : std::uint8_t {
  SideCount = 0,          // not exactly two sides
  ConnectorMismatch = 1,  // different Connector Domains
  ParentMismatch = 2,     // different parent volumes
  AxisMismatch = 3,       // different axis counts or axes
  SideMismatch = 4,       // not one lower and one upper side
  Geometry = 5,           // one boundary, unequal intervals, or no finite positive period
};

inline constexpr std::string_view kPeriodicPairRefusalMessage =
    "spatial-periodic boundary pair is not valid";

// The period is `upper - lower` along `axis`.
struct PeriodicPair {
  std::vector<schema::CartesianBoundary::Bounds> intervals;  // the lower side's
  std::uint64_t axis_count = 0;
  std::uint64_t axis = 0;
  double lower = 0.0;
  double upper = 0.0;
  friend bool operator==(const PeriodicPair&, const PeriodicPair&) = default;
};

using PeriodicPairResult = std::expected<PeriodicPair, PeriodicPairRefusal>;

// The axis and geometry checks of a lower and an upper face.
PeriodicPairResult periodic_faces(const schema::CartesianBoundary& lower,
                                  const schema::CartesianBoundary& upper, bool same_boundary);

// `Side` has the members of BoundaryPhysicalSide (admission passes its own
// records). Checks run in the order: count, sides, Connectors, parents, axes,
// geometry.
template <class Side>
PeriodicPairResult periodic_boundary_pair(std::span<const Side> sides) {
  if (sides.size() != 2) return std::unexpected(PeriodicPairRefusal::SideCount);
  const bool first_lower = sides[0].face.side == schema::BoundarySide::Lower;
  const Side& lower = first_lower ? sides[0] : sides[1];
  const Side& upper = first_lower ? sides[1] : sides[0];
  if (lower.face.side != schema::BoundarySide::Lower ||
      upper.face.side != schema::BoundarySide::Upper) {
    return std::unexpected(PeriodicPairRefusal::SideMismatch);
  }
  if (!(lower.connector == upper.connector)) {
    return std::unexpected(PeriodicPairRefusal::ConnectorMismatch);
  }
  if (!(lower.parent == upper.parent)) return std::unexpected(PeriodicPairRefusal::ParentMismatch);
  return periodic_faces(lower.face, upper.face, lower.boundary == upper.boundary);
}

}  // namespace zentar::sem
