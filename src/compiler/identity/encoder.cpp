#include "compiler/identity/encoder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/checked.hpp"

namespace zentar::compiler {

core::Diagnostic source_identity_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0604", message);
}

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

template <std::size_t N>
std::array<std::uint8_t, N> big_endian(std::uint64_t value) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[N - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return out;
}

}  // namespace

CanonicalSourceBuffer new_source_buffer(const SourceIdentityEncoder& encoder) {
  return CanonicalSourceBuffer(encoder.limits.encoding_bytes);
}

EncodeResult append_canonical_bytes(CanonicalSourceBuffer& buffer,
                                    std::span<const std::uint8_t> bytes) {
  const auto grown = core::checked_add<std::uint64_t>(buffer.bytes.size(), bytes.size());
  if (!grown) return fail("canonical source bytes overflow usize");
  if (*grown > buffer.limit) {
    return fail(fmt::format("canonical source encoding exceeds the {} byte limit", buffer.limit));
  }
  try {
    if (*grown > buffer.bytes.capacity()) {
      // Doubling keeps appends amortised; the reservation never passes the
      // buffer's limit, which was tested above.
      const std::uint64_t doubled = buffer.bytes.capacity() * 2;
      buffer.bytes.reserve(static_cast<std::size_t>(std::clamp(doubled, *grown, buffer.limit)));
    }
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve canonical source bytes");
  } catch (const std::length_error&) {
    return fail("cannot reserve canonical source bytes");
  }
  buffer.bytes.insert(buffer.bytes.end(), bytes.begin(), bytes.end());
  return {};
}

EncodeResult append_canonical_u8(CanonicalSourceBuffer& buffer, std::uint8_t value) {
  return append_canonical_bytes(buffer, std::span<const std::uint8_t>(&value, 1));
}

EncodeResult append_canonical_u16(CanonicalSourceBuffer& buffer, std::uint16_t value) {
  return append_canonical_bytes(buffer, big_endian<2>(value));
}

EncodeResult append_canonical_u32(CanonicalSourceBuffer& buffer, std::uint32_t value) {
  return append_canonical_bytes(buffer, big_endian<4>(value));
}

EncodeResult append_canonical_u64(CanonicalSourceBuffer& buffer, std::uint64_t value) {
  return append_canonical_bytes(buffer, big_endian<8>(value));
}

EncodeResult encode_canonical_string(CanonicalSourceBuffer& buffer, std::string_view bytes) {
  const std::uint32_t length =
      ZT_TRY(canonical_u32_length(bytes.size(), "canonical string length"));
  ZT_TRY_VOID(append_canonical_u32(buffer, length));
  return append_canonical_bytes(
      buffer, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

EncodeResult encode_canonical_records(CanonicalSourceBuffer& buffer,
                                      std::span<const CanonicalRecord> records) {
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(records.size(), "canonical record count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  for (const CanonicalRecord& record : records) {
    const std::uint32_t length =
        ZT_TRY(canonical_u32_length(record.size(), "canonical record length"));
    ZT_TRY_VOID(append_canonical_u32(buffer, length));
    ZT_TRY_VOID(append_canonical_bytes(buffer, record));
  }
  return {};
}

EncodeResult encode_canonical_f64(CanonicalSourceBuffer& buffer, double value) {
  if (!std::isfinite(value)) return fail("source identity accepts only finite f64 values");
  // Adding +0.0 turns -0.0 into +0.0 and leaves every other value alone.
  return append_canonical_u64(buffer, std::bit_cast<std::uint64_t>(value + 0.0));
}

core::Expected<std::size_t> begin_canonical_field(CanonicalSourceBuffer& buffer, std::uint8_t tag) {
  ZT_TRY_VOID(append_canonical_u8(buffer, tag));
  ZT_TRY_VOID(append_canonical_u32(buffer, 0));
  return buffer.bytes.size();
}

EncodeResult end_canonical_field(CanonicalSourceBuffer& buffer, std::size_t payload_start) {
  if (buffer.bytes.size() < payload_start || payload_start < 4) {
    return fail("canonical field length underflow");
  }
  const std::uint32_t length =
      ZT_TRY(canonical_u32_length(buffer.bytes.size() - payload_start, "canonical field length"));
  const auto patch = big_endian<4>(length);
  std::copy(patch.begin(), patch.end(), buffer.bytes.begin() + (payload_start - 4));
  return {};
}

core::Expected<CanonicalRecord> finish_canonical_source(CanonicalSourceBuffer&& buffer) {
  if (buffer.bytes.size() > buffer.limit) {
    return fail("canonical source encoding exceeded its byte limit");
  }
  return std::move(buffer.bytes);
}

void sort_canonical_records(std::vector<CanonicalRecord>& records) {
  // Vectors of bytes compare lexicographically as unsigned values, a proper
  // prefix first; stability keeps equal records in their order.
  std::stable_sort(records.begin(), records.end());
}

EncodeResult charge_intermediate_bytes(SourceIdentityEncoder& encoder, std::uint64_t bytes) {
  const auto total = core::checked_add(encoder.intermediate_byte_count, bytes);
  if (!total) return fail("intermediate source bytes overflow usize");
  encoder.intermediate_byte_count = *total;
  if (*total > encoder.limits.intermediate_bytes) {
    return fail(fmt::format("canonical source sorting exceeds the {} intermediate byte limit",
                            encoder.limits.intermediate_bytes));
  }
  return {};
}

EncodeResult reserve_canonical_records(std::vector<CanonicalRecord>& records, std::size_t count) {
  try {
    records.reserve(count);
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve canonical source records");
  } catch (const std::length_error&) {
    return fail("cannot reserve canonical source records");
  }
  return {};
}

EncodeResult append_canonical_record(std::vector<CanonicalRecord>& records,
                                     CanonicalRecord record) {
  try {
    records.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve canonical source records");
  } catch (const std::length_error&) {
    return fail("cannot reserve canonical source records");
  }
  return {};
}

}  // namespace zentar::compiler
