#pragma once
// Coordinate maps inside time-derivative projections. Each distinct map an
// expression mentions is interned once per proof with its point polynomials
// and their time derivatives (the velocity of the map's points); a map
// factor becomes one atom whose time derivative is another atom, and a Field
// seen through a map becomes an atom whose time derivative follows the
// chain rule along the moving map. Records are only appended, so an atom's
// index stays valid for the whole proof.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "schema/kernel/expression/time_derivative/projection.hpp"

namespace zentar::schema {

// The three factor kinds in their order, and a map interned for a Pullback.
enum class MapRecordKind : std::uint8_t {
  SignedJacobian = 0,
  VolumeScale = 1,
  Orientation = 2,
  Pullback = 3,
};

struct MapFactorRecord {
  std::vector<TimeDerivativeAtom> source;             // Coordinate atoms of the source list
  std::vector<TimeDerivativeAtom> targets;            // Coordinate atoms of the target coordinates
  std::vector<TimeDerivativePolynomial> points;       // each target's assignment
  std::vector<TimeDerivativePolynomial> point_rates;  // their time derivatives
  MapRecordKind kind = MapRecordKind::SignedJacobian;
  friend bool operator==(const MapFactorRecord&, const MapFactorRecord&) = default;
};

struct CoordinatePartialRecord {
  SemanticNodeId field;
  TimeDerivativeAtom coordinate;
  friend bool operator==(const CoordinatePartialRecord&, const CoordinatePartialRecord&) = default;
};

// Which view of a Field a mapped-field atom stands for. `coordinate` is the
// target coordinate of a Partial and the default atom otherwise, so that
// equality compares it only where it matters.
struct MappedFieldSelector {
  enum class Kind : std::uint8_t { Value = 0, Rate = 1, Partial = 2 };
  Kind kind = Kind::Value;
  TimeDerivativeAtom coordinate;
  friend bool operator==(const MappedFieldSelector&, const MappedFieldSelector&) = default;
};

struct MappedFieldRecord {
  MappedFieldSelector selector;
  SemanticNodeId field;
  std::size_t map = 0;  // index of a map-factor record
  friend bool operator==(const MappedFieldRecord&, const MappedFieldRecord&) = default;
};

// The context of one proof, empty at its start.
struct TimeDerivativeMaps {
  std::vector<MapFactorRecord> map_factors;
  std::vector<CoordinatePartialRecord> coordinate_partials;
  std::vector<MappedFieldRecord> mapped_fields;
};

// The values of the nodes projected so far, indexed by node id.
using ProjectedValues = std::span<const std::optional<TimeDerivativePolynomial>>;

// Interns the map of `source` and `at` (each point checked admissible, then
// taken from `values`, then differentiated) and returns its record index.
TimeDerivativeResult<std::size_t> intern_map_factor(TimeDerivativeMaps& maps, const ExprDag& dag,
                                                    MapRecordKind kind,
                                                    std::span<const ExprId> source,
                                                    std::span<const ExprIdPair> at,
                                                    ProjectedValues values,
                                                    TimeDerivativeBudget& budget);

// Orientation never moves; other maps move when some point has a rate.
bool map_factor_is_moving(const TimeDerivativeMaps& maps, std::size_t record);

// Admits a point or pulled-back expression: only Fields (outside nested
// pullbacks), rates of order 1 where allowed, Parameters, coordinates and
// time as symbols; no map factors or their actions.
TimeDerivativeResult<void> check_mapped_expression(const ExprDag& dag, ExprId start,
                                                   bool rates_allowed,
                                                   TimeDerivativeBudget& budget);

TimeDerivativeResult<TimeDerivativePolynomial> project_map_factor_action(
    TimeDerivativeMaps& maps, const ExprDag& dag, const expr::CoordinateMapFactorAction& node,
    ProjectedValues values, TimeDerivativeBudget& budget);

TimeDerivativeResult<TimeDerivativePolynomial> intern_coordinate_partial(
    TimeDerivativeMaps& maps, const ExprDag& dag, const expr::CoordinatePartial& node,
    TimeDerivativeBudget& budget);

TimeDerivativeResult<TimeDerivativePolynomial> project_pullback(TimeDerivativeMaps& maps,
                                                                const ExprDag& dag,
                                                                const expr::Pullback& node,
                                                                ProjectedValues values,
                                                                TimeDerivativeBudget& budget);

TimeDerivativeResult<TimeDerivativePolynomial> intern_mapped_field(TimeDerivativeMaps& maps,
                                                                   const MappedFieldRecord& record,
                                                                   TimeDerivativeBudget& budget);

// The material derivative of a Field's value along a moving map: its rate
// through the map plus, per target, its partial along that target times the
// target's point rate.
TimeDerivativeResult<TimeDerivativePolynomial> mapped_field_time_derivative(
    TimeDerivativeMaps& maps, std::size_t record, TimeDerivativeBudget& budget);

}  // namespace zentar::schema
