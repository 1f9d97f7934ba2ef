#pragma once
// Small kernel definitions that the semantic layers check before use:
// Record definitions (their instances, which carry expressions, are kernel
// definitions of the expression layer), the value-type pair of a physical
// connector contract, and the boundary face of a Cartesian box.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_type.hpp"

namespace zentar::schema {

using RecordId = core::Id<core::OntologyKind::Record>;
using RecordInstanceId = core::Id<core::OntologyKind::RecordInstance>;

// Members of a Record, and member roots of an instance: 1 to this many, so
// that a member's position fits 16 bits.
inline constexpr std::size_t kMaxRecordMembers = 65536;

struct RecordDefinition {
  RecordId id;                       // supplied by the caller
  std::vector<std::string> members;  // distinct identifiers, in declared order
  friend bool operator==(const RecordDefinition&, const RecordDefinition&) = default;
};

// ZT0302 refusals: a member count outside 1..65536; then, in member order,
// a name that is not an identifier, is the wildcard "_" or repeats an
// earlier one.
core::Expected<RecordDefinition> new_record_definition(RecordId id,
                                                       std::vector<std::string> members);

// The across (trace) and through (flux) types of a physical connector: both
// Real, alike in everything but their dimension.
struct ConnectorTypes {
  core::ValueType trace_type;
  core::ValueType flux_type;
  friend bool operator==(const ConnectorTypes&, const ConnectorTypes&) = default;
};

enum class ConnectorTypesError : std::uint8_t { NotReal = 0, Mismatch = 1 };

// Refusals are bare: callers word their own diagnostics.
std::expected<ConnectorTypes, ConnectorTypesError> new_connector_types(core::ValueType trace_type,
                                                                       core::ValueType flux_type);

enum class BoundarySide : std::uint8_t { Lower = 0, Upper = 1 };

// One axis of a Cartesian box, in length units.
struct CoordinateInterval {
  double lower = 0.0;
  double upper = 0.0;
  core::DimExponents dimension;
  friend bool operator==(const CoordinateInterval&, const CoordinateInterval&) = default;
};

// The face of a box at one end of one axis.
struct CartesianBoundary {
  struct Bounds {
    double lower = 0.0;
    double upper = 0.0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
  };
  std::vector<Bounds> intervals;  // one per axis of the box
  std::uint64_t axis_count = 0;
  std::uint64_t axis = 0;
  double coordinate = 0.0;  // the face's end of the axis's interval
  BoundarySide side = BoundarySide::Lower;
};

// Refuses (without detail) an interval whose dimension is not exactly a
// length, and an axis not below the number of intervals.
std::optional<CartesianBoundary> new_cartesian_boundary(
    const std::vector<CoordinateInterval>& intervals, std::uint64_t axis, BoundarySide side);

}  // namespace zentar::schema
