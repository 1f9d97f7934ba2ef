#pragma once
// Resolved arrays: dense arrays of finite binary64 numbers with a shape, as
// package assets, the compiler and stored model envelopes carry tabulated
// data. This file holds their checked constructor, their canonical JSON form
// (schema "zentar.resolved-array/v1"), the digest of that form, and the one
// strict decoder of it, which also reads the unsigned-integer form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/expected.hpp"
#include "core/sha256.hpp"
#include "schema/kernel/property_table.hpp"

namespace zentar::schema {

inline constexpr std::string_view kResolvedArraySchema = "zentar.resolved-array/v1";
inline constexpr std::string_view kCanonicalJsonEncoding = "zentar.canonical-json/v1";

// Checks, in order: every value finite; a nonempty shape of positive
// extents; an extent product that fits 64 bits; a product equal to the value
// count. Negative zeros become positive zeros. ZT0901 refusals.
core::Expected<ResolvedF64Array> new_resolved_f64_array(std::vector<std::uint64_t> shape,
                                                        std::vector<double> values);

// Compact canonical JSON: {"schema":...,"encoding":...,"scalar":"f64",
// "shape":[...],"values":[...]}. A value the writer cannot represent (a
// hand-built array holding a non-finite number) or a failed reservation is
// ZT0901 "cannot serialize resolved array: " and the writer's reason.
core::Expected<std::string> write_resolved_array_json(const ResolvedF64Array& array);

// SHA-256 over the schema id, one zero byte and the canonical JSON text.
core::Expected<core::Sha256Digest> resolved_array_digest(const ResolvedF64Array& array);

// The unsigned-integer form ("scalar":"u64") a decoder may meet: it is read
// and digested as written, though no table takes it as data.
struct ResolvedU64Array {
  std::vector<std::uint64_t> shape;
  std::vector<std::uint64_t> values;
  friend bool operator==(const ResolvedU64Array&, const ResolvedU64Array&) = default;
};

// The same layout with "scalar":"u64". Fails only on a failed reservation.
core::Expected<std::string> write_resolved_array_json(const ResolvedU64Array& array);
core::Expected<core::Sha256Digest> resolved_array_digest(const ResolvedU64Array& array);

// Inclusive limits of the decoder; a caller lowers them for its use (a
// property table takes rank 2 and 256 values).
struct ResolvedArrayDecodeLimits {
  std::size_t byte_limit = 16777216;
  std::size_t depth_limit = 64;
  std::size_t rank_limit = 8;
  std::size_t value_limit = 16000000;
};

using DecodedResolvedArray = std::variant<ResolvedU64Array, ResolvedF64Array>;

// Decodes a resolved-array document, every refusal ZT0901, in this order:
// the byte and depth pre-scan; the document read strictly as the integer
// form, else the binary64 form ("invalid resolved array JSON: data did not
// match any variant of untagged enum WireResolvedArrayV1 ..."); binary64
// values finite, then none a negative zero ("resolved f64 array wire values
// must use canonical positive zero"); the schema and encoding ids; a
// nonempty shape of positive extents; the rank limit ("resolved array rank
// count ..."); an extent product that fits 64 bits; the value limit on that
// product ("resolved array scalar values count ..."); a value count equal to
// the product.
core::Expected<DecodedResolvedArray> decode_resolved_array(std::string_view bytes,
                                                           const ResolvedArrayDecodeLimits& limits);

// The digest of either form.
core::Expected<core::Sha256Digest> resolved_array_digest(const DecodedResolvedArray& array);

}  // namespace zentar::schema
