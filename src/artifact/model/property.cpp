#include "artifact/model/property.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "artifact/model/expression.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/pure_operator.hpp"
#include "artifact/model/record_names.hpp"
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

// Limits of the table document: the resolved-array decoder's own (bytes,
// depth, rank, scalar values), rank and values lowered for a property table.
constexpr std::size_t kTableArrayByteLimit = 16777216;
constexpr std::size_t kTableArrayDepthLimit = 64;
constexpr std::size_t kTableArrayRankLimit = std::min<std::size_t>(8, 2);
constexpr std::size_t kTableArrayValueLimit = std::min<std::size_t>(16000000, 256);

constexpr std::string_view kResolvedArrayMembers[] = {"schema", "encoding", "scalar", "shape",
                                                      "values"};
constexpr RecordShape kU64ArrayShape{"WireResolvedArrayU64", kResolvedArrayMembers};
constexpr RecordShape kF64ArrayShape{"WireResolvedArrayF64", kResolvedArrayMembers};

struct WireResolvedArray {
  std::string schema;
  std::string encoding;
  bool f64 = false;
  std::vector<std::uint64_t> shape;
  std::vector<std::uint64_t> u64_values;
  std::vector<double> f64_values;
};

template <class F>
ReadResult<WireResolvedArray> read_resolved_array_form(const JsonValue& value,
                                                       const RecordShape& shape,
                                                       std::string_view scalar, F&& read_values) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, shape));
  WireResolvedArray out;
  out.schema = ZT_TRY(fields.read("schema", read_string));
  out.encoding = ZT_TRY(fields.read("encoding", read_string));
  const std::string_view scalars[] = {scalar};
  ZT_TRY_VOID(fields.read("scalar", [&](const JsonValue& v) { return read_spelling(v, scalars); }));
  out.shape =
      ZT_TRY(fields.read("shape", [](const JsonValue& v) { return read_vector(v, read_u64); }));
  ZT_TRY_VOID(read_values(fields, out));
  return out;
}

// The untagged choice: the integer form first, then the binary64 form.
ReadResult<WireResolvedArray> read_resolved_array(const JsonValue& value) {
  auto u64 = read_resolved_array_form(
      value, kU64ArrayShape, "u64",
      [](const RecordFields& f, WireResolvedArray& out) -> ReadResult<void> {
        out.u64_values =
            ZT_TRY(f.read("values", [](const JsonValue& v) { return read_vector(v, read_u64); }));
        return {};
      });
  if (u64) return u64;
  auto f64 = read_resolved_array_form(
      value, kF64ArrayShape, "f64",
      [](const RecordFields& f, WireResolvedArray& out) -> ReadResult<void> {
        out.f64_values =
            ZT_TRY(f.read("values", [](const JsonValue& v) { return read_vector(v, read_f64); }));
        out.f64 = true;
        return {};
      });
  if (f64) return f64;
  return std::unexpected(untagged_mismatch("WireResolvedArrayV1", value.position()));
}

// The canonical bytes of the integer form (the binary64 form has its writer
// beside the kernel's array).
std::string write_u64_resolved_array(const WireResolvedArray& array) {
  std::string out;
  RecordWriter record(out);
  record.write_field("schema", array.schema);
  record.write_field("encoding", array.encoding);
  record.write_field("scalar", std::string_view("u64"));
  record.write_field("shape", array.shape);
  record.write_field("values", array.u64_values);
  (void)record.finish();
  return out;
}

