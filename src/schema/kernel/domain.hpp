#pragma once
// Kernel definitions of Domains: the Domain node's ULID and its kind. The
// coordinate interval, coordinate product, Cartesian box, physical interface
// and scalar physical kinds carry invariants that their constructors check
// once, so that every later reader (the compiler, the envelope reader, the
// admission) can rely on them. The other kinds are plain data whose checks
// belong to the code that produces them.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/sha256.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::schema {

// Checked: both bounds of one dimension (any dimension), both finite, lower
// strictly below upper. The interval keeps the common dimension once, so the
// two bounds are exactly the quantities it was built from.
core::Expected<CoordinateInterval> new_coordinate_interval(const core::DynQuantity& lower,
                                                           const core::DynQuantity& upper);
core::DynQuantity coordinate_interval_lower(const CoordinateInterval& interval);
core::DynQuantity coordinate_interval_upper(const CoordinateInterval& interval);

// One end of one Cartesian box axis: a fixed length, or the current value of
// a Parameter (checked by the code that resolves it).
namespace cartesian_source {
struct Fixed {
  core::DynQuantity value;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};
struct Parameter {
  core::Ulid parameter;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
}  // namespace cartesian_source

using CartesianCoordinateSource =
    std::variant<cartesian_source::Fixed, cartesian_source::Parameter>;

// Checked: exactly a length (L^1) and finite.
core::Expected<CartesianCoordinateSource> new_fixed_cartesian_coordinate(
    const core::DynQuantity& value);

struct CartesianAxisSources {
  CartesianCoordinateSource lower;
  CartesianCoordinateSource upper;
  friend bool operator==(const CartesianAxisSources&, const CartesianAxisSources&) = default;
};

// How a boundary-physical Domain pairs its trace with its flux.
enum class BoundaryPairing : std::uint8_t { EuclideanBoundaryDuality = 0 };

// The kinds, in tag order. Each payload is a struct of its own because some
// names (CoordinateInterval, CartesianBoundary) already denote the interval
// and the face geometry in this namespace.
namespace domain_kind {
struct CoordinateInterval {
  schema::CoordinateInterval interval;
  friend bool operator==(const CoordinateInterval&, const CoordinateInterval&) = default;
};
struct CoordinateProduct {
  std::vector<core::Ulid> factors;  // the factor Domains, in order; never empty
  friend bool operator==(const CoordinateProduct&, const CoordinateProduct&) = default;
};
struct Abstract {
  friend bool operator==(const Abstract&, const Abstract&) = default;
};
struct CartesianBoxSources {
  std::vector<CartesianAxisSources> coordinates;  // one per axis; never empty
  friend bool operator==(const CartesianBoxSources&, const CartesianBoxSources&) = default;
};
struct CartesianBoundary {
  std::uint64_t axis = 0;
  BoundarySide side = BoundarySide::Lower;
  friend bool operator==(const CartesianBoundary&, const CartesianBoundary&) = default;
};
struct GeometryRegion {
  core::Sha256Digest geometry{};  // the geometry artifact's content digest
  std::string entity_set;
  friend bool operator==(const GeometryRegion&, const GeometryRegion&) = default;
};
struct GeometryBoundary {
  std::string entity_set;
  friend bool operator==(const GeometryBoundary&, const GeometryBoundary&) = default;
};
struct PhysicalInterface {
  std::array<core::Ulid, 2> boundaries;  // distinct, neither the interface itself
  friend bool operator==(const PhysicalInterface&, const PhysicalInterface&) = default;
};
struct ScalarPhysical {
  core::ValueType across_type;   // scalar
  core::ValueType through_type;  // scalar
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
struct BoundaryPhysical {
  core::ValueType trace_type;
  core::ValueType flux_type;
  BoundaryPairing pairing = BoundaryPairing::EuclideanBoundaryDuality;
  friend bool operator==(const BoundaryPhysical&, const BoundaryPhysical&) = default;
};
}  // namespace domain_kind

using DomainKind = core::Variant<domain_kind::CoordinateInterval, domain_kind::CoordinateProduct,
                                 domain_kind::Abstract, domain_kind::CartesianBoxSources,
                                 domain_kind::CartesianBoundary, domain_kind::GeometryRegion,
                                 domain_kind::GeometryBoundary, domain_kind::PhysicalInterface,
                                 domain_kind::ScalarPhysical, domain_kind::BoundaryPhysical>;

struct DomainDefinition {
  core::Ulid ulid;  // the Domain node's
  DomainKind kind;
  friend bool operator==(const DomainDefinition&, const DomainDefinition&) = default;
};

// The checked constructors. Refusals are ZT0302; those of the product and
// the box carry the Domain's graph path.
core::Expected<DomainDefinition> new_coordinate_product_domain(const core::Ulid& domain,
                                                               std::vector<core::Ulid> factors);
core::Expected<DomainDefinition> new_cartesian_box_domain(
    const core::Ulid& domain, std::vector<CartesianAxisSources> coordinates);
core::Expected<DomainDefinition> new_physical_interface_domain(
    const core::Ulid& domain, const std::array<core::Ulid, 2>& boundaries);
core::Expected<DomainDefinition> new_scalar_physical_domain(const core::Ulid& domain,
                                                            core::ValueType across_type,
                                                            core::ValueType through_type);

}  // namespace zentar::schema

// Copy, move, destruction and == of these kinds are compiled once, in
// domain.cpp.
namespace zentar {
extern template class core::Variant<
    schema::domain_kind::CoordinateInterval, schema::domain_kind::CoordinateProduct,
    schema::domain_kind::Abstract, schema::domain_kind::CartesianBoxSources,
    schema::domain_kind::CartesianBoundary, schema::domain_kind::GeometryRegion,
    schema::domain_kind::GeometryBoundary, schema::domain_kind::PhysicalInterface,
    schema::domain_kind::ScalarPhysical, schema::domain_kind::BoundaryPhysical>;
}  // namespace zentar
