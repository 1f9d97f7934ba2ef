#include "lang/ast/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace zentar::lang {
namespace {

constexpr std::string_view kInvalid = "invalid exact decimal literal";
constexpr std::string_view kIntegerRange =
    "integer literal must be integral and within the signed i64 range";

// Formatting picks the plain form up to this length, whatever the other is.
constexpr std::size_t kPlainPreferredBytes = 32;

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

DecimalResult<DecimalLiteral> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Number of bytes of a signed 64-bit value in decimal, its sign included.
std::size_t signed_decimal_width(std::int64_t value) {
  char buffer[24];
  return static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr -
                                  buffer);
}

}  // namespace

DecimalResult<DecimalLiteral> parse_exact_decimal(std::string_view text) {
  if (text.size() > kMaxDecimalTokenBytes) return fail("decimal token exceeds the 256-byte limit");

  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);

  std::string_view mantissa = text;
  std::string_view exponent_text = "0";
  if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
    mantissa = text.substr(0, e);
    exponent_text = text.substr(e + 1);
  }

  std::string_view exponent_digits = exponent_text;
  if (!exponent_digits.empty() &&
      (exponent_digits.front() == '-' || exponent_digits.front() == '+')) {
    exponent_digits.remove_prefix(1);
  }
  if (exponent_digits.empty() || !all_digits(exponent_digits)) return fail(kInvalid);

  // from_chars takes a minus but no plus, so a plus is read as its digits.
  const std::string_view readable = exponent_text.front() == '+' ? exponent_digits : exponent_text;
  std::int64_t exponent = 0;
  const auto [end, ec] =
      std::from_chars(readable.data(), readable.data() + readable.size(), exponent);
  if (ec != std::errc() || end != readable.data() + readable.size()) {
    return fail("decimal exponent exceeds the i64 resource bound");
  }

  std::string_view whole = mantissa;
  std::string_view fraction;
  if (const std::size_t dot = mantissa.find('.'); dot != std::string_view::npos) {
    whole = mantissa.substr(0, dot);
    fraction = mantissa.substr(dot + 1);
    if (fraction.empty() || !all_digits(fraction)) return fail(kInvalid);
  }
  if (whole.empty() || !all_digits(whole)) return fail(kInvalid);

  std::string digits;
  digits.reserve(whole.size() + fraction.size());
  digits.append(whole).append(fraction);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return DecimalLiteral{};
  const std::size_t last = digits.find_last_not_of('0');
  const auto trailing = static_cast<std::int64_t>(digits.size() - 1 - last);
  const auto fraction_length = static_cast<std::int64_t>(fraction.size());

  std::int64_t exponent10 = 0;
  if (__builtin_add_overflow(exponent, trailing - fraction_length, &exponent10)) {
    return fail("normalized decimal exponent exceeds the i64 resource bound");
  }
  return DecimalLiteral{digits.substr(first, last + 1 - first), exponent10, negative};
}

std::string format_exact_decimal(const DecimalLiteral& value) {
  const std::string_view sign = value.negative ? "-" : "";
  const std::string& c = value.coefficient;
  const std::int64_t e = value.exponent10;
  const auto n = static_cast<__int128>(c.size());
  // n + e and the lengths below are 128-bit: e may be anywhere in 64 bits.
  const __int128 p = n + e;

  __int128 plain_length = static_cast<__int128>(sign.size());
  if (p <= 0) {
    plain_length += 2 - static_cast<__int128>(e);
  } else if (p < n) {
    plain_length += n + 1;
  } else {
    plain_length += p;
  }
  const std::size_t exponent_length =
      sign.size() + c.size() + (e == 0 ? 0 : 1 + signed_decimal_width(e));

  const bool plain = plain_length <= static_cast<__int128>(kPlainPreferredBytes) ||
                     (plain_length <= static_cast<__int128>(kMaxDecimalTokenBytes) &&
                      exponent_length > kMaxDecimalTokenBytes);

  std::string out;
  if (!plain) {
    out.reserve(exponent_length);
    out.append(sign).append(c);
    if (e != 0) {
      char buffer[24];
      out += 'e';
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, e).ptr);
    }
    return out;
  }
  // Here the plain form is at most 256 bytes, so the counts below are small.
  out.reserve(static_cast<std::size_t>(plain_length));
  out.append(sign);
  if (p <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-p), '0');
    out.append(c);
  } else if (p < n) {
    const auto whole = static_cast<std::size_t>(p);
    out.append(c, 0, whole);
    out += '.';
    out.append(c, whole);
  } else {
    out.append(c);
    out.append(static_cast<std::size_t>(e), '0');
  }
  return out;
}

