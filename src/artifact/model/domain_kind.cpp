#include "artifact/model/domain_kind.hpp"

#include <array>
#include <utility>

#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"

namespace zentar::artifact {
namespace {

// --- Shapes --------------------------------------------------------------------

constexpr std::array<std::string_view, 1> kFixedMembers = {"value"};
constexpr std::array<std::string_view, 1> kParameterMembers = {"parameter"};
constexpr std::array<KindShape, 2> kSourceKinds = {
    KindShape{"Fixed", "fixed", kFixedMembers},
    KindShape{"Parameter", "parameter", kParameterMembers}};
constexpr TaggedShape kSourceShape{"WireCartesianCoordinateSource", "source", kSourceKinds};

constexpr std::array<std::string_view, 2> kAxisMembers = {"lower", "upper"};
constexpr RecordShape kAxisShape{"WireCartesianAxisDefinition", kAxisMembers};

constexpr std::array<std::string_view, 2> kIntervalMembers = {"lower", "upper"};
constexpr std::array<std::string_view, 1> kProductMembers = {"factors"};
constexpr std::array<std::string_view, 1> kBoxMembers = {"coordinates"};
constexpr std::array<std::string_view, 2> kBoundaryMembers = {"axis", "side"};
constexpr std::array<std::string_view, 2> kRegionMembers = {"geometry", "entity_set"};
constexpr std::array<std::string_view, 1> kGeometryBoundaryMembers = {"entity_set"};
constexpr std::array<std::string_view, 1> kInterfaceMembers = {"boundaries"};
constexpr std::array<std::string_view, 2> kScalarPhysicalMembers = {"across_type", "through_type"};
constexpr std::array<std::string_view, 3> kBoundaryPhysicalMembers = {"trace_type", "flux_type",
                                                                      "pairing"};
// Declaration order = WireDomainKind's variant order.
constexpr std::array<KindShape, 10> kDomainKinds = {
    KindShape{"Abstract", "abstract", {}},
    KindShape{"CoordinateInterval", "coordinate-interval", kIntervalMembers},
    KindShape{"CoordinateProduct", "coordinate-product", kProductMembers},
    KindShape{"CartesianBoxSources", "cartesian-box-sources", kBoxMembers},
    KindShape{"CartesianBoundary", "cartesian-boundary", kBoundaryMembers},
    KindShape{"GeometryRegion", "geometry-region", kRegionMembers},
    KindShape{"GeometryBoundary", "geometry-boundary", kGeometryBoundaryMembers},
    KindShape{"PhysicalInterface", "physical-interface", kInterfaceMembers},
    KindShape{"ScalarPhysical", "scalar-physical", kScalarPhysicalMembers},
    KindShape{"BoundaryPhysical", "boundary-physical", kBoundaryPhysicalMembers}};
constexpr TaggedShape kDomainKindShape{"WireDomainKind", "kind", kDomainKinds};

constexpr std::array<std::string_view, 2> kSideSpellings = {"lower", "upper"};
constexpr std::array<std::string_view, 1> kPairingSpellings = {"euclidean-boundary-duality"};

constexpr std::string_view kEntitySetMessage = "geometry Domain requires a named entity set";

// --- Writing helpers ---------------------------------------------------------------

void write_value_type_field(RecordWriter& record, std::string_view name,
                            const WireValueType& type) {
  (void)record.write_field_with(name, [&](std::string& o) { write_wire(o, type); });
}

// --- Reading helpers ----------------------------------------------------------------

ReadResult<schema::BoundarySide> read_side(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kSideSpellings));
  return index == 0 ? schema::BoundarySide::Lower : schema::BoundarySide::Upper;
}

ReadResult<schema::BoundaryPairing> read_pairing(const JsonValue& value) {
  ZT_TRY_VOID(read_spelling(value, kPairingSpellings));
  return schema::BoundaryPairing::EuclideanBoundaryDuality;
}

ReadResult<std::array<WireId, 2>> read_two_ids(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  WireId first = ZT_TRY(read_wire_id_record(pair[0]));
  WireId second = ZT_TRY(read_wire_id_record(pair[1]));
  return std::array<WireId, 2>{std::move(first), std::move(second)};
}

