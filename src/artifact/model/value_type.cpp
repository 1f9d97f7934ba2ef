#include "artifact/model/value_type.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::artifact {
namespace {

core::Diagnostic zt0901(std::string_view message) {
  return core::new_error_diagnostic("ZT0901", message);
}

core::Diagnostic type_error(core::ValueTypeError error) {
  return zt0901(core::value_type_error_text(error));
}

// Wire declaration order; the kernel numbers Boolean before Enum.
constexpr std::array<core::ScalarDomain, 5> kDomainOrder = {
    core::ScalarDomain::Enum, core::ScalarDomain::Boolean, core::ScalarDomain::Integer,
    core::ScalarDomain::Real, core::ScalarDomain::Complex};
constexpr std::array<std::string_view, 5> kDomainSpellings = {"enum", "boolean", "integer", "real",
                                                              "complex"};
constexpr std::array<std::string_view, 2> kFrameSpellings = {"invariant", "spatial-cartesian"};

// --- Shapes of the records ---------------------------------------------------

constexpr std::array<std::string_view, 6> kValueTypeMembers = {"domain", "dimension",  "shape",
                                                               "frame",  "array_rank", "basis"};
constexpr RecordShape kValueTypeShape{"WireValueType", kValueTypeMembers};

constexpr std::array<std::string_view, 2> kFactorMembers = {"space", "extent"};
constexpr RecordShape kFactorShape{"WireFiniteFactor", kFactorMembers};

constexpr std::array<std::string_view, 2> kAtomicMembers = {"space", "dual"};
constexpr std::array<std::string_view, 2> kProductMembers = {"factors", "dual"};
constexpr std::array<KindShape, 2> kFiniteBasisKinds = {
    KindShape{"Atomic", "atomic", kAtomicMembers},
    KindShape{"Product", "product", kProductMembers}};
constexpr TaggedShape kFiniteBasisShape{"WireFiniteBasis", "kind", kFiniteBasisKinds};

constexpr std::array<std::string_view, 2> kEnumMembers = {"definition", "count"};
constexpr std::array<std::string_view, 1> kCoordinatesMembers = {"basis"};
constexpr std::array<std::string_view, 2> kLinearMapMembers = {"source", "target"};
constexpr std::array<std::string_view, 1> kCountsMembers = {"space"};
constexpr std::array<std::string_view, 2> kIndexMembers = {"set", "extent"};
constexpr std::array<KindShape, 6> kValueBasisKinds = {
    KindShape{"Ordinary", "ordinary", {}},
    KindShape{"Enum", "enum", kEnumMembers},
    KindShape{"Coordinates", "coordinates", kCoordinatesMembers},
    KindShape{"LinearMap", "linear-map", kLinearMapMembers},
    KindShape{"Counts", "counts", kCountsMembers},
    KindShape{"Index", "index", kIndexMembers}};
constexpr TaggedShape kValueBasisShape{"WireValueBasis", "kind", kValueBasisKinds};

std::string_view value_basis_spelling(const WireValueBasis& basis) {
  return kValueBasisKinds[basis.index()].spelling;
}

// --- Conversion helpers --------------------------------------------------------

WireFiniteBasis finite_basis_to_wire(const core::FiniteBasis& basis) {
  const WireId space = wire_id_of(basis.space.ulid, WireIdKind::FiniteSpace);
  if (!basis.second) return wire_finite_basis::Atomic{space, basis.dual};
  return wire_finite_basis::Product{
      {WireFiniteFactor{space, basis.extent},
       WireFiniteFactor{wire_id_of(basis.second->space.ulid, WireIdKind::FiniteSpace),
                        basis.second->extent}},
      basis.dual};
}

WireValueBasis value_basis_to_wire(const core::ValueMeaning& meaning) {
  struct Visitor {
    WireValueBasis operator()(const core::meaning::Ordinary&) const {
      return wire_value_basis::Ordinary{};
    }
    WireValueBasis operator()(const core::meaning::Enum& m) const {
      return wire_value_basis::Enum{wire_id_of(m.definition.ulid, WireIdKind::Enum), m.members};
    }
    WireValueBasis operator()(const core::meaning::Coordinates& m) const {
      return wire_value_basis::Coordinates{finite_basis_to_wire(m.basis)};
    }
    WireValueBasis operator()(const core::meaning::Counts& m) const {
      return wire_value_basis::Counts{wire_id_of(m.basis.space.ulid, WireIdKind::FiniteSpace)};
    }
    WireValueBasis operator()(const core::meaning::LinearMap& m) const {
      return wire_value_basis::LinearMap{finite_basis_to_wire(m.source),
                                         finite_basis_to_wire(m.target)};
    }
    WireValueBasis operator()(const core::meaning::Index& m) const {
      return wire_value_basis::Index{wire_id_of(m.set.ulid, WireIdKind::IndexSet), m.extent};
    }
  };
  return std::visit(Visitor{}, meaning);
}

core::Expected<void> check_extents(const std::vector<std::uint32_t>& shape) {
  for (std::size_t axis = 0; axis < shape.size(); ++axis) {
    if (shape[axis] == 0) {
      return std::unexpected(
          zt0901("wire value shape has an invalid extent at axis " + std::to_string(axis)));
    }
  }
  return {};
}

core::Expected<core::ValueType> ordinary_from_wire(const WireValueType& wire) {
  if (wire.domain == core::ScalarDomain::Enum) {
    return std::unexpected(zt0901("enum requires its exact nominal declaration"));
  }
  const auto array_axes = static_cast<std::ptrdiff_t>(wire.array_rank);
  std::vector<std::uint32_t> components(wire.shape.begin() + array_axes, wire.shape.end());
  auto element = core::new_value_type(wire.domain, wire.dimension, std::move(components),
                                      wire.frame == core::ValueFrame::SpatialCartesian);
  if (!element) return std::unexpected(type_error(element.error()));
  core::ValueType type = std::move(*element);
  // Innermost array axis first, so that axis 0 ends up outermost.
  for (std::size_t axis = wire.array_rank; axis-- > 0;) {
    auto wrapped = core::array_value_type(std::move(type), wire.shape[axis]);
    if (!wrapped) return std::unexpected(type_error(wrapped.error()));
    type = std::move(*wrapped);
  }
  return type;
}

core::ValueType nominal_scalar(core::ScalarDomain domain, core::ValueMeaning meaning) {
  core::ValueType type;
  type.scalar_domain = domain;
  type.meaning = std::move(meaning);
  return type;
}

void append_finite_basis_references(const WireFiniteBasis& basis, std::vector<const WireId*>& out) {
  if (const auto* atomic = std::get_if<wire_finite_basis::Atomic>(&basis)) {
    out.push_back(&atomic->space);
    return;
  }
  const auto& product = std::get<wire_finite_basis::Product>(basis);
  out.push_back(&product.factors[0].space);
  out.push_back(&product.factors[1].space);
}

// --- Reading helpers ------------------------------------------------------------

ReadResult<core::ValueFrame> read_frame(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kFrameSpellings));
  return index == 0 ? core::ValueFrame::Invariant : core::ValueFrame::SpatialCartesian;
}