DecimalResult<double> decimal_to_f64(const DecimalLiteral& value) {
  const std::string& c = value.coefficient;
  // Only digit coefficients read as numbers; this also keeps texts such as
  // "inf" or "nan" in a malformed record from reading as one.
  if (c.empty() || !all_digits(c)) {
    return std::unexpected(std::string("decimal literal cannot be represented as a real scalar"));
  }
  const std::string text = format_exact_decimal(value);
  double result = 0.0;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, result, std::chars_format::general);
  if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return std::unexpected(std::string("decimal literal cannot be represented as a real scalar"));
  }
  if (ec == std::errc::result_out_of_range) {
    // The conversion leaves the value untouched when it is out of range, so
    // the direction comes from the decimal magnitude: a value of at least one
    // overflows, a smaller one underflows. Leading zeros of a record outside
    // normal form do not count.
    const std::size_t significant = c.size() - std::min(c.find_first_not_of('0'), c.size());
    const __int128 magnitude = static_cast<__int128>(significant) + value.exponent10;
    result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (std::isinf(result)) {
    return std::unexpected(std::string("real literal exceeds the finite binary64 range"));
  }
  if (result == 0.0 && c != "0") {
    return std::unexpected(std::string("nonzero real literal underflows the binary64 range"));
  }
  return result;
}

DecimalResult<std::int64_t> decimal_to_i64(const DecimalLiteral& value) {
  const std::string& c = value.coefficient;
  if (c == "0") return 0;
  if (value.exponent10 < 0 || value.exponent10 > 18 || c.size() > 19) {
    return std::unexpected(std::string(kIntegerRange));
  }
  std::uint64_t magnitude = 0;
  const char* const end = c.data() + c.size();
  const auto [ptr, ec] = std::from_chars(c.data(), end, magnitude);
  if (ec != std::errc() || ptr != end) {
    return std::unexpected(std::string(kIntegerRange));
  }
  for (std::int64_t i = 0; i < value.exponent10; ++i) {
    if (__builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude)) {
      return std::unexpected(std::string(kIntegerRange));
    }
  }
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (value.negative && magnitude == kMaxPositive + 1)
    return std::numeric_limits<std::int64_t>::min();
  if (magnitude > kMaxPositive) return std::unexpected(std::string(kIntegerRange));
  const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
  return value.negative ? -signed_magnitude : signed_magnitude;
}

DecimalResult<DecimalLiteral> decimal_from_f64(double value) {
  if (!std::isfinite(value)) return fail("native decimal value must be finite");

  // The shortest round-trip digits, taken from the scientific form
  // "d[.ddd]e±XX" and laid out again in plain positional notation.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (const char ch : scientific.substr(0, e)) {
    if (ch != '.') digits += ch;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  std::string text;
  if (std::signbit(value)) text += '-';
  if (value == 0.0) {
    text += '0';
  } else {
    // The decimal point stands behind `point` digits of `digits`.
    const int point = exponent + 1;
    const int count = static_cast<int>(digits.size());
    if (point <= 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    } else if (point < count) {
      text.append(digits, 0, static_cast<std::size_t>(point));
      text += '.';
      text.append(digits, static_cast<std::size_t>(point));
    } else {
      text += digits;
      text.append(static_cast<std::size_t>(point - count), '0');
    }
  }
  return parse_exact_decimal(text);
}

ZT_DEBUG_RECORD(DecimalLiteral, coefficient, exponent10, negative)

}  // namespace zentar::lang
