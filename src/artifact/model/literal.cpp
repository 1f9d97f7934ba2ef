#include "artifact/model/literal.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "core/value_literal_construct.hpp"

namespace zentar::artifact {
namespace {

core::Diagnostic zt0901(std::string_view message) {
  return core::new_error_diagnostic("ZT0901", message);
}

constexpr std::array<std::string_view, 1> kTagMembers = {"tag"};
constexpr std::array<std::string_view, 1> kValueMembers = {"value"};
constexpr std::array<std::string_view, 1> kValuesMembers = {"values"};
constexpr std::array<KindShape, 5> kComponentKinds = {
    KindShape{"Zero", "zero", {}}, KindShape{"Enum", "enum", kTagMembers},
    KindShape{"Boolean", "boolean", kValueMembers}, KindShape{"Dense", "dense", kValuesMembers},
    KindShape{"Integer", "integer", kValuesMembers}};
constexpr TaggedShape kComponentsShape{"WireComponents", "kind", kComponentKinds};

constexpr std::array<std::string_view, 2> kLiteralMembers = {"value_type", "components"};
constexpr RecordShape kLiteralShape{"WireValueLiteral", kLiteralMembers};

ReadResult<std::pair<double, double>> read_component_pair(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  const double re = ZT_TRY(read_f64(pair[0]));
  const double im = ZT_TRY(read_f64(pair[1]));
  return std::pair<double, double>{re, im};
}

ReadResult<std::vector<std::pair<double, double>>> read_component_pairs(const JsonValue& value) {
  return read_vector(value, read_component_pair);
}

ReadResult<std::vector<std::int64_t>> read_integer_values(const JsonValue& value) {
  return read_vector(value, read_i64);
}

core::Diagnostic literal_error(core::ValueLiteralError error) {
  return zt0901(core::value_literal_error_text(error));
}

core::Expected<core::ValueLiteral> lift(core::LiteralResult<core::ValueLiteral> built) {
  if (!built) return std::unexpected(literal_error(built.error()));
  return std::move(*built);
}

bool is_exact_boolean_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Boolean && type.dimension.is_dimensionless() &&
         type.is_scalar() && type.frame == core::ValueFrame::Invariant && type.array_rank == 0 &&
         std::holds_alternative<core::meaning::Ordinary>(type.meaning);
}

bool canonical_part(double part) {
  return std::isfinite(part) && !(part == 0.0 && std::signbit(part));
}

core::Expected<core::ValueLiteral> dense_from_wire(core::ValueType type,
                                                   const wire_components::Dense& dense) {
  bool all_zero = true;
  for (const auto& [re, im] : dense.values) {
    if (!canonical_part(re) || !canonical_part(im)) {
      return std::unexpected(
          zt0901("literal components require finite values and canonical positive zero"));
    }
    all_zero = all_zero && re == 0.0 && im == 0.0;
  }
  if (all_zero) return std::unexpected(zt0901("all-zero literal requires compact zero payload"));
  return lift(core::value_literal_from_components(std::move(type), std::span(dense.values)));
}

core::Expected<core::ValueLiteral> integers_from_wire(core::ValueType type,
                                                      const wire_components::Integer& integer) {
  bool all_zero = true;
  for (const std::int64_t value : integer.values) all_zero = all_zero && value == 0;
  if (all_zero) return std::unexpected(zt0901("all-zero literal requires compact zero payload"));
  return lift(core::value_literal_from_integers(std::move(type), std::span(integer.values)));
}

core::Expected<core::ValueLiteral> zero_from_wire(core::ValueType type) {
  switch (type.scalar_domain) {
    case core::ScalarDomain::Boolean:
      return std::unexpected(zt0901("Boolean requires an explicit truth payload"));
    case core::ScalarDomain::Enum:
      return std::unexpected(zt0901("enum requires an explicit tag payload"));
    case core::ScalarDomain::Integer:
      return lift(core::value_literal_from_integer(std::move(type), 0));
    case core::ScalarDomain::Real:
    case core::ScalarDomain::Complex:
      break;
  }
  return lift(core::value_literal_from_real(std::move(type), 0.0));
}

}  // namespace

// --- Writing and reading -----------------------------------------------------

void write_wire(std::string& out, const WireComponents& components) {
  RecordWriter record(out);
  record.write_tag("kind", kComponentKinds[components.index()].spelling);
  if (const auto* e = std::get_if<wire_components::Enum>(&components)) {
    (void)record.write_field("tag", e->tag);
  } else if (const auto* b = std::get_if<wire_components::Boolean>(&components)) {
    (void)record.write_field("value", b->value);
  } else if (const auto* d = std::get_if<wire_components::Dense>(&components)) {
    (void)record.write_field("values", d->values);
  } else if (const auto* i = std::get_if<wire_components::Integer>(&components)) {
    (void)record.write_field("values", i->values);
  }
  (void)record.finish();
}