ReadResult<std::vector<std::uint32_t>> read_shape(const JsonValue& value) {
  return read_vector(value, read_u32);
}

}  // namespace

// --- Spellings ---------------------------------------------------------------

std::string_view wire_scalar_domain_spelling(core::ScalarDomain domain) {
  for (std::size_t i = 0; i < kDomainOrder.size(); ++i) {
    if (kDomainOrder[i] == domain) return kDomainSpellings[i];
  }
  return "real";
}

const std::vector<std::string_view>& wire_scalar_domain_spellings() {
  static const std::vector<std::string_view> spellings(kDomainSpellings.begin(),
                                                       kDomainSpellings.end());
  return spellings;
}

std::optional<core::ScalarDomain> wire_scalar_domain_from_spelling(std::string_view spelling) {
  for (std::size_t i = 0; i < kDomainSpellings.size(); ++i) {
    if (kDomainSpellings[i] == spelling) return kDomainOrder[i];
  }
  return std::nullopt;
}

// --- Writing -----------------------------------------------------------------

void write_wire_scalar_domain(std::string& out, core::ScalarDomain domain) {
  write_json_string(wire_scalar_domain_spelling(domain), out);
}

void write_wire(std::string& out, const WireFiniteFactor& factor) {
  RecordWriter record(out);
  (void)record.write_field("space", factor.space);
  (void)record.write_field("extent", factor.extent);
  (void)record.finish();
}

void write_wire(std::string& out, const WireFiniteBasis& basis) {
  RecordWriter record(out);
  record.write_tag("kind", kFiniteBasisKinds[basis.index()].spelling);
  if (const auto* atomic = std::get_if<wire_finite_basis::Atomic>(&basis)) {
    (void)record.write_field("space", atomic->space);
    (void)record.write_field("dual", atomic->dual);
  } else {
    const auto& product = std::get<wire_finite_basis::Product>(basis);
    (void)record.write_field("factors", product.factors);
    (void)record.write_field("dual", product.dual);
  }
  (void)record.finish();
}

