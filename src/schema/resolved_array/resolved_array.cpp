#include "schema/resolved_array/resolved_array.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "json/decoder_limits.hpp"
#include "json/record_reader.hpp"
#include "json/writer.hpp"

namespace zentar::schema {
namespace {

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

std::unexpected<core::Diagnostic> refuse_serialization(std::string_view reason) {
  std::string message = "cannot serialize resolved array: ";
  message += reason;
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

void append_member_key(std::string_view key, std::string& out) {
  json::write_json_string(key, out);
  out += ':';
}

std::string count_mismatch(std::uint64_t product, std::uint64_t count) {
  std::string message = "resolved array shape requires ";
  json::write_json_u64(product, message);
  message += " values, received ";
  json::write_json_u64(count, message);
  return message;
}

// Upper bounds of the written text: 24 bytes per number plus a comma, and
// the fixed members.
constexpr std::size_t kNumberBytes = 26;
constexpr std::size_t kFixedBytes = 128;

// The one layout of both forms; `Value` is double or std::uint64_t.
template <class Value>
core::Expected<std::string> write_document(std::string_view scalar,
                                           const std::vector<std::uint64_t>& shape,
                                           const std::vector<Value>& values) {
  const auto count = core::checked_add(shape.size(), values.size());
  const auto number_bytes = count ? core::checked_mul(*count, kNumberBytes) : std::nullopt;
  const auto bytes = number_bytes ? core::checked_add(*number_bytes, kFixedBytes) : std::nullopt;
  std::string out;
  if (!bytes) return refuse_serialization("output size overflows usize");
  if (auto reserved = core::try_reserve(out, *bytes, "resolved array JSON bytes"); !reserved) {
    return refuse_serialization(reserved.error().message);
  }

  out += '{';
  append_member_key("schema", out);
  json::write_json_string(kResolvedArraySchema, out);
  out += ',';
  append_member_key("encoding", out);
  json::write_json_string(kCanonicalJsonEncoding, out);
  out += ',';
  append_member_key("scalar", out);
  json::write_json_string(scalar, out);
  out += ',';
  append_member_key("shape", out);
  out += '[';
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i != 0) out += ',';
    json::write_json_u64(shape[i], out);
  }
  out += "],";
  append_member_key("values", out);
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    if constexpr (std::is_same_v<Value, double>) {
      json::write_json_f64(values[i], out);
    } else {
      json::write_json_u64(values[i], out);
    }
  }
  out += "]}";
  return out;
}

// SHA-256 over the schema id, one zero byte and the canonical text.
core::Expected<core::Sha256Digest> digest_of(std::string_view json) {
  core::Sha256 hasher = ZT_TRY(core::Sha256::create());
  ZT_TRY_VOID(hasher.update(kResolvedArraySchema));
  ZT_TRY_VOID(hasher.update(std::string_view("\0", 1)));
  ZT_TRY_VOID(hasher.update(json));
  return hasher.finish();
}

// --- the decoder's reading of either form ----------------------------------

constexpr std::string_view kResolvedArrayMembers[] = {"schema", "encoding", "scalar", "shape",
                                                      "values"};
constexpr json::RecordShape kU64ArrayShape{"WireResolvedArrayU64", kResolvedArrayMembers};
constexpr json::RecordShape kF64ArrayShape{"WireResolvedArrayF64", kResolvedArrayMembers};

struct WireResolvedArray {
  std::string schema;
  std::string encoding;
  bool f64 = false;
  std::vector<std::uint64_t> shape;
  std::vector<std::uint64_t> u64_values;
  std::vector<double> f64_values;
};

template <class F>
json::ReadResult<WireResolvedArray> read_resolved_array_form(const json::JsonValue& value,
                                                             const json::RecordShape& shape,
                                                             std::string_view scalar,
                                                             F&& read_values) {
  const json::RecordFields fields = ZT_TRY(json::RecordFields::open(value, shape));
  WireResolvedArray out;
  out.schema = ZT_TRY(fields.read("schema", json::read_string));
  out.encoding = ZT_TRY(fields.read("encoding", json::read_string));
  const std::string_view scalars[] = {scalar};
  ZT_TRY_VOID(fields.read(
      "scalar", [&](const json::JsonValue& v) { return json::read_spelling(v, scalars); }));
  out.shape = ZT_TRY(fields.read(
      "shape", [](const json::JsonValue& v) { return json::read_vector(v, json::read_u64); }));
  ZT_TRY_VOID(read_values(fields, out));
  return out;
}

