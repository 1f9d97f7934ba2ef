#include "sem/interpreter/evaluation_point.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "core/reserve.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/record.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;

Diagnostic point_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0301", message);
}

constexpr std::string_view kSubstitutedCoordinate =
    "evaluation omits or substitutes an exact support coordinate";
constexpr std::string_view kInvalidInventory =
    "point evaluation has an invalid coordinate inventory or side";
constexpr std::string_view kRepeatedCoordinate = "evaluation repeats an exact coordinate";

constexpr core::DimExponents length_dimension() {
  core::DimExponents length;
  length.values[1] = core::DimRatio{1, 1};
  return length;
}

bool is_plain_domain(const SemanticProgram& program, const RawId& node) {
  return node.kind == OntologyKind::Domain &&
         find_domain(program.definitions, node.ulid) != nullptr;
}

// What the support admits of one coordinate: the factor and axes it accepts
// and how many coordinates a point on it carries. A Boundary also remembers
// its face, whose bound the normal coordinate must hit.
struct SupportCoordinates {
  std::uint64_t required = 0;
  std::optional<schema::domain_kind::CartesianBoundary> face;
};

core::Expected<SupportCoordinates> admit_support_coordinate(const SemanticProgram& program,
                                                            const DomainSupport& support,
                                                            const PointCoordinate& coordinate,
                                                            PointSide side) {
  const auto refuse = [] { return std::unexpected(point_error(kSubstitutedCoordinate)); };
  const auto is_factor = [&](const RawId& domain) { return coordinate.factor == domain; };
  if (const auto* boundary = std::get_if<schema::support::Boundary<RawId>>(&support.value)) {
    const auto* definition = boundary->domain.kind == OntologyKind::Domain
                                 ? find_domain(program.definitions, boundary->domain.ulid)
                                 : nullptr;
    if (definition == nullptr) {
      return std::unexpected(point_error("boundary point requires its exact Domain"));
    }
    const auto* face = std::get_if<schema::domain_kind::CartesianBoundary>(&definition->kind);
    if (face == nullptr) {
      return std::unexpected(point_error("boundary points require an admitted Cartesian boundary"));
    }
    if (side != PointSide::None) {
      return std::unexpected(point_error("a boundary point does not imply a one-sided limit"));
    }
    if (!is_factor(boundary->parent) || coordinate.axis >= boundary->dimensions) return refuse();
    return SupportCoordinates{boundary->dimensions, *face};
  }
  if (const auto* volume = std::get_if<schema::support::Volume<RawId>>(&support.value)) {
    if (!is_factor(volume->domain) || coordinate.axis >= volume->dimensions) return refuse();
    return SupportCoordinates{volume->dimensions, std::nullopt};
  }
  if (const auto* product = std::get_if<schema::support::Coordinates<RawId>>(&support.value)) {
    bool listed = false;
    std::uint64_t required = 0;
    for (const auto& factor : product->factors) {
      listed = listed || (is_factor(factor.domain) && coordinate.axis < factor.axes);
      if (__builtin_add_overflow(required, factor.axes, &required)) return refuse();
    }
    if (!listed) return refuse();
    return SupportCoordinates{required, std::nullopt};
  }
  return refuse();
}

// The bounds of the factor's axes. A coordinate interval is the one-axis
// case: products admit intervals as factors, and their points must be
// checkable like those of a box.
core::Expected<std::span<const schema::CoordinateInterval>> factor_axis_bounds(
    const SemanticProgram& program, const core::Ulid& factor) {
  const auto* domain = find_domain(program.definitions, factor);
  if (domain != nullptr) {
    if (const auto* interval =
            std::get_if<schema::domain_kind::CoordinateInterval>(&domain->kind)) {
      return std::span<const schema::CoordinateInterval>(&interval->interval, 1);
    }
  }
  return select_cartesian_box_domain(program, factor);
}

}  // namespace