void write_wire(std::string& out, const WireValueBasis& basis) {
  RecordWriter record(out);
  record.write_tag("kind", value_basis_spelling(basis));
  auto finite = [](const WireFiniteBasis& b) { return [&b](std::string& o) { write_wire(o, b); }; };
  if (const auto* e = std::get_if<wire_value_basis::Enum>(&basis)) {
    (void)record.write_field("definition", e->definition);
    (void)record.write_field("count", e->count);
  } else if (const auto* c = std::get_if<wire_value_basis::Coordinates>(&basis)) {
    (void)record.write_field_with("basis", finite(c->basis));
  } else if (const auto* m = std::get_if<wire_value_basis::LinearMap>(&basis)) {
    (void)record.write_field_with("source", finite(m->source));
    (void)record.write_field_with("target", finite(m->target));
  } else if (const auto* n = std::get_if<wire_value_basis::Counts>(&basis)) {
    (void)record.write_field("space", n->space);
  } else if (const auto* i = std::get_if<wire_value_basis::Index>(&basis)) {
    (void)record.write_field("set", i->set);
    (void)record.write_field("extent", i->extent);
  }
  (void)record.finish();
}

void write_wire(std::string& out, const WireValueType& type) {
  RecordWriter record(out);
  (void)record.write_field_with("domain",
                                [&](std::string& o) { write_wire_scalar_domain(o, type.domain); });
  (void)record.write_field("dimension", type.dimension);
  (void)record.write_field("shape", type.shape);
  (void)record.write_field_with("frame", [&](std::string& o) {
    write_json_string(kFrameSpellings[type.frame == core::ValueFrame::Invariant ? 0 : 1], o);
  });
  (void)record.write_field("array_rank", type.array_rank);
  (void)record.write_field_with("basis", [&](std::string& o) { write_wire(o, type.basis); });
  (void)record.finish();
}

// --- Reading -----------------------------------------------------------------

ReadResult<core::ScalarDomain> read_wire_scalar_domain(const JsonValue& value) {
  auto spelling = ZT_TRY(read_spelling(value, kDomainSpellings));
  return kDomainOrder[spelling];
}

ReadResult<core::DimExponents> read_wire_dimension(const JsonValue& value) {
  const WireDimension raw = ZT_TRY(read_dimension(value));
  // The kernel's normal form is the only one accepted: normalising would let
  // two different byte strings stand for one dimension.
  const auto normal = core::dim_exponents_from_ratios(raw);
  for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
    if (!normal || normal->values[i] != core::DimRatio{raw[i][0], raw[i][1]}) {
      return std::unexpected(
          invalid_value(value.elements()[i], "a reduced exponent with a positive denominator"));
    }
  }
  return *normal;
}

ReadResult<WireFiniteFactor> read_wire_finite_factor(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kFactorShape));
  WireId space = ZT_TRY(fields.read("space", read_wire_id_record));
  const std::uint32_t extent = ZT_TRY(fields.read("extent", read_u32));
  return WireFiniteFactor{std::move(space), extent};
}

ReadResult<WireFiniteBasis> read_wire_finite_basis(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kFiniteBasisShape));
  const RecordFields& fields = tagged.fields;
  if (tagged.kind == 0) {
    WireId space = ZT_TRY(fields.read("space", read_wire_id_record));
    const bool dual = ZT_TRY(fields.read("dual", read_bool));
    return wire_finite_basis::Atomic{std::move(space), dual};
  }
  const auto pair = ZT_TRY(fields.read(
      "factors", [](const JsonValue& v) { return read_fixed(v, 2, "an array of length 2"); }));
  WireFiniteFactor first = ZT_TRY(read_wire_finite_factor(pair[0]));
  WireFiniteFactor second = ZT_TRY(read_wire_finite_factor(pair[1]));
  const bool dual = ZT_TRY(fields.read("dual", read_bool));
  return wire_finite_basis::Product{{std::move(first), std::move(second)}, dual};
}

ReadResult<WireValueBasis> read_wire_value_basis(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kValueBasisShape));
  const RecordFields& fields = tagged.fields;
  switch (tagged.kind) {
    case 0:
      return wire_value_basis::Ordinary{};
    case 1: {
      WireId definition = ZT_TRY(fields.read("definition", read_wire_id_record));
      const std::uint32_t count = ZT_TRY(fields.read("count", read_u32));
      return wire_value_basis::Enum{std::move(definition), count};
    }
    case 2: {
      auto basis = ZT_TRY(fields.read("basis", read_wire_finite_basis));
      return wire_value_basis::Coordinates{std::move(basis)};
    }
    case 3: {
      WireFiniteBasis source = ZT_TRY(fields.read("source", read_wire_finite_basis));
      WireFiniteBasis target = ZT_TRY(fields.read("target", read_wire_finite_basis));
      return wire_value_basis::LinearMap{std::move(source), std::move(target)};
    }
    case 4: {
      auto space = ZT_TRY(fields.read("space", read_wire_id_record));
      return wire_value_basis::Counts{std::move(space)};
    }
    default: {
      WireId set = ZT_TRY(fields.read("set", read_wire_id_record));
      const std::uint32_t extent = ZT_TRY(fields.read("extent", read_u32));
      return wire_value_basis::Index{std::move(set), extent};
    }
  }
}

