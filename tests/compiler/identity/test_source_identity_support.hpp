#pragma once
// Helpers of the declaration-record tests: parsing fixture sources, reading
// the tagged fields of a record back, and the failure of an encoding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "core/diagnostic.hpp"
#include "lang/ast/document.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A 32-bit big-endian length followed by the text: a canonical string.
inline Bytes canonical_string(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  // Sized once and filled in place: growing a four-byte vector by insert
  // trips a false array-bounds report of GCC 12's optimiser.
  Bytes out(4 + text.size());
  out[0] = static_cast<std::uint8_t>(n >> 24);
  out[1] = static_cast<std::uint8_t>(n >> 16);
  out[2] = static_cast<std::uint8_t>(n >> 8);
  out[3] = static_cast<std::uint8_t>(n);
  std::copy(text.begin(), text.end(), out.begin() + 4);
  return out;
}

inline lang::AstDocument parse_document(std::string_view source) {
  core::ExpectedMany<lang::AstDocument> parsed = lang::parse_module_source("fixture.znt", source);
  if (!parsed) {
    ADD_FAILURE() << "fixture does not parse: " << parsed.error().front().message;
    return {};
  }
  return std::move(*parsed);
}

struct Field {
  std::uint8_t tag = 0;
  Bytes payload;
  friend bool operator==(const Field&, const Field&) = default;
};

// The tagged fields of `bytes` from `offset` on, in order. A malformed
// sequence is a test failure.
inline std::vector<Field> fields_of(const Bytes& bytes, std::size_t offset = 0) {
  std::vector<Field> fields;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < 5) {
      ADD_FAILURE() << "truncated field header at " << offset;
      break;
    }
    const std::uint32_t length = (std::uint32_t{bytes[offset + 1]} << 24) |
                                 (std::uint32_t{bytes[offset + 2]} << 16) |
                                 (std::uint32_t{bytes[offset + 3]} << 8) | bytes[offset + 4];
    if (bytes.size() - offset - 5 < length) {
      ADD_FAILURE() << "field at " << offset << " overruns the record";
      break;
    }
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 5);
    fields.push_back({bytes[offset], Bytes(start, start + length)});
    offset += 5 + length;
  }
  return fields;
}

inline std::vector<std::uint8_t> tags_of(const std::vector<Field>& fields) {
  std::vector<std::uint8_t> tags;
  for (const Field& field : fields) tags.push_back(field.tag);
  return tags;
}

inline const Bytes& payload_of(const std::vector<Field>& fields, std::uint8_t tag) {
  static const Bytes missing;
  for (const Field& field : fields) {
    if (field.tag == tag) return field.payload;
  }
  ADD_FAILURE() << "no field " << int{tag};
  return missing;
}

// The value of a successful encoding; a failure is a test failure.
template <class T>
T value_of(core::Expected<T> result) {
  if (!result) {
    ADD_FAILURE() << "encoding failed: " << result.error().message;
    return T{};
  }
  return std::move(*result);
}

// The message of a failed encoding, checked to be a ZT0604 without details.
template <class T>
std::string failure_of(const core::Expected<T>& result) {
  if (result) return "<no failure>";
  EXPECT_EQ(result.error().code.text(), "ZT0604");
  EXPECT_EQ(result.error().details, nullptr);
  return result.error().message;
}

// What `write(buffer, encoder)` appends to a fresh buffer of a default pass.
template <class Write>
Bytes written(Write&& write) {
  SourceIdentityEncoder encoder;
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  const EncodeResult result = write(buffer, encoder);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  return buffer.bytes;
}

}  // namespace zentar::compiler::testing
