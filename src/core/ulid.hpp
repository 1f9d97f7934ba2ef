#pragma once
// 128-bit ULIDs: a 48-bit millisecond timestamp and 80 random bits, written
// as 26 characters of upper-case Crockford base32, most significant first.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace zentar::core {

struct Ulid {
  std::uint64_t high = 0;  // bits 127..64
  std::uint64_t low = 0;   // bits 63..0

  static constexpr Ulid from_u128(unsigned __int128 v) {
    return Ulid{static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)};
  }
  constexpr unsigned __int128 to_u128() const {
    return (static_cast<unsigned __int128>(high) << 64) | low;
  }
  friend constexpr auto operator<=>(const Ulid&, const Ulid&) = default;
};

inline constexpr std::size_t kUlidTextLength = 26;

enum class UlidParseError : std::uint8_t {
  Length = 0,     // not exactly 26 bytes
  Character = 1,  // a byte outside Crockford base32
  Overflow = 2,   // the value needs more than 128 bits (first character above '7')
};

std::string_view ulid_parse_error_text(UlidParseError error);

// The canonical 26-character text.
std::string ulid_text(const Ulid& ulid);
void append_ulid_text(const Ulid& ulid, std::string& out);

// Parses Crockford base32 in either case. Records that require the canonical
// form compare `ulid_text(parsed)` with their input, or use
// `parse_canonical_ulid`, which refuses lower case as a Character error.
std::expected<Ulid, UlidParseError> parse_ulid(std::string_view text);
std::expected<Ulid, UlidParseError> parse_canonical_ulid(std::string_view text);

// A new ULID from the real-time clock and the operating system's random
// source. Fails (ZT0002) only if the random source is unavailable.
Expected<Ulid> mint_ulid();

}  // namespace zentar::core