ReadResult<WireValueType> read_wire_value_type(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kValueTypeShape));
  WireValueType type;
  type.domain = ZT_TRY(fields.read("domain", read_wire_scalar_domain));
  type.dimension = ZT_TRY(fields.read("dimension", read_wire_dimension));
  type.shape = ZT_TRY(fields.read("shape", read_shape));
  type.frame = ZT_TRY(fields.read("frame", read_frame));
  type.array_rank = ZT_TRY(fields.read("array_rank", read_u32));
  type.basis = ZT_TRY(fields.read("basis", read_wire_value_basis));
  return type;
}

// --- Conversion --------------------------------------------------------------

core::Expected<WireValueType> value_type_to_wire(const core::ValueType& type) {
  WireValueType wire;
  wire.basis = value_basis_to_wire(type.meaning);
  wire.shape = type.shape.extents;
  wire.domain = type.scalar_domain;
  wire.dimension = type.dimension;
  wire.frame = type.frame;
  if (type.array_rank > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(zt0901("array rank exceeds u32"));
  }
  wire.array_rank = static_cast<std::uint32_t>(type.array_rank);
  return wire;
}

core::Expected<core::FiniteBasis> finite_basis_from_wire(const WireFiniteBasis& wire,
                                                         std::uint32_t extent) {
  if (const auto* atomic = std::get_if<wire_finite_basis::Atomic>(&wire)) {
    const core::Ulid space = ZT_TRY(read_wire_id(atomic->space, WireIdKind::FiniteSpace));
    return core::FiniteBasis{core::FiniteSpaceId{space}, extent, atomic->dual, std::nullopt};
  }
  const auto& product = std::get<wire_finite_basis::Product>(wire);
  const auto& [first, second] = product.factors;
  const core::Ulid first_space = ZT_TRY(read_wire_id(first.space, WireIdKind::FiniteSpace));
  if (first.extent == 0) return std::unexpected(type_error(core::ValueTypeError::ArrayExtent));
  const core::Ulid second_space = ZT_TRY(read_wire_id(second.space, WireIdKind::FiniteSpace));
  if (second.extent == 0) return std::unexpected(type_error(core::ValueTypeError::ArrayExtent));
  const std::uint64_t total = std::uint64_t{first.extent} * second.extent;
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(type_error(core::ValueTypeError::ComponentCountOverflow));
  }
  if (total != extent) {
    return std::unexpected(zt0901("finite product extent does not match its factor extents"));
  }
  return core::FiniteBasis{core::FiniteSpaceId{first_space}, first.extent, product.dual,
                           core::FiniteFactor{core::FiniteSpaceId{second_space}, second.extent}};
}

