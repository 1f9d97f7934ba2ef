#include "artifact/model/property.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "artifact/model/expression.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/pure_operator.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/expression/property/property_release.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"
#include "schema/resolved_array/resolved_array.hpp"

namespace zentar::artifact {

namespace {

namespace meaning = schema::property_meaning;

// --- the table's resolved-array document ----------------------------------------

// The resolved-array decoder's own limits, rank and values lowered for a
// property table.
constexpr schema::ResolvedArrayDecodeLimits kTableArrayLimits = [] {
  schema::ResolvedArrayDecodeLimits limits;
  limits.rank_limit = std::min<std::size_t>(limits.rank_limit, 2);
  limits.value_limit = std::min<std::size_t>(limits.value_limit, 256);
  return limits;
}();

// Decodes the table's document, proves its digest, requires binary64 data
// and builds the exact table.
core::Expected<schema::AcceptedRealTable> check_property_table_release(
    std::string_view bytes, const ArtifactDigest& claimed, const core::DimExponents& axis_dimension,
    const core::DimExponents& value_dimension,
    const std::array<schema::ExactRational, 2>& validity) {
  schema::DecodedResolvedArray decoded =
      ZT_TRY(schema::decode_resolved_array(bytes, kTableArrayLimits));
  const core::Sha256Digest digest = ZT_TRY(schema::resolved_array_digest(decoded));
  if (digest_hex(digest) != claimed.text()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "property table resolved-array digest differs from the release reference"));
  }
  auto* f64 = std::get_if<schema::ResolvedF64Array>(&decoded);
  if (f64 == nullptr)
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "property table requires finite binary64 scalar data"));
  return schema::exact_property_table(std::move(*f64), axis_dimension, value_dimension, validity);
}

}  // namespace

// --- conversions -------------------------------------------------------------------

core::Expected<WireProperty> property_to_wire(schema::ExprId occurrence,
                                              const schema::PropertyRelease& release) {
  WireProperty wire;
  wire.root = occurrence;
  wire.contract = release.contract;
  wire.release = release.release;
  wire.composition = release.composition;
  if (release.consumer) {
    wire.consumer =
        std::array<std::string, 2>{release.consumer->component, release.consumer->requirement};
  }
  wire.inputs = release.inputs;
  wire.branch = release.branch;
  wire.derivatives = release.derivatives;
  wire.citation = release.citation;
  wire.license = release.license;
  if (const auto* constant = std::get_if<meaning::Constant>(&release.meaning)) {
    auto value = ZT_TRY(value_literal_to_wire(constant->value));
    wire.meaning = wire_property_meaning::Constant{std::move(value)};
  } else if (const auto* analytic = std::get_if<meaning::Analytic>(&release.meaning)) {
    const auto digest = ZT_TRY(schema::pure_operator_definition_digest(analytic->definition));
    wire.meaning = wire_property_meaning::Analytic{schema::fmt_definition_digest(digest)};
  } else {
    const schema::AcceptedRealTable& table = *std::get<meaning::Table>(release.meaning).table;
    wire_property_meaning::Table out;
    const auto definition = ZT_TRY(schema::pure_operator_definition_digest(table.value));
    out.definition = schema::fmt_definition_digest(definition);
    const std::string bytes = ZT_TRY(schema::write_resolved_array_json(table.array));
    auto document = read_json_document(bytes, read_free_json);
    if (!document)
      return std::unexpected(core::new_error_diagnostic("ZT0901", document.error().message));
    out.array = std::move(*document);
    const auto array_digest = ZT_TRY(schema::resolved_array_digest(table.array));
    out.digest = digest_hex(array_digest);
    out.axis_dimension = table.axis_dimension;
    out.value_dimension = table.value_dimension;
    out.profile = table.profile;
    for (std::size_t i = 0; i < 2; ++i) {
      out.validity[i] = WireRational{table.validity[i].numerator, table.validity[i].denominator};
    }
    wire.meaning = std::move(out);
  }
  return wire;
}

std::size_t property_literal_component_count(const WireProperty& property) {
  if (const auto* constant = std::get_if<wire_property_meaning::Constant>(&property.meaning)) {
    return wire_literal_component_count(constant->value);
  }
  const auto* table = std::get_if<wire_property_meaning::Table>(&property.meaning);
  if (table == nullptr || table->array.kind() != JsonKind::Object) return 0;
  for (std::size_t i = 0; i < table->array.member_count(); ++i) {
    if (table->array.member_name(i) != "values") continue;
    const JsonValue& values = table->array.member_value(i);
    return values.kind() == JsonKind::Array ? values.elements().size() : 0;
  }
  return 0;
}

