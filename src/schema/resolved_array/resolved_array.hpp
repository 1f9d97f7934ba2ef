#pragma once
// Resolved arrays: dense arrays of finite binary64 numbers with a shape, as
// package assets, the compiler and stored model envelopes carry tabulated
// data. This file holds their checked constructor, their canonical JSON form
// (schema "zentar.resolved-array/v1") and the digest of that form.

#include <cstdint>
#include <string>
#include <string_view>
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

}  // namespace zentar::schema