core::Expected<core::ValueType> value_type_from_wire(const WireValueType& wire) {
  ZT_TRY_VOID(check_extents(wire.shape));
  const std::size_t rank = wire.shape.size();
  const bool ordinary = std::holds_alternative<wire_value_basis::Ordinary>(wire.basis);
  const bool invariant = wire.frame == core::ValueFrame::Invariant;
  if (rank < wire.array_rank || (rank > wire.array_rank && ordinary && invariant)) {
    return std::unexpected(
        zt0901("mathematical type has inconsistent array and spatial axis roles"));
  }
  const bool dimensionless = wire.dimension.is_dimensionless();
  auto lift = [](core::ValueTypeResult<core::ValueType> built) -> core::Expected<core::ValueType> {
    if (!built) return std::unexpected(type_error(built.error()));
    return std::move(*built);
  };

  switch (wire.basis.index()) {
    case 0:
      return ordinary_from_wire(wire);
    case 1: {
      const auto& basis = std::get<wire_value_basis::Enum>(wire.basis);
      if (!invariant || wire.domain != core::ScalarDomain::Enum || rank != 0 || !dimensionless) {
        return std::unexpected(
            zt0901("enum type requires a dimensionless invariant nominal scalar"));
      }
      const core::Ulid definition = ZT_TRY(read_wire_id(basis.definition, WireIdKind::Enum));
      if (basis.count == 0 || basis.count > schema::kMaxEnumMembers) {
        return std::unexpected(type_error(core::ValueTypeError::EnumType));
      }
      return nominal_scalar(core::ScalarDomain::Enum,
                            core::meaning::Enum{core::EnumId{definition}, basis.count});
    }
    case 2: {
      const auto& basis = std::get<wire_value_basis::Coordinates>(wire.basis);
      if (!invariant || rank != 1 || wire.array_rank != 0) {
        return std::unexpected(zt0901("coordinates require one explicit finite basis axis"));
      }
      const core::FiniteBasis axis = ZT_TRY(finite_basis_from_wire(basis.basis, wire.shape[0]));
      return lift(core::coordinates_value_type(axis, wire.domain, wire.dimension));
    }
    case 3: {
      const auto& basis = std::get<wire_value_basis::LinearMap>(wire.basis);
      if (!invariant || rank != 2 || wire.array_rank != 0) {
        return std::unexpected(zt0901("linear maps require output and input basis axes"));
      }
      const core::FiniteBasis source = ZT_TRY(finite_basis_from_wire(basis.source, wire.shape[1]));
      const core::FiniteBasis target = ZT_TRY(finite_basis_from_wire(basis.target, wire.shape[0]));
      return lift(core::linear_map_value_type(source, target, wire.domain, wire.dimension));
    }
    case 4: {
      const auto& basis = std::get<wire_value_basis::Counts>(wire.basis);
      if (wire.domain != core::ScalarDomain::Integer || !invariant || rank != 1 ||
          wire.array_rank != 0 || !dimensionless) {
        return std::unexpected(zt0901("counts require a dimensionless invariant Integer basis"));
      }
      const core::Ulid space = ZT_TRY(read_wire_id(basis.space, WireIdKind::FiniteSpace));
      return lift(core::counts_value_type(core::FiniteSpaceId{space}, wire.shape[0]));
    }
    default: {
      const auto& basis = std::get<wire_value_basis::Index>(wire.basis);
      if (!invariant || wire.domain != core::ScalarDomain::Integer || rank != 0 || !dimensionless) {
        return std::unexpected(
            zt0901("index type requires a dimensionless invariant Integer scalar"));
      }
      const core::Ulid set = ZT_TRY(read_wire_id(basis.set, WireIdKind::IndexSet));
      if (basis.extent == 0) return std::unexpected(type_error(core::ValueTypeError::ArrayExtent));
      return nominal_scalar(core::ScalarDomain::Integer,
                            core::meaning::Index{core::IndexSetId{set}, basis.extent});
    }
  }
}

core::Expected<void> check_wire_value_shape(const WireValueType& wire,
                                            const DecoderLimits& limits) {
  ZT_TRY_VOID(
      check_decoder_count("value-shape rank", wire.shape.size(), limits.value_shape_rank_limit));
  ZT_TRY_VOID(check_extents(wire.shape));
  std::uint64_t product = 1;
  for (const std::uint32_t extent : wire.shape) {
    if (__builtin_mul_overflow(product, std::uint64_t{extent}, &product)) {
      return std::unexpected(zt0901("wire value-shape component product exceeds local usize"));
    }
  }
  return check_decoder_count("value-shape scalar components", product,
                             limits.value_shape_component_limit);
}

std::vector<const WireId*> wire_value_type_references(const WireValueType& wire) {
  std::vector<const WireId*> out;
  if (const auto* e = std::get_if<wire_value_basis::Enum>(&wire.basis)) {
    out.push_back(&e->definition);
  } else if (const auto* c = std::get_if<wire_value_basis::Coordinates>(&wire.basis)) {
    append_finite_basis_references(c->basis, out);
  } else if (const auto* m = std::get_if<wire_value_basis::LinearMap>(&wire.basis)) {
    append_finite_basis_references(m->source, out);
    append_finite_basis_references(m->target, out);
  } else if (const auto* n = std::get_if<wire_value_basis::Counts>(&wire.basis)) {
    out.push_back(&n->space);
  } else if (const auto* i = std::get_if<wire_value_basis::Index>(&wire.basis)) {
    out.push_back(&i->set);
  }
  return out;
}

}  // namespace zentar::artifact

namespace zentar {
template class core::Variant<artifact::wire_value_basis::Ordinary, artifact::wire_value_basis::Enum,
                             artifact::wire_value_basis::Coordinates,
                             artifact::wire_value_basis::LinearMap,
                             artifact::wire_value_basis::Counts, artifact::wire_value_basis::Index>;
}  // namespace zentar
