#include "schema/kernel/domain.hpp"

#include <cmath>
#include <utility>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/kernel_diagnostic.hpp"

namespace zentar::schema {

namespace {

constexpr std::string_view kFixedCoordinateMessage =
    "fixed Cartesian coordinate must be a finite physical length";

core::Diagnostic with_domain_path(core::Diagnostic diagnostic, const core::Ulid& domain) {
  core::Details details = kernel_node_details(domain, core::OntologyKind::Domain);
  return core::diagnostic_with_graph_path(std::move(diagnostic), std::move(*details.graph_path));
}

bool is_length(const core::DimExponents& dimension) {
  core::DimExponents length;
  length.values[1] = core::DimRatio{1, 1};
  return dimension == length;
}

bool fixed_coordinate_valid(const core::DynQuantity& value) {
  return is_length(value.dim) && std::isfinite(value.value);
}

}  // namespace

core::Expected<CoordinateInterval> new_coordinate_interval(const core::DynQuantity& lower,
                                                           const core::DynQuantity& upper) {
  // Dimensions come first, so a mismatched NaN bound reports the dimensions.
  if (lower.dim != upper.dim) {
    return std::unexpected(
        definition_diagnostic("coordinate interval bounds must have equal physical dimensions"));
  }
  // `<` is false for NaN, but an infinite lower bound below a finite upper
  // one passes it, hence the explicit finiteness test.
  if (!std::isfinite(lower.value) || !std::isfinite(upper.value) || !(lower.value < upper.value)) {
    return std::unexpected(
        definition_diagnostic("coordinate interval bounds must be finite and strictly increasing"));
  }
  return CoordinateInterval{lower.value, upper.value, lower.dim};
}

core::DynQuantity coordinate_interval_lower(const CoordinateInterval& interval) {
  return core::DynQuantity{interval.lower, interval.dimension};
}

core::DynQuantity coordinate_interval_upper(const CoordinateInterval& interval) {
  return core::DynQuantity{interval.upper, interval.dimension};
}

core::Expected<CartesianCoordinateSource> new_fixed_cartesian_coordinate(
    const core::DynQuantity& value) {
  if (!fixed_coordinate_valid(value)) {
    return std::unexpected(definition_diagnostic(kFixedCoordinateMessage));
  }
  return CartesianCoordinateSource{cartesian_source::Fixed{value}};
}

core::Expected<DomainDefinition> new_coordinate_product_domain(const core::Ulid& domain,
                                                               std::vector<core::Ulid> factors) {
  if (factors.empty()) {
    return std::unexpected(with_domain_path(
        definition_diagnostic("a coordinate product requires at least one factor"), domain));
  }
  return DomainDefinition{domain, domain_kind::CoordinateProduct{std::move(factors)}};
}

core::Expected<DomainDefinition> new_cartesian_box_domain(
    const core::Ulid& domain, std::vector<CartesianAxisSources> coordinates) {
  if (coordinates.empty()) {
    return std::unexpected(with_domain_path(
        definition_diagnostic("Cartesian Domain requires at least one coordinate axis"), domain));
  }
  // Only each bound on its own is checked: whether a fixed lower end lies
  // below a fixed upper end is the admission's question, since Parameter
  // ends are resolved there too.
  for (const CartesianAxisSources& axis : coordinates) {
    for (const CartesianCoordinateSource* bound : {&axis.lower, &axis.upper}) {
      const auto* fixed = std::get_if<cartesian_source::Fixed>(bound);
      if (fixed != nullptr && !fixed_coordinate_valid(fixed->value)) {
        return std::unexpected(
            with_domain_path(definition_diagnostic(kFixedCoordinateMessage), domain));
      }
    }
  }
  return DomainDefinition{domain, domain_kind::CartesianBoxSources{std::move(coordinates)}};
}

core::Expected<DomainDefinition> new_physical_interface_domain(
    const core::Ulid& domain, const std::array<core::Ulid, 2>& boundaries) {
  if (boundaries[0] == boundaries[1] || boundaries[0] == domain || boundaries[1] == domain) {
    return std::unexpected(definition_diagnostic(
        "physical interface requires two distinct external boundary Domains"));
  }
  return DomainDefinition{domain, domain_kind::PhysicalInterface{boundaries}};
}

core::Expected<DomainDefinition> new_scalar_physical_domain(const core::Ulid& domain,
                                                            core::ValueType across_type,
                                                            core::ValueType through_type) {
  // Only the shape is constrained: dimensions and domains of the two
  // quantities are the connector's business.
  if (!across_type.is_scalar() || !through_type.is_scalar()) {
    return std::unexpected(
        definition_diagnostic("scalar physical quantities require scalar mathematical types"));
  }
  return DomainDefinition{
      domain, domain_kind::ScalarPhysical{std::move(across_type), std::move(through_type)}};
}

}  // namespace zentar::schema

namespace zentar {
template class core::Variant<
    schema::domain_kind::CoordinateInterval, schema::domain_kind::CoordinateProduct,
    schema::domain_kind::Abstract, schema::domain_kind::CartesianBoxSources,
    schema::domain_kind::CartesianBoundary, schema::domain_kind::GeometryRegion,
    schema::domain_kind::GeometryBoundary, schema::domain_kind::PhysicalInterface,
    schema::domain_kind::ScalarPhysical, schema::domain_kind::BoundaryPhysical>;
}  // namespace zentar
