#pragma once
// The wire form of a Domain's kind: an abstract set, a coordinate interval
// or product, a Cartesian box built from fixed or Parameter-supplied axis
// ends, one side of such a box, a region or boundary of an external
// geometry, the interface of two boundaries, or a scalar or boundary
// physical Domain. Writers copy; readers check only the record's shape, and
// the conversion back into the kernel's kind rebuilds it through the
// kernel's checked constructors.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/relation_meaning.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "core/variant.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::artifact {

namespace wire_coordinate_source {
struct Fixed {
  WireQuantity value;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};
struct Parameter {
  WireId parameter;  // kind "parameter"
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
}  // namespace wire_coordinate_source

// Tagged by "source" (not "kind"); variant index is the declaration order.
using WireCartesianCoordinateSource =
    std::variant<wire_coordinate_source::Fixed, wire_coordinate_source::Parameter>;

struct WireCartesianAxisDefinition {
  WireCartesianCoordinateSource lower;
  WireCartesianCoordinateSource upper;
  friend bool operator==(const WireCartesianAxisDefinition&,
                         const WireCartesianAxisDefinition&) = default;
};

namespace wire_domain_kind {
struct Abstract {
  friend bool operator==(const Abstract&, const Abstract&) = default;
};
struct CoordinateInterval {
  WireQuantity lower;
  WireQuantity upper;
  friend bool operator==(const CoordinateInterval&, const CoordinateInterval&) = default;
};
struct CoordinateProduct {
  std::vector<WireId> factors;  // kind "domain", any length as read
  friend bool operator==(const CoordinateProduct&, const CoordinateProduct&) = default;
};
struct CartesianBoxSources {
  std::vector<WireCartesianAxisDefinition> coordinates;
  friend bool operator==(const CartesianBoxSources&, const CartesianBoxSources&) = default;
};
struct CartesianBoundary {
  std::uint64_t axis = 0;
  schema::BoundarySide side = schema::BoundarySide::Lower;
  friend bool operator==(const CartesianBoundary&, const CartesianBoundary&) = default;
};
struct GeometryRegion {
  std::string geometry;  // the digest text as read; checked on conversion
  std::string entity_set;
  friend bool operator==(const GeometryRegion&, const GeometryRegion&) = default;
};
struct GeometryBoundary {
  std::string entity_set;
  friend bool operator==(const GeometryBoundary&, const GeometryBoundary&) = default;
};
struct PhysicalInterface {
  std::array<WireId, 2> boundaries;  // kind "domain"
  friend bool operator==(const PhysicalInterface&, const PhysicalInterface&) = default;
};
struct ScalarPhysical {
  WireValueType across_type;
  WireValueType through_type;
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
struct BoundaryPhysical {
  WireValueType trace_type;
  WireValueType flux_type;
  schema::BoundaryPairing pairing = schema::BoundaryPairing::EuclideanBoundaryDuality;
  friend bool operator==(const BoundaryPhysical&, const BoundaryPhysical&) = default;
};
}  // namespace wire_domain_kind

// Tagged by "kind"; variant index is the wire's declaration order, which is
// not the kernel's.
using WireDomainKind =
    core::Variant<wire_domain_kind::Abstract, wire_domain_kind::CoordinateInterval,
                  wire_domain_kind::CoordinateProduct, wire_domain_kind::CartesianBoxSources,
                  wire_domain_kind::CartesianBoundary, wire_domain_kind::GeometryRegion,
                  wire_domain_kind::GeometryBoundary, wire_domain_kind::PhysicalInterface,
                  wire_domain_kind::ScalarPhysical, wire_domain_kind::BoundaryPhysical>;

// --- Writing and reading -----------------------------------------------------

void write_wire_coordinate_source(std::string& out, const WireCartesianCoordinateSource& source);
void write_wire(std::string& out, const WireCartesianAxisDefinition& axis);
void write_wire_domain_kind(std::string& out, const WireDomainKind& kind);

ReadResult<WireCartesianCoordinateSource> read_wire_cartesian_coordinate_source(
    const JsonValue& value);
ReadResult<WireCartesianAxisDefinition> read_wire_cartesian_axis_definition(const JsonValue& value);
ReadResult<WireDomainKind> read_wire_domain_kind(const JsonValue& value);

// --- Conversion --------------------------------------------------------------

// Whether `text` holds a code point outside Unicode White_Space (what a
// name made only of blanks, tabs and line breaks lacks).
bool has_non_white_space(std::string_view text);

// ZT0901 with `message`, severity error, no details: the form in which the
// wire readers report a kernel constructor's refusal (its message kept, its
// code and graph path dropped).
core::Diagnostic wire_decode_diagnostic(std::string_view message);

// A kernel constructor's result, a refusal re-coded by
// wire_decode_diagnostic.
template <class T>
core::Expected<T> kept_kernel_message(core::Expected<T> result) {
  if (!result) return std::unexpected(wire_decode_diagnostic(result.error().message));
  return result;
}

// Fails only through the value types ("array rank exceeds u32").
core::Expected<WireDomainKind> domain_kind_to_wire(const schema::DomainKind& kind);
WireCartesianAxisDefinition cartesian_axis_to_wire(const schema::CartesianAxisSources& axis);

// The Domain `domain` with the kind rebuilt through the kernel's checked
// constructors; every failure is ZT0901.
core::Expected<schema::DomainDefinition> domain_kind_from_wire(const WireDomainKind& wire,
                                                               const core::Ulid& domain);
core::Expected<schema::CartesianAxisSources> cartesian_axis_from_wire(
    const WireCartesianAxisDefinition& wire);
core::Expected<schema::CartesianCoordinateSource> coordinate_source_from_wire(
    const WireCartesianCoordinateSource& wire);

// The node ids the kind names, in writer order (pointers into `wire`): the
// factors of a product, the Parameter ends of a box, the two boundaries of
// an interface, the basis ids of both value types of a physical Domain.
std::vector<const WireId*> domain_kind_references(const WireDomainKind& wire);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// domain_kind.cpp.
namespace zentar {
extern template class core::Variant<
    artifact::wire_domain_kind::Abstract, artifact::wire_domain_kind::CoordinateInterval,
    artifact::wire_domain_kind::CoordinateProduct, artifact::wire_domain_kind::CartesianBoxSources,
    artifact::wire_domain_kind::CartesianBoundary, artifact::wire_domain_kind::GeometryRegion,
    artifact::wire_domain_kind::GeometryBoundary, artifact::wire_domain_kind::PhysicalInterface,
    artifact::wire_domain_kind::ScalarPhysical, artifact::wire_domain_kind::BoundaryPhysical>;
}  // namespace zentar
