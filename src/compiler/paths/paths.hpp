#pragma once
// Bounded identity paths: the ordered text segments (an identity namespace,
// an instance path, a declaration path) that name the place of every
// elaborated identity; their limits, their byte form inside a canonical
// identity encoding, the size arithmetic of those encodings, and the
// hexadecimal text of a digest.
//
// Every failure is a ZT0604 diagnostic without details.

#include <cstdint>
#include <initializer_list>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/sha256.hpp"

namespace zentar::compiler {

// The bounds of identity paths, keys and staging. A compilation holds them
// as the first, nested, group of its CompileLimits; callers without one use
// these defaults.
struct IdentityPathLimits {
  std::uint64_t namespace_segments = 32;
  std::uint64_t instance_path_segments = 64;
  std::uint64_t declaration_path_segments = 64;
  std::uint64_t segment_bytes = 1'024;
  std::uint64_t path_bytes = 16'384;
  std::uint64_t anonymous_connection_members = 4'096;
  std::uint64_t elaboration_key_bytes = 65'536;
  std::uint64_t staged_identities = 1'000'000;
  friend bool operator==(const IdentityPathLimits&, const IdentityPathLimits&) = default;
};

// The segment count is written as 16 bits, whatever the configured limit.
inline constexpr std::uint64_t kMaxIdentityPathSegments = 65'535;

// Path names in messages, each with the count limit it is checked against.
inline constexpr std::string_view kIdentityNamespaceLabel = "identity namespace";
inline constexpr std::string_view kInstancePathLabel = "instance path";
inline constexpr std::string_view kRootInstancePathLabel = "root instance path";
inline constexpr std::string_view kDeclarationPathLabel = "declaration path";

// A validated path: at least one segment, none empty, within the limits it
// was built under; `total_bytes` is the sum of the segment lengths.
struct IdentityPath {
  std::vector<std::string> segments;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const IdentityPath&, const IdentityPath&) = default;
};

// Accepts segments one at a time with the checks of bounded_identity_path,
// so that sources of any shape share one set of checks and messages.
class IdentityPathBuilder {
 public:
  IdentityPathBuilder(std::uint64_t count_limit, const IdentityPathLimits& limits,
                      std::string_view label)
      : count_limit_(count_limit), limits_(limits), label_(label) {}

  core::Expected<void> push(std::string_view segment);
  core::Expected<void> push(std::string&& segment);
  // Fails when no segment was accepted.
  core::Expected<IdentityPath> finish() &&;

 private:
  core::Expected<void> check(std::string_view segment);

  std::uint64_t count_limit_;
  IdentityPathLimits limits_;
  std::string_view label_;
  IdentityPath path_;
};

// The path of `segments` in order; `count_limit` is one of the first three
// limits and `label` the path's name in messages. Segments of an owning
// container passed as an rvalue are moved into the path.
template <std::ranges::input_range Segments>
core::Expected<IdentityPath> bounded_identity_path(Segments&& segments, std::uint64_t count_limit,
                                                   const IdentityPathLimits& limits,
                                                   std::string_view label) {
  constexpr bool kMove = !std::is_lvalue_reference_v<Segments> &&
                         !std::ranges::view<std::remove_cvref_t<Segments>> &&
                         std::is_same_v<std::ranges::range_value_t<Segments>, std::string>;
  IdentityPathBuilder builder(count_limit, limits, label);
  for (auto&& segment : segments) {
    if constexpr (kMove) {
      ZT_TRY_VOID(builder.push(std::move(segment)));
    } else {
      ZT_TRY_VOID(builder.push(std::string_view(segment)));
    }
  }
  return std::move(builder).finish();
}

inline core::Expected<IdentityPath> bounded_identity_path(
    std::initializer_list<std::string_view> segments, std::uint64_t count_limit,
    const IdentityPathLimits& limits, std::string_view label) {
  return bounded_identity_path(std::span(segments.begin(), segments.size()), count_limit, limits,
                               label);
}

// The segments as an identity namespace under `namespace_segments`.
core::Expected<IdentityPath> bounded_identity_namespace(std::span<const std::string> segments,
                                                        const IdentityPathLimits& limits);

// Checks an existing path against a count limit and the byte limits: count
// first, then the total, then each segment in order.
core::Expected<void> revalidate_identity_path(const IdentityPath& path, std::uint64_t count_limit,
                                              const IdentityPathLimits& limits,
                                              std::string_view label);

// a + b and a * b, or "{quantity} overflows usize".
core::Expected<std::uint64_t> add_size(std::uint64_t a, std::uint64_t b, std::string_view quantity);
core::Expected<std::uint64_t> multiply_size(std::uint64_t a, std::uint64_t b,
                                            std::string_view quantity);

// The value as 32 bits, or "{label} exceeds u32": the one narrowing of a
// length or count written as 32 bits in every canonical identity encoding.
core::Expected<std::uint32_t> canonical_u32_length(std::uint64_t value, std::string_view label);

// Big-endian appends to a buffer whose room the caller reserved.
void append_be16(std::vector<std::uint8_t>& buffer, std::uint16_t value);
void append_be32(std::vector<std::uint8_t>& buffer, std::uint32_t value);

// 2 + 4 x segments + total bytes: the payload length of the path's field.
core::Expected<std::uint64_t> encoded_path_payload_len(const IdentityPath& path);

// Tag byte, 32-bit payload length, 16-bit segment count, then each segment
// as a 32-bit length and its bytes. Callers reserve the exact room first and
// drop the buffer on failure.
core::Expected<void> encode_path_field(std::vector<std::uint8_t>& buffer, std::uint8_t tag,
                                       const IdentityPath& path);

// Writes the digest as 64 lowercase hexadecimal digits to
// `sink(std::string_view)`, which returns core::Expected<void>; a refusal of
// the sink is the result.
template <class Sink>
core::Expected<void> write_digest_hex(const core::Sha256Digest& digest, Sink&& sink) {
  const std::string text = core::hex_lower(digest);
  return std::forward<Sink>(sink)(std::string_view(text));
}

}  // namespace zentar::compiler