ReadResult<WireDomainKind> read_domain_members(std::size_t kind, const RecordFields& fields) {
  switch (kind) {
    case 0:
      return wire_domain_kind::Abstract{};
    case 1: {
      WireQuantity lower = ZT_TRY(fields.read("lower", read_wire_quantity));
      WireQuantity upper = ZT_TRY(fields.read("upper", read_wire_quantity));
      return wire_domain_kind::CoordinateInterval{lower, upper};
    }
    case 2: {
      auto factors = ZT_TRY(fields.read(
          "factors", [](const JsonValue& v) { return read_vector(v, read_wire_id_record); }));
      return wire_domain_kind::CoordinateProduct{std::move(factors)};
    }
    case 3: {
      auto coordinates = ZT_TRY(fields.read("coordinates", [](const JsonValue& v) {
        return read_vector(v, read_wire_cartesian_axis_definition);
      }));
      return wire_domain_kind::CartesianBoxSources{std::move(coordinates)};
    }
    case 4: {
      const std::uint64_t axis = ZT_TRY(fields.read("axis", read_u64));
      const schema::BoundarySide side = ZT_TRY(fields.read("side", read_side));
      return wire_domain_kind::CartesianBoundary{axis, side};
    }
    case 5: {
      std::string geometry = ZT_TRY(fields.read("geometry", read_string));
      std::string entity_set = ZT_TRY(fields.read("entity_set", read_string));
      return wire_domain_kind::GeometryRegion{std::move(geometry), std::move(entity_set)};
    }
    case 6: {
      std::string entity_set = ZT_TRY(fields.read("entity_set", read_string));
      return wire_domain_kind::GeometryBoundary{std::move(entity_set)};
    }
    case 7: {
      auto boundaries = ZT_TRY(fields.read("boundaries", read_two_ids));
      return wire_domain_kind::PhysicalInterface{std::move(boundaries)};
    }
    case 8: {
      WireValueType across = ZT_TRY(fields.read("across_type", read_wire_value_type));
      WireValueType through = ZT_TRY(fields.read("through_type", read_wire_value_type));
      return wire_domain_kind::ScalarPhysical{std::move(across), std::move(through)};
    }
    default: {
      WireValueType trace = ZT_TRY(fields.read("trace_type", read_wire_value_type));
      WireValueType flux = ZT_TRY(fields.read("flux_type", read_wire_value_type));
      const schema::BoundaryPairing pairing = ZT_TRY(fields.read("pairing", read_pairing));
      return wire_domain_kind::BoundaryPhysical{std::move(trace), std::move(flux), pairing};
    }
  }
}

// --- Conversion helpers ------------------------------------------------------------

WireQuantity quantity_to_wire(const core::DynQuantity& quantity) {
  return WireQuantity{quantity.value, quantity.dim};
}

WireCartesianCoordinateSource coordinate_source_to_wire(
    const schema::CartesianCoordinateSource& source) {
  if (const auto* fixed = std::get_if<schema::cartesian_source::Fixed>(&source)) {
    return wire_coordinate_source::Fixed{quantity_to_wire(fixed->value)};
  }
  const auto& parameter = std::get<schema::cartesian_source::Parameter>(source);
  return wire_coordinate_source::Parameter{wire_id_of(parameter.parameter, WireIdKind::Parameter)};
}

core::Expected<void> check_entity_set(const std::string& entity_set) {
  if (!has_non_white_space(entity_set)) {
    return std::unexpected(wire_decode_diagnostic(kEntitySetMessage));
  }
  return {};
}

// The next code point of valid UTF-8 at `pos` (the JSON reader hands over
// valid UTF-8 only); advances `pos`.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    value = lead & 0x1F;
  }
  if (pos + length > text.size()) length = text.size() - pos;
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += length;
  return value;
}

// The Unicode White_Space property: a fixed set of 25 code points.
bool is_unicode_white_space(char32_t v) {
  return (v >= 0x09 && v <= 0x0D) || v == 0x20 || v == 0x85 || v == 0xA0 || v == 0x1680 ||
         (v >= 0x2000 && v <= 0x200A) || v == 0x2028 || v == 0x2029 || v == 0x202F || v == 0x205F ||
         v == 0x3000;
}

}  // namespace

// --- Writing -----------------------------------------------------------------------

void write_wire_coordinate_source(std::string& out, const WireCartesianCoordinateSource& source) {
  RecordWriter record(out);
  record.write_tag("source", kSourceKinds[source.index()].spelling);
  if (const auto* fixed = std::get_if<wire_coordinate_source::Fixed>(&source)) {
    (void)record.write_field("value", fixed->value);
  } else {
    (void)record.write_field("parameter",
                             std::get<wire_coordinate_source::Parameter>(source).parameter);
  }
  (void)record.finish();
}

void write_wire(std::string& out, const WireCartesianAxisDefinition& axis) {
  RecordWriter record(out);
  (void)record.write_field_with(
      "lower", [&](std::string& o) { write_wire_coordinate_source(o, axis.lower); });
  (void)record.write_field_with(
      "upper", [&](std::string& o) { write_wire_coordinate_source(o, axis.upper); });
  (void)record.finish();
}