void write_wire(std::string& out, const WireValueLiteral& literal) {
  RecordWriter record(out);
  (void)record.write_field("value_type", literal.value_type);
  (void)record.write_field_with("components",
                                [&](std::string& o) { write_wire(o, literal.components); });
  (void)record.finish();
}

ReadResult<WireComponents> read_wire_components(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kComponentsShape));
  const RecordFields& fields = tagged.fields;
  switch (tagged.kind) {
    case 0:
      return wire_components::Zero{};
    case 1: {
      auto tag = ZT_TRY(fields.read("tag", read_u32));
      return wire_components::Enum{tag};
    }
    case 2: {
      auto flag = ZT_TRY(fields.read("value", read_bool));
      return wire_components::Boolean{flag};
    }
    case 3: {
      auto values = ZT_TRY(fields.read("values", read_component_pairs));
      return wire_components::Dense{std::move(values)};
    }
    default: {
      auto integer_values = ZT_TRY(fields.read("values", read_integer_values));
      return wire_components::Integer{std::move(integer_values)};
    }
  }
}

ReadResult<WireValueLiteral> read_wire_value_literal(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kLiteralShape));
  WireValueType type = ZT_TRY(fields.read("value_type", read_wire_value_type));
  WireComponents components = ZT_TRY(fields.read("components", read_wire_components));
  return WireValueLiteral{std::move(type), std::move(components)};
}

// --- Limits ------------------------------------------------------------------

std::size_t wire_literal_component_count(const WireValueLiteral& literal) {
  const WireComponents& components = literal.components;
  if (const auto* d = std::get_if<wire_components::Dense>(&components)) return d->values.size();
  if (const auto* i = std::get_if<wire_components::Integer>(&components)) return i->values.size();
  return std::holds_alternative<wire_components::Zero>(components) ? 0 : 1;
}

core::Expected<void> check_wire_literal_limits(const WireValueLiteral& literal,
                                               const DecoderLimits& limits) {
  ZT_TRY_VOID(check_wire_value_shape(literal.value_type, limits));
  if (std::holds_alternative<wire_components::Zero>(literal.components)) return {};
  return check_decoder_count("literal component payload", wire_literal_component_count(literal),
                             limits.literal_component_limit);
}

// --- Conversion --------------------------------------------------------------

core::Expected<WireValueLiteral> value_literal_to_wire(const core::ValueLiteral& literal) {
  auto value_type = ZT_TRY(value_type_to_wire(literal.value_type));
  WireValueLiteral wire{std::move(value_type), {}};
  const core::LiteralPayload& payload = literal.payload;
  if (const auto* b = std::get_if<core::payload::Boolean>(&payload)) {
    wire.components = wire_components::Boolean{b->value};
  } else if (const auto* e = std::get_if<core::payload::Enum>(&payload)) {
    wire.components = wire_components::Enum{e->tag};
  } else if (std::holds_alternative<core::payload::Zero>(payload)) {
    wire.components = wire_components::Zero{};
  } else if (literal.value_type.scalar_domain == core::ScalarDomain::Integer) {
    const auto view = core::literal_integer_components(literal);
    if (!view) return std::unexpected(zt0901("floating literal payload is absent"));
    wire_components::Integer integer;
    ZT_TRY_VOID(core::try_reserve(integer.values, view->size(), "literal components"));
    for (const std::int64_t value : *view) integer.values.push_back(value);
    wire.components = std::move(integer);
  } else {
    const auto view = core::literal_floating_components(literal);
    if (!view) return std::unexpected(zt0901("floating literal payload is absent"));
    wire_components::Dense dense;
    ZT_TRY_VOID(core::try_reserve(dense.values, view->size(), "literal components"));
    for (const core::ComponentPair pair : *view) dense.values.push_back(pair);
    wire.components = std::move(dense);
  }
  return wire;
}

core::Expected<core::ValueLiteral> value_literal_from_wire(WireValueLiteral wire) {
  core::ValueType type = ZT_TRY(value_type_from_wire(wire.value_type));
  switch (wire.components.index()) {
    case 0:
      return zero_from_wire(std::move(type));
    case 1:
      return lift(core::value_literal_from_enum(
          std::move(type), std::get<wire_components::Enum>(wire.components).tag));
    case 2: {
      if (!is_exact_boolean_scalar(type)) {
        return std::unexpected(zt0901("Boolean payload requires the exact Boolean scalar type"));
      }
      const bool truth = std::get<wire_components::Boolean>(wire.components).value;
      return core::ValueLiteral{std::move(type), core::payload::Boolean{truth}};
    }
    case 3:
      return dense_from_wire(std::move(type), std::get<wire_components::Dense>(wire.components));
    default:
      return integers_from_wire(std::move(type),
                                std::get<wire_components::Integer>(wire.components));
  }
}

}  // namespace zentar::artifact