namespace {

core::Expected<schema::PropertyMeaning> meaning_from_wire(const WirePropertyMeaning& wire,
                                                          const WireDefinitionTable& definitions) {
  if (const auto* constant = std::get_if<wire_property_meaning::Constant>(&wire)) {
    auto value = ZT_TRY(value_literal_from_wire(constant->value));
    return meaning::Constant{std::move(value)};
  }
  if (const auto* analytic = std::get_if<wire_property_meaning::Analytic>(&wire)) {
    const auto found = definitions.find(analytic->definition);
    if (found == definitions.end()) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901", "property release references an absent exact definition"));
    }
    return meaning::Analytic{found->second};
  }
  const auto& table = std::get<wire_property_meaning::Table>(wire);
  std::string bytes;
  write_json_value(table.array, bytes);
  std::array<schema::ExactRational, 2> validity;
  for (std::size_t i = 0; i < 2; ++i) {
    validity[i] = schema::ExactRational{table.validity[i].numerator, table.validity[i].denominator};
    if (!schema::exact_rational_is_reduced(validity[i])) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901",
          schema::fmt_pure_calculus_error(schema::PureCalculusErrorKind::InvalidRational)));
    }
  }
  const ArtifactDigest claimed = ZT_TRY(parse_artifact_digest(table.digest));
  schema::AcceptedRealTable accepted = ZT_TRY(check_property_table_release(
      bytes, claimed, table.axis_dimension, table.value_dimension, validity));
  const auto own_digest = ZT_TRY(schema::pure_operator_definition_digest(accepted.value));
  const std::string own = schema::fmt_definition_digest(own_digest);
  const auto found = definitions.find(table.definition);
  if (own != table.definition || found == definitions.end() || !(found->second == accepted.value)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "table closure does not rederive the exact application definition"));
  }
  return meaning::Table{core::Box<schema::AcceptedRealTable>(std::move(accepted))};
}

}  // namespace

core::Expected<void> property_from_wire(const WireProperty& property,
                                        schema::ExprDagBuilder& builder,
                                        std::span<const schema::ExprId> ids,
                                        const WireDefinitionTable& definitions) {
  schema::PropertyMeaning rebuilt = ZT_TRY(meaning_from_wire(property.meaning, definitions));
  schema::PropertyRelease release = ZT_TRY(recode_kernel_refusal(schema::check_property_contract(
      property.contract, property.release, property.inputs, property.branch, property.derivatives,
      property.citation, property.license, std::move(rebuilt))));
  if (property.composition) {
    release = ZT_TRY(recode_kernel_refusal(
        schema::with_property_composition(std::move(release), property.composition)));
  }
  if (property.consumer) {
    release = ZT_TRY(recode_kernel_refusal(schema::with_property_consumer(
        std::move(release), (*property.consumer)[0], (*property.consumer)[1])));
  }
  const schema::ExprId node = ZT_TRY(wire_operand_lookup(ids, property.root));
  return recode_kernel_refusal(schema::annotate_property(builder, node, std::move(release)));
}

// --- writing ---------------------------------------------------------------------

void write_wire(std::string& out, const WireRational& bound) {
  out += '[';
  write_json_i64(bound.numerator, out);
  out += ',';
  write_json_u64(bound.denominator, out);
  out += ']';
}

WriteResult write_wire_property_meaning(std::string& out, const WirePropertyMeaning& wire) {
  RecordWriter record(out);
  if (const auto* constant = std::get_if<wire_property_meaning::Constant>(&wire)) {
    record.write_tag("kind", "constant");
    ZT_TRY_VOID(record.write_field("value", constant->value));
  } else if (const auto* analytic = std::get_if<wire_property_meaning::Analytic>(&wire)) {
    record.write_tag("kind", "analytic");
    record.write_field("definition", analytic->definition);
  } else {
    const auto& table = std::get<wire_property_meaning::Table>(wire);
    record.write_tag("kind", "table");
    record.write_field("definition", table.definition);
    record.write_field("array", table.array);
    record.write_field("digest", table.digest);
    record.write_field("axis_dimension", table.axis_dimension);
    record.write_field("value_dimension", table.value_dimension);
    record.write_field("profile", schema::property_table_profile_text(table.profile));
    record.write_field("validity", table.validity);
  }
  return record.finish();
}

WriteResult write_wire(std::string& out, const WireProperty& property) {
  RecordWriter record(out);
  record.write_field("root", property.root);
  record.write_field("contract", property.contract);
  record.write_field("release", property.release);
  record.write_field("composition", property.composition);
  record.write_field("consumer", property.consumer);
  record.write_field("inputs", property.inputs);
  record.write_field("branch", property.branch);
  record.write_field("derivatives", schema::property_derivative_profile_text(property.derivatives));
  record.write_field("citation", property.citation);
  record.write_field("license", property.license);
  ZT_TRY_VOID(record.write_field_with(
      "meaning", [&](std::string& o) { return write_wire_property_meaning(o, property.meaning); }));
  return record.finish();
}