// The checks of the resolved-array decoder, in its order.
core::Expected<WireResolvedArray> decode_table_array(std::string_view bytes) {
  ZT_TRY_VOID(check_artifact_json_limits(bytes, kTableArrayByteLimit, kTableArrayDepthLimit));
  auto read = read_json_document(bytes, read_resolved_array);
  if (!read)
    return std::unexpected(json_read_diagnostic("invalid resolved array JSON: ", read.error()));
  WireResolvedArray array = std::move(*read);
  if (array.f64) {
    for (const double v : array.f64_values) {
      if (!std::isfinite(v))
        return std::unexpected(
            core::new_error_diagnostic("ZT0901", "resolved f64 array values must all be finite"));
    }
    for (const double v : array.f64_values) {
      if (v == 0.0 && std::signbit(v)) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0901", "resolved f64 array wire values must use canonical positive zero"));
      }
    }
  }
  if (array.schema != schema::kResolvedArraySchema ||
      array.encoding != schema::kCanonicalJsonEncoding) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "unsupported resolved-array schema or canonical encoding"));
  }
  if (array.shape.empty() || std::ranges::find(array.shape, 0u) != array.shape.end()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "resolved array shape must contain positive dimensions"));
  }
  ZT_TRY_VOID(check_decoder_count("resolved array rank", array.shape.size(), kTableArrayRankLimit));
  std::uint64_t product = 1;
  for (const std::uint64_t extent : array.shape) {
    if (__builtin_mul_overflow(product, extent, &product)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0901", "resolved array shape product overflows usize"));
    }
  }
  ZT_TRY_VOID(check_decoder_count("resolved array scalar values", product, kTableArrayValueLimit));
  const std::size_t count = array.f64 ? array.f64_values.size() : array.u64_values.size();
  if (count != product) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901",
        fmt::format("resolved array shape requires {} values, received {}", product, count)));
  }
  return array;
}

// Decodes the table's document, proves its digest, requires binary64 data
// and builds the exact table.
core::Expected<schema::AcceptedRealTable> check_property_table_release(
    std::string_view bytes, const ArtifactDigest& claimed, const core::DimExponents& axis_dimension,
    const core::DimExponents& value_dimension,
    const std::array<schema::ExactRational, 2>& validity) {
  WireResolvedArray decoded = ZT_TRY(decode_table_array(bytes));
  std::optional<schema::ResolvedF64Array> f64;
  std::string digest;
  if (decoded.f64) {
    f64 = ZT_TRY(schema::new_resolved_f64_array(decoded.shape, std::move(decoded.f64_values)));
    auto array_digest = ZT_TRY(schema::resolved_array_digest(*f64));
    digest = digest_hex(std::move(array_digest));
  } else {
    auto u64_digest =
        ZT_TRY(artifact_digest(schema::kResolvedArraySchema, write_u64_resolved_array(decoded)));
    digest = u64_digest.text();
  }
  if (digest != claimed.text()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "property table resolved-array digest differs from the release reference"));
  }
  if (!f64)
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
    auto value_literal = ZT_TRY(value_literal_to_wire(constant->value));
    wire.meaning = wire_property_meaning::Constant{std::move(value_literal)};
  } else if (const auto* analytic = std::get_if<meaning::Analytic>(&release.meaning)) {
    auto definition_digest = ZT_TRY(schema::pure_operator_definition_digest(analytic->definition));
    wire.meaning = wire_property_meaning::Analytic{
        schema::fmt_definition_digest(std::move(definition_digest))};
  } else {
    const schema::AcceptedRealTable& table = *std::get<meaning::Table>(release.meaning).table;
    wire_property_meaning::Table out;
    auto definition_digest = ZT_TRY(schema::pure_operator_definition_digest(table.value));
    out.definition = schema::fmt_definition_digest(std::move(definition_digest));
    const std::string bytes = ZT_TRY(schema::write_resolved_array_json(table.array));
    auto document = read_json_document(bytes, read_free_json);
    if (!document)
      return std::unexpected(core::new_error_diagnostic("ZT0901", document.error().message));
    out.array = std::move(*document);
    auto array_digest = ZT_TRY(schema::resolved_array_digest(table.array));
    out.digest = digest_hex(std::move(array_digest));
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
    auto value_literal = ZT_TRY(value_literal_from_wire(constant->value));
    return meaning::Constant{std::move(value_literal)};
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
  auto definition_digest = ZT_TRY(schema::pure_operator_definition_digest(accepted.value));
  const std::string own = schema::fmt_definition_digest(std::move(definition_digest));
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
    auto value_literal = ZT_TRY(f.read("value", read_wire_value_literal));
    return wire_property_meaning::Constant{std::move(value_literal)};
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
  auto derivatives = ZT_TRY(f.read(
      "derivatives", [](const JsonValue& v) { return read_spelling(v, kDerivativeSpellings); }));
  out.derivatives = static_cast<schema::PropertyDerivativeProfile>(std::move(derivatives));
  out.citation = ZT_TRY(f.read("citation", read_string));
  out.license = ZT_TRY(f.read("license", read_string));
  out.meaning = ZT_TRY(f.read("meaning", read_wire_property_meaning));
  return out;
}

}  // namespace zentar::artifact