void write_wire_domain_kind(std::string& out, const WireDomainKind& kind) {
  RecordWriter record(out);
  record.write_tag("kind", kDomainKinds[kind.index()].spelling);
  struct Members {
    RecordWriter& record;
    void operator()(const wire_domain_kind::Abstract&) const {}
    void operator()(const wire_domain_kind::CoordinateInterval& k) const {
      (void)record.write_field("lower", k.lower);
      (void)record.write_field("upper", k.upper);
    }
    void operator()(const wire_domain_kind::CoordinateProduct& k) const {
      (void)record.write_field("factors", k.factors);
    }
    void operator()(const wire_domain_kind::CartesianBoxSources& k) const {
      (void)record.write_field("coordinates", k.coordinates);
    }
    void operator()(const wire_domain_kind::CartesianBoundary& k) const {
      (void)record.write_field("axis", k.axis);
      (void)record.write_field("side", kSideSpellings[static_cast<std::size_t>(k.side)]);
    }
    void operator()(const wire_domain_kind::GeometryRegion& k) const {
      (void)record.write_field("geometry", k.geometry);
      (void)record.write_field("entity_set", k.entity_set);
    }
    void operator()(const wire_domain_kind::GeometryBoundary& k) const {
      (void)record.write_field("entity_set", k.entity_set);
    }
    void operator()(const wire_domain_kind::PhysicalInterface& k) const {
      (void)record.write_field("boundaries", k.boundaries);
    }
    void operator()(const wire_domain_kind::ScalarPhysical& k) const {
      write_value_type_field(record, "across_type", k.across_type);
      write_value_type_field(record, "through_type", k.through_type);
    }
    void operator()(const wire_domain_kind::BoundaryPhysical& k) const {
      write_value_type_field(record, "trace_type", k.trace_type);
      write_value_type_field(record, "flux_type", k.flux_type);
      (void)record.write_field("pairing", kPairingSpellings[0]);
    }
  };
  std::visit(Members{record}, kind);
  (void)record.finish();
}

// --- Reading -----------------------------------------------------------------------

ReadResult<WireCartesianCoordinateSource> read_wire_cartesian_coordinate_source(
    const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kSourceShape));
  if (tagged.kind == 0) {
    WireQuantity fixed = ZT_TRY(tagged.fields.read("value", read_wire_quantity));
    return wire_coordinate_source::Fixed{fixed};
  }
  WireId parameter = ZT_TRY(tagged.fields.read("parameter", read_wire_id_record));
  return wire_coordinate_source::Parameter{std::move(parameter)};
}

ReadResult<WireCartesianAxisDefinition> read_wire_cartesian_axis_definition(
    const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kAxisShape));
  WireCartesianCoordinateSource lower =
      ZT_TRY(fields.read("lower", read_wire_cartesian_coordinate_source));
  WireCartesianCoordinateSource upper =
      ZT_TRY(fields.read("upper", read_wire_cartesian_coordinate_source));
  return WireCartesianAxisDefinition{std::move(lower), std::move(upper)};
}

ReadResult<WireDomainKind> read_wire_domain_kind(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kDomainKindShape));
  return read_domain_members(tagged.kind, tagged.fields);
}

// --- Conversion --------------------------------------------------------------------

bool has_non_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_unicode_white_space(next_code_point(text, pos))) return true;
  }
  return false;
}

core::Diagnostic wire_decode_diagnostic(std::string_view message) {
  return core::new_error_diagnostic("ZT0901", message);
}

WireCartesianAxisDefinition cartesian_axis_to_wire(const schema::CartesianAxisSources& axis) {
  WireCartesianCoordinateSource lower = coordinate_source_to_wire(axis.lower);
  WireCartesianCoordinateSource upper = coordinate_source_to_wire(axis.upper);
  return WireCartesianAxisDefinition{std::move(lower), std::move(upper)};
}

