#include "compiler/paths/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/checked.hpp"

namespace zentar::compiler {

namespace {

// Every refusal of a path is a ZT0604 diagnostic without details, like the
// identity encodings the paths go into.
std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0604", message));
}

std::unexpected<core::Diagnostic> segment_count_failure(std::string_view label,
                                                        std::uint64_t count_limit) {
  return fail(fmt::format("{} exceeds the {} segment limit", label, count_limit));
}

std::unexpected<core::Diagnostic> segment_bytes_failure(std::string_view label,
                                                        std::uint64_t length, std::uint64_t limit) {
  return fail(fmt::format("{} segment requires {} bytes, exceeding the {} byte limit", label,
                          length, limit));
}

std::unexpected<core::Diagnostic> total_bytes_failure(std::string_view label, std::uint64_t limit) {
  return fail(fmt::format("{} exceeds the {} total byte limit", label, limit));
}

}  // namespace

core::Expected<void> IdentityPathBuilder::check(std::string_view segment) {
  const std::uint64_t accepted = path_.segments.size();
  if (accepted >= count_limit_ || accepted >= kMaxIdentityPathSegments) {
    return segment_count_failure(label_, count_limit_);
  }
  if (segment.empty()) return fail(fmt::format("{} contains an empty segment", label_));
  if (segment.size() > limits_.segment_bytes) {
    return segment_bytes_failure(label_, segment.size(), limits_.segment_bytes);
  }
  const std::uint64_t total =
      ZT_TRY(add_size(path_.total_bytes, segment.size(), "path segment bytes"));
  if (total > limits_.path_bytes) return total_bytes_failure(label_, limits_.path_bytes);
  try {
    // Room for the segment that follows, reserved before it is accepted so
    // that exhausted memory is a diagnostic; growth stays geometric.
    std::vector<std::string>& segments = path_.segments;
    if (segments.size() == segments.capacity()) {
      segments.reserve(std::max<std::size_t>(4, 2 * segments.capacity()));
    }
  } catch (const std::bad_alloc&) {
    return fail(fmt::format("cannot reserve {}", label_));
  } catch (const std::length_error&) {
    return fail(fmt::format("cannot reserve {}", label_));
  }
  return {};
}

core::Expected<void> IdentityPathBuilder::push(std::string_view segment) {
  ZT_TRY_VOID(check(segment));
  try {
    path_.segments.emplace_back(segment);
  } catch (const std::bad_alloc&) {
    return fail(fmt::format("cannot reserve {}", label_));
  }
  path_.total_bytes += segment.size();
  return {};
}

core::Expected<void> IdentityPathBuilder::push(std::string&& segment) {
  ZT_TRY_VOID(check(segment));
  path_.total_bytes += segment.size();
  path_.segments.push_back(std::move(segment));  // room reserved by check
  return {};
}

core::Expected<IdentityPath> IdentityPathBuilder::finish() && {
  if (path_.segments.empty()) return fail(fmt::format("{} must not be empty", label_));
  return std::move(path_);
}

core::Expected<IdentityPath> bounded_identity_namespace(std::span<const std::string> segments,
                                                        const IdentityPathLimits& limits) {
  return bounded_identity_path(segments, limits.namespace_segments, limits,
                               kIdentityNamespaceLabel);
}

core::Expected<void> revalidate_identity_path(const IdentityPath& path, std::uint64_t count_limit,
                                              const IdentityPathLimits& limits,
                                              std::string_view label) {
  if (path.segments.size() > count_limit) return segment_count_failure(label, count_limit);
  if (path.total_bytes > limits.path_bytes) {
    return total_bytes_failure(label, limits.path_bytes);
  }
  for (const std::string& segment : path.segments) {
    if (segment.size() > limits.segment_bytes) {
      return segment_bytes_failure(label, segment.size(), limits.segment_bytes);
    }
  }
  return {};
}

core::Expected<std::uint64_t> add_size(std::uint64_t a, std::uint64_t b,
                                       std::string_view quantity) {
  const auto sum = core::checked_add(a, b);
  if (!sum) return fail(fmt::format("{} overflows usize", quantity));
  return *sum;
}

core::Expected<std::uint64_t> multiply_size(std::uint64_t a, std::uint64_t b,
                                            std::string_view quantity) {
  const auto product = core::checked_mul(a, b);
  if (!product) return fail(fmt::format("{} overflows usize", quantity));
  return *product;
}

void append_be16(std::vector<std::uint8_t>& buffer, std::uint16_t value) {
  buffer.push_back(static_cast<std::uint8_t>(value >> 8));
  buffer.push_back(static_cast<std::uint8_t>(value));
}

void append_be32(std::vector<std::uint8_t>& buffer, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    buffer.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

core::Expected<std::uint64_t> encoded_path_payload_len(const IdentityPath& path) {
  const std::uint64_t prefixes =
      ZT_TRY(multiply_size(path.segments.size(), 4, "path length prefixes"));
  const std::uint64_t bytes = ZT_TRY(add_size(prefixes, path.total_bytes, "encoded path bytes"));
  return add_size(bytes, 2, "encoded path bytes");
}

core::Expected<std::uint32_t> canonical_u32_length(std::uint64_t value, std::string_view label) {
  const auto narrow = core::checked_cast<std::uint32_t>(value);
  if (!narrow) return fail(fmt::format("{} exceeds u32", label));
  return *narrow;
}

core::Expected<void> encode_path_field(std::vector<std::uint8_t>& buffer, std::uint8_t tag,
                                       const IdentityPath& path) {
  const std::uint64_t payload = ZT_TRY(encoded_path_payload_len(path));
  buffer.push_back(tag);
  auto u32_length = ZT_TRY(canonical_u32_length(payload, "path payload length"));
  append_be32(buffer, u32_length);
  if (path.segments.size() > kMaxIdentityPathSegments) {
    return fail("path segment count exceeds u16");
  }
  append_be16(buffer, static_cast<std::uint16_t>(path.segments.size()));
  for (const std::string& segment : path.segments) {
    auto length = ZT_TRY(canonical_u32_length(segment.size(), "path segment length"));
    append_be32(buffer, length);
    buffer.insert(buffer.end(), segment.begin(), segment.end());
  }
  return {};
}

}  // namespace zentar::compiler