core::Expected<void> validate_point_coordinate(const SemanticProgram& program,
                                               const core::Ulid& support,
                                               const PointCoordinate& coordinate, PointSide side,
                                               std::size_t coordinate_count,
                                               const PlanarRegionLookup* regions) {
  const auto registered = program.domain_supports.find(RawId{OntologyKind::Domain, support});
  if (registered == program.domain_supports.end()) {
    return std::unexpected(point_error("evaluation support is outside the Model"));
  }
  const SupportCoordinates admitted =
      ZT_TRY(admit_support_coordinate(program, registered->second, coordinate, side));
  if (admitted.required != coordinate_count) {
    return std::unexpected(point_error(kSubstitutedCoordinate));
  }
  if (!is_plain_domain(program, coordinate.factor)) {
    return std::unexpected(point_error("evaluation factor is outside the Model"));
  }
  if (regions != nullptr && regions->domain_planar_region(coordinate.factor.ulid) != nullptr) {
    if (coordinate.axis > 1 || coordinate.dimension != length_dimension() ||
        side != PointSide::None || !std::isfinite(coordinate.value)) {
      return std::unexpected(point_error(
          "planar geometry point requires finite length coordinates without an implicit side"));
    }
    return {};
  }
  const auto intervals = ZT_TRY(factor_axis_bounds(program, coordinate.factor.ulid));
  if (coordinate.axis >= intervals.size()) {
    return std::unexpected(point_error("evaluation axis is outside its factor"));
  }
  const schema::CoordinateInterval& interval = intervals[coordinate.axis];
  // NaN fails every comparison, so the bounds test refuses it too.
  if (coordinate.dimension != interval.dimension || !std::isfinite(coordinate.value) ||
      !(coordinate.value >= interval.lower && coordinate.value <= interval.upper)) {
    return std::unexpected(
        point_error("evaluation coordinate has wrong units or lies outside its exact support"));
  }
  if (admitted.face && admitted.face->axis == coordinate.axis) {
    const double bound =
        admitted.face->side == schema::BoundarySide::Upper ? interval.upper : interval.lower;
    if (coordinate.value != bound) {
      return std::unexpected(point_error("boundary point does not lie on its exact oriented face"));
    }
  }
  if ((side == PointSide::Lower && coordinate.value == interval.lower) ||
      (side == PointSide::Upper && coordinate.value == interval.upper)) {
    return std::unexpected(
        point_error("evaluation side approaches from outside the exact support"));
  }
  return {};
}

core::Expected<void> resolve_evaluation_points(const SemanticProgram& program,
                                               const EvaluationPoint& point,
                                               const PlanarRegionLookup* regions) {
  for (const PointCoordinate& coordinate : point.coordinates) {
    if (coordinate.factor.kind != OntologyKind::Domain) {
      return std::unexpected(point_error("evaluation factor is not a Domain"));
    }
    ZT_TRY_VOID(validate_point_coordinate(program, point.support, coordinate, point.side,
                                          point.coordinates.size(), regions));
  }
  // At most 64 coordinates, so a scan for earlier factors stays small.
  for (std::size_t i = 0; i < point.coordinates.size(); ++i) {
    const RawId& factor = point.coordinates[i].factor;
    bool seen = false;
    for (std::size_t j = 0; j < i && !seen; ++j) seen = point.coordinates[j].factor == factor;
    if (seen) continue;
    if (factor.kind != OntologyKind::Domain) {
      return std::unexpected(point_error("point factor is not a Domain"));
    }
    const PlanarRegion* region =
        regions == nullptr ? nullptr : regions->domain_planar_region(factor.ulid);
    if (region == nullptr) continue;
    std::optional<double> x;
    std::optional<double> y;
    for (const PointCoordinate& coordinate : point.coordinates) {
      if (coordinate.factor != factor) continue;
      if (coordinate.axis == 0) x = coordinate.value;
      if (coordinate.axis == 1) y = coordinate.value;
    }
    if (!x || !y) return std::unexpected(point_error("geometry point omits an exact coordinate"));
    auto contains_point = ZT_TRY(region->region_contains_point(*x, *y));
    if (!contains_point) {
      return std::unexpected(
          point_error("evaluation point lies outside its exact geometry support"));
    }
  }
  return {};
}