core::Expected<WireDomainKind> domain_kind_to_wire(const schema::DomainKind& kind) {
  struct Visitor {
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::CoordinateInterval& k) {
      return wire_domain_kind::CoordinateInterval{
          quantity_to_wire(schema::coordinate_interval_lower(k.interval)),
          quantity_to_wire(schema::coordinate_interval_upper(k.interval))};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::CoordinateProduct& k) {
      wire_domain_kind::CoordinateProduct product;
      product.factors.reserve(k.factors.size());
      for (const core::Ulid& factor : k.factors) {
        product.factors.push_back(wire_id_of(factor, WireIdKind::Domain));
      }
      return product;
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::Abstract&) {
      return wire_domain_kind::Abstract{};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::CartesianBoxSources& k) {
      wire_domain_kind::CartesianBoxSources box;
      box.coordinates.reserve(k.coordinates.size());
      for (const schema::CartesianAxisSources& axis : k.coordinates) {
        box.coordinates.push_back(cartesian_axis_to_wire(axis));
      }
      return box;
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::CartesianBoundary& k) {
      return wire_domain_kind::CartesianBoundary{k.axis, k.side};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::GeometryRegion& k) {
      return wire_domain_kind::GeometryRegion{digest_hex(k.geometry), k.entity_set};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::GeometryBoundary& k) {
      return wire_domain_kind::GeometryBoundary{k.entity_set};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::PhysicalInterface& k) {
      return wire_domain_kind::PhysicalInterface{{wire_id_of(k.boundaries[0], WireIdKind::Domain),
                                                  wire_id_of(k.boundaries[1], WireIdKind::Domain)}};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::ScalarPhysical& k) {
      WireValueType across = ZT_TRY(value_type_to_wire(k.across_type));
      WireValueType through = ZT_TRY(value_type_to_wire(k.through_type));
      return wire_domain_kind::ScalarPhysical{std::move(across), std::move(through)};
    }
    core::Expected<WireDomainKind> operator()(const schema::domain_kind::BoundaryPhysical& k) {
      WireValueType trace = ZT_TRY(value_type_to_wire(k.trace_type));
      WireValueType flux = ZT_TRY(value_type_to_wire(k.flux_type));
      return wire_domain_kind::BoundaryPhysical{std::move(trace), std::move(flux), k.pairing};
    }
  };
  return std::visit(Visitor{}, kind);
}

core::Expected<schema::CartesianCoordinateSource> coordinate_source_from_wire(
    const WireCartesianCoordinateSource& wire) {
  if (const auto* parameter = std::get_if<wire_coordinate_source::Parameter>(&wire)) {
    const core::Ulid ulid = ZT_TRY(read_wire_id(parameter->parameter, WireIdKind::Parameter));
    return schema::CartesianCoordinateSource{schema::cartesian_source::Parameter{ulid}};
  }
  const core::DynQuantity value =
      ZT_TRY(quantity_from_wire(std::get<wire_coordinate_source::Fixed>(wire).value));
  return kept_kernel_message(schema::new_fixed_cartesian_coordinate(value));
}

core::Expected<schema::CartesianAxisSources> cartesian_axis_from_wire(
    const WireCartesianAxisDefinition& wire) {
  schema::CartesianCoordinateSource lower = ZT_TRY(coordinate_source_from_wire(wire.lower));
  schema::CartesianCoordinateSource upper = ZT_TRY(coordinate_source_from_wire(wire.upper));
  return schema::CartesianAxisSources{std::move(lower), std::move(upper)};
}

