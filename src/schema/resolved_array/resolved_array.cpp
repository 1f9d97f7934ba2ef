#include "schema/resolved_array/resolved_array.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "json/writer.hpp"
#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "core/reserve.hpp"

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

// Upper bounds of the written text: 24 bytes per number plus a comma, and
// the fixed members.
constexpr std::size_t kNumberBytes = 26;
constexpr std::size_t kFixedBytes = 128;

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
  if (product != values.size()) {
    std::string message = "resolved array shape requires ";
    json::write_json_u64(product, message);
    message += " values, received ";
    json::write_json_u64(values.size(), message);
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  for (double& value : values) {
    if (value == 0.0) value = 0.0;  // -0.0 == 0.0 as well
  }
  return ResolvedF64Array{std::move(shape), std::move(values)};
}

core::Expected<std::string> write_resolved_array_json(const ResolvedF64Array& array) {
  for (const double value : array.values) {
    if (!std::isfinite(value)) return refuse_serialization("non-finite number");
  }
  const auto count = core::checked_add(array.shape.size(), array.values.size());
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
  json::write_json_string("f64", out);
  out += ',';
  append_member_key("shape", out);
  out += '[';
  for (std::size_t i = 0; i < array.shape.size(); ++i) {
    if (i != 0) out += ',';
    json::write_json_u64(array.shape[i], out);
  }
  out += "],";
  append_member_key("values", out);
  out += '[';
  for (std::size_t i = 0; i < array.values.size(); ++i) {
    if (i != 0) out += ',';
    json::write_json_f64(array.values[i], out);
  }
  out += "]}";
  return out;
}

core::Expected<core::Sha256Digest> resolved_array_digest(const ResolvedF64Array& array) {
  const std::string json = ZT_TRY(write_resolved_array_json(array));
  core::Sha256 hasher = ZT_TRY(core::Sha256::create());
  ZT_TRY_VOID(hasher.update(kResolvedArraySchema));
  ZT_TRY_VOID(hasher.update(std::string_view("\0", 1)));
  ZT_TRY_VOID(hasher.update(json));
  return hasher.finish();
}

}  // namespace zentar::schema