core::Expected<EvaluationPoint> evaluation_point_from_coordinates(
    const SemanticProgram& program, const core::Ulid& support,
    std::vector<PointCoordinate> coordinates, PointSide side, const PlanarRegionLookup* regions) {
  if (coordinates.empty() || coordinates.size() > kMaxPointCoordinates ||
      (coordinates.size() != 1 && side != PointSide::None)) {
    return std::unexpected(point_error(kInvalidInventory));
  }
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (coordinates[i].factor == coordinates[j].factor &&
          coordinates[i].axis == coordinates[j].axis) {
        return std::unexpected(point_error(kRepeatedCoordinate));
      }
    }
  }
  EvaluationPoint point{support, std::move(coordinates), side};
  ZT_TRY_VOID(resolve_evaluation_points(program, point, regions));
  return point;
}

core::Expected<EvaluationPoint> make_evaluation_point(const SemanticProgram& program,
                                                      const schema::ExprDag& graph,
                                                      std::span<const schema::ExprIdPair> bindings,
                                                      std::span<const core::ValueLiteral> values,
                                                      PointSide side,
                                                      const PlanarRegionLookup* regions) {
  if (bindings.empty() || bindings.size() > kMaxPointCoordinates ||
      bindings.size() != values.size() || (bindings.size() != 1 && side != PointSide::None)) {
    return std::unexpected(point_error(kInvalidInventory));
  }
  std::vector<PointCoordinate> coordinates;
  ZT_TRY_VOID(core::try_reserve(coordinates, bindings.size(), "point coordinates"));
  std::optional<core::Ulid> support;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const schema::ExprId selector = bindings[i].first;
    const schema::symbol::Coordinate* symbol = nullptr;
    if (selector < graph.nodes().size()) {
      if (const auto* node = std::get_if<schema::expr::Symbol>(&graph.nodes()[selector].kind)) {
        symbol = std::get_if<schema::symbol::Coordinate>(&node->symbol.value);
      }
    }
    if (symbol == nullptr) {
      return std::unexpected(point_error("evaluation selector is not an exact coordinate"));
    }
    if (support && *support != symbol->support) {
      return std::unexpected(point_error("evaluation coordinates have different source supports"));
    }
    support = symbol->support;
    const auto quantity = core::literal_real_quantity(values[i]);
    if (!quantity) return std::unexpected(point_error("evaluation point requires a real scalar"));
    PointCoordinate coordinate{RawId{OntologyKind::Domain, symbol->factor}, symbol->axis,
                               quantity->value, quantity->dim};
    ZT_TRY_VOID(validate_point_coordinate(program, symbol->support, coordinate, side,
                                          bindings.size(), regions));
    for (const PointCoordinate& earlier : coordinates) {
      if (earlier.factor == coordinate.factor && earlier.axis == coordinate.axis) {
        return std::unexpected(point_error(kRepeatedCoordinate));
      }
    }
    coordinates.push_back(std::move(coordinate));
  }
  return evaluation_point_from_coordinates(program, *support, std::move(coordinates), side,
                                           regions);
}

core::Expected<core::ValueLiteral> read_point_coordinate(const EvaluationPoint& point,
                                                         const schema::symbol::Coordinate& symbol) {
  if (symbol.support != point.support) {
    return std::unexpected(point_error("coordinate read belongs to a foreign point support"));
  }
  for (const PointCoordinate& coordinate : point.coordinates) {
    if (coordinate.factor.kind != OntologyKind::Domain || coordinate.factor.ulid != symbol.factor ||
        coordinate.axis != symbol.axis) {
      continue;
    }
    auto literal = core::value_literal_from_real(core::plain_real_type(coordinate.dimension),
                                                 coordinate.value);
    if (!literal) return std::unexpected(exact_operation_error(literal.error()));
    return std::move(*literal);
  }
  return std::unexpected(point_error("coordinate read is absent from the exact evaluation point"));
}

}  // namespace zentar::sem