core::Expected<schema::DomainDefinition> domain_kind_from_wire(const WireDomainKind& wire,
                                                               const core::Ulid& domain) {
  using Result = core::Expected<schema::DomainDefinition>;
  struct Visitor {
    const core::Ulid& domain;
    Result of(schema::DomainKind kind) const {
      return schema::DomainDefinition{domain, std::move(kind)};
    }
    Result operator()(const wire_domain_kind::Abstract&) const {
      return of(schema::domain_kind::Abstract{});
    }
    Result operator()(const wire_domain_kind::CoordinateInterval& k) const {
      const core::DynQuantity lower = ZT_TRY(quantity_from_wire(k.lower));
      const core::DynQuantity upper = ZT_TRY(quantity_from_wire(k.upper));
      const schema::CoordinateInterval interval =
          ZT_TRY(kept_kernel_message(schema::new_coordinate_interval(lower, upper)));
      return of(schema::domain_kind::CoordinateInterval{interval});
    }
    Result operator()(const wire_domain_kind::CoordinateProduct& k) const {
      std::vector<core::Ulid> factors;
      factors.reserve(k.factors.size());
      for (const WireId& factor : k.factors) {
        auto wire_id = ZT_TRY(read_wire_id(factor, WireIdKind::Domain));
        factors.push_back(std::move(wire_id));
      }
      return kept_kernel_message(schema::new_coordinate_product_domain(domain, std::move(factors)));
    }
    Result operator()(const wire_domain_kind::CartesianBoxSources& k) const {
      std::vector<schema::CartesianAxisSources> coordinates;
      coordinates.reserve(k.coordinates.size());
      for (const WireCartesianAxisDefinition& axis : k.coordinates) {
        auto cartesian_axis = ZT_TRY(cartesian_axis_from_wire(axis));
        coordinates.push_back(std::move(cartesian_axis));
      }
      return kept_kernel_message(schema::new_cartesian_box_domain(domain, std::move(coordinates)));
    }
    Result operator()(const wire_domain_kind::CartesianBoundary& k) const {
      return of(schema::domain_kind::CartesianBoundary{k.axis, k.side});
    }
    Result operator()(const wire_domain_kind::GeometryRegion& k) const {
      // The digest reader accepts only 64 lower-case hexadecimal characters,
      // so its bytes need no second check.
      const ArtifactDigest digest = ZT_TRY(parse_artifact_digest(k.geometry));
      ZT_TRY_VOID(check_entity_set(k.entity_set));
      return of(schema::domain_kind::GeometryRegion{artifact_digest_bytes(digest), k.entity_set});
    }
    Result operator()(const wire_domain_kind::GeometryBoundary& k) const {
      ZT_TRY_VOID(check_entity_set(k.entity_set));
      return of(schema::domain_kind::GeometryBoundary{k.entity_set});
    }
    Result operator()(const wire_domain_kind::PhysicalInterface& k) const {
      const core::Ulid first = ZT_TRY(read_wire_id(k.boundaries[0], WireIdKind::Domain));
      const core::Ulid second = ZT_TRY(read_wire_id(k.boundaries[1], WireIdKind::Domain));
      return kept_kernel_message(schema::new_physical_interface_domain(domain, {first, second}));
    }
    Result operator()(const wire_domain_kind::ScalarPhysical& k) const {
      core::ValueType across = ZT_TRY(value_type_from_wire(k.across_type));
      core::ValueType through = ZT_TRY(value_type_from_wire(k.through_type));
      return kept_kernel_message(
          schema::new_scalar_physical_domain(domain, std::move(across), std::move(through)));
    }
    Result operator()(const wire_domain_kind::BoundaryPhysical& k) const {
      core::ValueType trace = ZT_TRY(value_type_from_wire(k.trace_type));
      core::ValueType flux = ZT_TRY(value_type_from_wire(k.flux_type));
      auto contract = schema::new_connector_types(std::move(trace), std::move(flux));
      if (!contract) {
        return std::unexpected(
            wire_decode_diagnostic("invalid boundary physical connector contract"));
      }
      return of(schema::domain_kind::BoundaryPhysical{std::move(contract->trace_type),
                                                      std::move(contract->flux_type), k.pairing});
    }
  };
  return std::visit(Visitor{domain}, wire);
}

std::vector<const WireId*> domain_kind_references(const WireDomainKind& wire) {
  std::vector<const WireId*> out;
  auto append = [&out](const std::vector<const WireId*>& more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  if (const auto* product = std::get_if<wire_domain_kind::CoordinateProduct>(&wire)) {
    for (const WireId& factor : product->factors) out.push_back(&factor);
  } else if (const auto* box = std::get_if<wire_domain_kind::CartesianBoxSources>(&wire)) {
    for (const WireCartesianAxisDefinition& axis : box->coordinates) {
      for (const WireCartesianCoordinateSource* end : {&axis.lower, &axis.upper}) {
        if (const auto* p = std::get_if<wire_coordinate_source::Parameter>(end)) {
          out.push_back(&p->parameter);
        }
      }
    }
  } else if (const auto* interface = std::get_if<wire_domain_kind::PhysicalInterface>(&wire)) {
    out.push_back(&interface->boundaries[0]);
    out.push_back(&interface->boundaries[1]);
  } else if (const auto* scalar = std::get_if<wire_domain_kind::ScalarPhysical>(&wire)) {
    append(wire_value_type_references(scalar->across_type));
    append(wire_value_type_references(scalar->through_type));
  } else if (const auto* boundary = std::get_if<wire_domain_kind::BoundaryPhysical>(&wire)) {
    append(wire_value_type_references(boundary->trace_type));
    append(wire_value_type_references(boundary->flux_type));
  }
  return out;
}

}  // namespace zentar::artifact

namespace zentar {
template class core::Variant<
    artifact::wire_domain_kind::Abstract, artifact::wire_domain_kind::CoordinateInterval,
    artifact::wire_domain_kind::CoordinateProduct, artifact::wire_domain_kind::CartesianBoxSources,
    artifact::wire_domain_kind::CartesianBoundary, artifact::wire_domain_kind::GeometryRegion,
    artifact::wire_domain_kind::GeometryBoundary, artifact::wire_domain_kind::PhysicalInterface,
    artifact::wire_domain_kind::ScalarPhysical, artifact::wire_domain_kind::BoundaryPhysical>;
}  // namespace zentar