// The untagged choice: the integer form first, then the binary64 form; a
// value that is neither is reported as such, not by either form's fault.
json::ReadResult<WireResolvedArray> read_resolved_array(const json::JsonValue& value) {
  auto u64 = read_resolved_array_form(
      value, kU64ArrayShape, "u64",
      [](const json::RecordFields& f, WireResolvedArray& out) -> json::ReadResult<void> {
        out.u64_values = ZT_TRY(f.read("values", [](const json::JsonValue& v) {
          return json::read_vector(v, json::read_u64);
        }));
        return {};
      });
  if (u64) return u64;
  auto f64 = read_resolved_array_form(
      value, kF64ArrayShape, "f64",
      [](const json::RecordFields& f, WireResolvedArray& out) -> json::ReadResult<void> {
        out.f64_values = ZT_TRY(f.read("values", [](const json::JsonValue& v) {
          return json::read_vector(v, json::read_f64);
        }));
        out.f64 = true;
        return {};
      });
  if (f64) return f64;
  return std::unexpected(json::untagged_mismatch("WireResolvedArrayV1", value.position()));
}

}  // namespace

core::Expected<ResolvedF64Array> new_resolved_f64_array(std::vector<std::uint64_t> shape,
                                                        std::vector<double> values) {
  for (const double value : values) {
    if (!std::isfinite(value)) return refuse("resolved f64 array values must all be finite");
  }
  if (shape.empty()) return refuse("resolved array shape must contain positive dimensions");
  for (const std::uint64_t extent : shape) {
    if (extent == 0) return refuse("resolved array shape must contain positive dimensions");
  }
  std::uint64_t product = 1;
  for (const std::uint64_t extent : shape) {
    const auto next = core::checked_mul(product, extent);
    if (!next) return refuse("resolved array shape product overflows usize");
    product = *next;
  }
  if (product != values.size()) return refuse(count_mismatch(product, values.size()));
  for (double& value : values) {
    if (value == 0.0) value = 0.0;  // -0.0 == 0.0 as well
  }
  return ResolvedF64Array{std::move(shape), std::move(values)};
}

core::Expected<std::string> write_resolved_array_json(const ResolvedF64Array& array) {
  for (const double value : array.values) {
    if (!std::isfinite(value)) return refuse_serialization("non-finite number");
  }
  return write_document("f64", array.shape, array.values);
}

core::Expected<std::string> write_resolved_array_json(const ResolvedU64Array& array) {
  return write_document("u64", array.shape, array.values);
}

core::Expected<core::Sha256Digest> resolved_array_digest(const ResolvedF64Array& array) {
  const std::string json = ZT_TRY(write_resolved_array_json(array));
  return digest_of(json);
}

core::Expected<core::Sha256Digest> resolved_array_digest(const ResolvedU64Array& array) {
  const std::string json = ZT_TRY(write_resolved_array_json(array));
  return digest_of(json);
}

core::Expected<core::Sha256Digest> resolved_array_digest(const DecodedResolvedArray& array) {
  return std::visit([](const auto& form) { return resolved_array_digest(form); }, array);
}

core::Expected<DecodedResolvedArray> decode_resolved_array(
    std::string_view bytes, const ResolvedArrayDecodeLimits& limits) {
  ZT_TRY_VOID(json::check_artifact_json_limits(bytes, limits.byte_limit, limits.depth_limit));
  auto read = json::read_json_document(bytes, read_resolved_array);
  if (!read) {
    return std::unexpected(
        json::json_read_diagnostic("invalid resolved array JSON: ", read.error()));
  }
  WireResolvedArray array = std::move(*read);
  if (array.f64) {
    for (const double v : array.f64_values) {
      if (!std::isfinite(v)) return refuse("resolved f64 array values must all be finite");
    }
    for (const double v : array.f64_values) {
      if (v == 0.0 && std::signbit(v)) {
        return refuse("resolved f64 array wire values must use canonical positive zero");
      }
    }
  }
  if (array.schema != kResolvedArraySchema || array.encoding != kCanonicalJsonEncoding) {
    return refuse("unsupported resolved-array schema or canonical encoding");
  }
  if (array.shape.empty() || std::ranges::find(array.shape, 0u) != array.shape.end()) {
    return refuse("resolved array shape must contain positive dimensions");
  }
  ZT_TRY_VOID(
      json::check_decoder_count("resolved array rank", array.shape.size(), limits.rank_limit));
  std::uint64_t product = 1;
  for (const std::uint64_t extent : array.shape) {
    const auto next = core::checked_mul(product, extent);
    if (!next) return refuse("resolved array shape product overflows usize");
    product = *next;
  }
  ZT_TRY_VOID(
      json::check_decoder_count("resolved array scalar values", product, limits.value_limit));
  const std::size_t count = array.f64 ? array.f64_values.size() : array.u64_values.size();
  if (count != product) return refuse(count_mismatch(product, count));
  if (!array.f64) return ResolvedU64Array{std::move(array.shape), std::move(array.u64_values)};
  return new_resolved_f64_array(std::move(array.shape), std::move(array.f64_values));
}

}  // namespace zentar::schema
