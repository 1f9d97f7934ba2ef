#include "sem/program/periodic_pair.hpp"

#include <cmath>

namespace zentar::sem {

PeriodicPairResult periodic_faces(const schema::CartesianBoundary& lower,
                                  const schema::CartesianBoundary& upper, bool same_boundary) {
  if (lower.axis_count != upper.axis_count || lower.axis != upper.axis) {
    return std::unexpected(PeriodicPairRefusal::AxisMismatch);
  }
  // Bounds compare numerically, so a NaN bound never matches.
  const double period = upper.coordinate - lower.coordinate;
  if (same_boundary || lower.intervals != upper.intervals || !std::isfinite(lower.coordinate) ||
      !std::isfinite(upper.coordinate) || !std::isfinite(period) || !(period > 0.0)) {
    return std::unexpected(PeriodicPairRefusal::Geometry);
  }
  return PeriodicPair{lower.intervals, lower.axis_count, lower.axis, lower.coordinate,
                      upper.coordinate};
}

}  // namespace zentar::sem