// --- reading ---------------------------------------------------------------------

namespace {

constexpr std::string_view kPropertyMembers[] = {"root",     "contract", "release", "composition",
                                                 "consumer", "inputs",   "branch",  "derivatives",
                                                 "citation", "license",  "meaning"};
constexpr RecordShape kPropertyShape{"WireProperty", kPropertyMembers};

constexpr std::string_view kConstantMembers[] = {"value"};
constexpr std::string_view kAnalyticMembers[] = {"definition"};
constexpr std::string_view kTableMembers[] = {
    "definition", "array", "digest", "axis_dimension", "value_dimension", "profile", "validity"};
constexpr KindShape kMeaningKinds[] = {
    {"Constant", "constant", kConstantMembers},
    {"Analytic", "analytic", kAnalyticMembers},
    {"Table", "table", kTableMembers},
};
constexpr TaggedShape kMeaningShape{"WirePropertyMeaning", "kind", kMeaningKinds};

constexpr std::string_view kDerivativeSpellings[] = {"value_only", "first_partials",
                                                     "first_open_intervals"};
constexpr std::string_view kProfileSpellings[] = {"piecewise_affine_open_intervals_v1"};

ReadResult<WireRational> read_bound(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  const std::int64_t numerator = ZT_TRY(read_i64(pair[0]));
  const std::uint64_t denominator = ZT_TRY(read_u64(pair[1]));
  return WireRational{numerator, denominator};
}

ReadResult<std::array<WireRational, 2>> read_validity(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  const WireRational lower = ZT_TRY(read_bound(pair[0]));
  const WireRational upper = ZT_TRY(read_bound(pair[1]));
  return std::array<WireRational, 2>{lower, upper};
}

ReadResult<std::array<std::string, 2>> read_consumer(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  std::string component = ZT_TRY(read_string(pair[0]));
  std::string requirement = ZT_TRY(read_string(pair[1]));
  return std::array<std::string, 2>{std::move(component), std::move(requirement)};
}

}  // namespace

ReadResult<WirePropertyMeaning> read_wire_property_meaning(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kMeaningShape));
  const RecordFields& f = tagged.fields;
  if (tagged.kind == 0) {
    auto literal = ZT_TRY(f.read("value", read_wire_value_literal));
    return wire_property_meaning::Constant{std::move(literal)};
  }
  if (tagged.kind == 1) {
    auto definition = ZT_TRY(f.read("definition", read_string));
    return wire_property_meaning::Analytic{std::move(definition)};
  }
  wire_property_meaning::Table table;
  table.definition = ZT_TRY(f.read("definition", read_string));
  table.array = ZT_TRY(f.read("array", read_free_json));
  table.digest = ZT_TRY(f.read("digest", read_string));
  table.axis_dimension = ZT_TRY(f.read("axis_dimension", read_wire_dimension));
  table.value_dimension = ZT_TRY(f.read("value_dimension", read_wire_dimension));
  ZT_TRY_VOID(
      f.read("profile", [](const JsonValue& v) { return read_spelling(v, kProfileSpellings); }));
  table.validity = ZT_TRY(f.read("validity", read_validity));
  return table;
}

ReadResult<WireProperty> read_wire_property(const JsonValue& value) {
  const RecordFields f = ZT_TRY(RecordFields::open(value, kPropertyShape));
  WireProperty out;
  out.root = ZT_TRY(f.read("root", read_u32));
  out.contract = ZT_TRY(f.read("contract", read_string));
  out.release = ZT_TRY(f.read("release", read_string));
  out.composition = ZT_TRY(f.read_optional("composition", read_string));
  out.consumer = ZT_TRY(f.read_optional("consumer", read_consumer));
  out.inputs =
      ZT_TRY(f.read("inputs", [](const JsonValue& v) { return read_vector(v, read_string); }));
  out.branch = ZT_TRY(f.read_optional("branch", read_string));
  const auto derivatives = ZT_TRY(f.read(
      "derivatives", [](const JsonValue& v) { return read_spelling(v, kDerivativeSpellings); }));
  out.derivatives = static_cast<schema::PropertyDerivativeProfile>(derivatives);
  out.citation = ZT_TRY(f.read("citation", read_string));
  out.license = ZT_TRY(f.read("license", read_string));
  out.meaning = ZT_TRY(f.read("meaning", read_wire_property_meaning));
  return out;
}

}  // namespace zentar::artifact
