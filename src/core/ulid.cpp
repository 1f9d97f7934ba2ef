#include "core/ulid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "core/diagnostic.hpp"

namespace zentar::core {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The 5-bit value of a Crockford base32 character, -1 when it is not one.
// Upper case only; lower case is mapped by the caller when allowed.
constexpr int digit_value(char c) {
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    if (kAlphabet[i] == c) return static_cast<int>(i);
  }
  return -1;
}

constexpr std::array<std::int8_t, 256> make_upper_table() {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<std::int8_t>(digit_value(static_cast<char>(c)));
  return table;
}

constexpr std::array<std::int8_t, 256> make_any_case_table() {
  std::array<std::int8_t, 256> table = make_upper_table();
  for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'];
  return table;
}

constexpr std::array<std::int8_t, 256> kUpperDigits = make_upper_table();
constexpr std::array<std::int8_t, 256> kAnyCaseDigits = make_any_case_table();

std::expected<Ulid, UlidParseError> parse_with(std::string_view text,
                                               const std::array<std::int8_t, 256>& digits) {
  if (text.size() != kUlidTextLength) return std::unexpected(UlidParseError::Length);
  unsigned __int128 value = 0;
  for (char c : text) {
    const int d = digits[static_cast<unsigned char>(c)];
    if (d < 0) return std::unexpected(UlidParseError::Character);
    value = (value << 5) | static_cast<unsigned>(d);
  }
  // 26 characters carry 130 bits; the first holds the top two, which must be zero.
  if (digits[static_cast<unsigned char>(text[0])] > 7) {
    return std::unexpected(UlidParseError::Overflow);
  }
  return Ulid::from_u128(value);
}

}  // namespace

std::string_view ulid_parse_error_text(UlidParseError error) {
  switch (error) {
    case UlidParseError::Length:
      return "ULID text must be exactly 26 characters";
    case UlidParseError::Character:
      return "ULID text contains a character outside Crockford base32";
    case UlidParseError::Overflow:
      return "ULID text exceeds 128 bits";
  }
  return "ULID text is invalid";
}

void append_ulid_text(const Ulid& ulid, std::string& out) {
  std::array<char, kUlidTextLength> text;
  unsigned __int128 value = ulid.to_u128();
  for (std::size_t i = kUlidTextLength; i-- > 0;) {
    text[i] = kAlphabet[static_cast<std::size_t>(value & 0x1f)];
    value >>= 5;
  }
  out.append(text.data(), text.size());
}

std::string ulid_text(const Ulid& ulid) {
  std::string out;
  append_ulid_text(ulid, out);
  return out;
}

std::expected<Ulid, UlidParseError> parse_ulid(std::string_view text) {
  return parse_with(text, kAnyCaseDigits);
}

std::expected<Ulid, UlidParseError> parse_canonical_ulid(std::string_view text) {
  return parse_with(text, kUpperDigits);
}

Expected<Ulid> mint_ulid() {
  std::array<std::uint8_t, 10> random;
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(
          new_error_diagnostic("ZT0002", "operating-system random source is unavailable"));
    }
    filled += static_cast<std::size_t>(got);
  }

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Clocks before the epoch count as zero; the 48-bit field wraps after the year 10889.
  std::uint64_t millis = 0;
  if (now.tv_sec >= 0) {
    millis = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
             static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  }
  millis &= (std::uint64_t{1} << 48) - 1;

  unsigned __int128 value = static_cast<unsigned __int128>(millis) << 80;
  for (std::size_t i = 0; i < random.size(); ++i) {
    value |= static_cast<unsigned __int128>(random[i]) << (8 * (random.size() - 1 - i));
  }
  return Ulid::from_u128(value);
}

}  // namespace zentar::core
