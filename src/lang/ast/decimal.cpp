#include "lang/ast/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/number_text.hpp"

namespace zentar::lang {
namespace {

// Formatting picks the plain form up to this length, whatever the other is.
constexpr std::size_t kPlainPreferredBytes = 32;

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unexpected<DecimalError> fail(DecimalError error) {
  return std::unexpected(error);
}

// Number of bytes of a signed 64-bit value in decimal, its sign included.
std::size_t signed_decimal_width(std::int64_t value) {
  char buffer[24];
  return static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr -
                                  buffer);
}

}  // namespace

std::string_view decimal_error_text(DecimalError error) {
  switch (error) {
    case DecimalError::TokenTooLong:
      return "decimal token exceeds the 256-byte limit";
    case DecimalError::Invalid:
      return "invalid exact decimal literal";
    case DecimalError::ExponentBound:
      return "decimal exponent exceeds the i64 resource bound";
    case DecimalError::NormalizedBound:
      return "normalized decimal exponent exceeds the i64 resource bound";
    case DecimalError::NotReal:
      return "decimal literal cannot be represented as a real scalar";
    case DecimalError::RealOverflow:
      return "real literal exceeds the finite binary64 range";
    case DecimalError::RealUnderflow:
      return "nonzero real literal underflows the binary64 range";
    case DecimalError::IntegerRange:
      return "integer literal must be integral and within the signed i64 range";
    case DecimalError::NotFinite:
      return "native decimal value must be finite";
  }
  return "invalid exact decimal literal";
}

DecimalResult<DecimalLiteral> parse_exact_decimal(std::string_view text) {
  if (text.size() > kMaxDecimalTokenBytes) return fail(DecimalError::TokenTooLong);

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
  if (exponent_digits.empty() || !all_digits(exponent_digits)) return fail(DecimalError::Invalid);

  // from_chars takes a minus but no plus, so a plus is read as its digits.
  const std::string_view readable = exponent_text.front() == '+' ? exponent_digits : exponent_text;
  std::int64_t exponent = 0;
  const auto [end, ec] =
      std::from_chars(readable.data(), readable.data() + readable.size(), exponent);
  if (ec != std::errc() || end != readable.data() + readable.size()) {
    return fail(DecimalError::ExponentBound);
  }

  std::string_view whole = mantissa;
  std::string_view fraction;
  if (const std::size_t dot = mantissa.find('.'); dot != std::string_view::npos) {
    whole = mantissa.substr(0, dot);
    fraction = mantissa.substr(dot + 1);
    if (fraction.empty() || !all_digits(fraction)) return fail(DecimalError::Invalid);
  }
  if (whole.empty() || !all_digits(whole)) return fail(DecimalError::Invalid);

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
    return fail(DecimalError::NormalizedBound);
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
    return fail(DecimalError::NotReal);
  }
  const std::string text = format_exact_decimal(value);
  double result = 0.0;
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, result, std::chars_format::general);
  if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return fail(DecimalError::NotReal);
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
    return fail(DecimalError::RealOverflow);
  }
  if (result == 0.0 && c != "0") {
    return fail(DecimalError::RealUnderflow);
  }
  return result;
}

DecimalResult<std::int64_t> decimal_to_i64(const DecimalLiteral& value) {
  const std::string& c = value.coefficient;
  if (c == "0") return 0;
  if (value.exponent10 < 0 || value.exponent10 > 18 || c.size() > 19) {
    return fail(DecimalError::IntegerRange);
  }
  std::uint64_t magnitude = 0;
  const char* const end = c.data() + c.size();
  const auto [ptr, ec] = std::from_chars(c.data(), end, magnitude);
  if (ec != std::errc() || ptr != end) {
    return fail(DecimalError::IntegerRange);
  }
  for (std::int64_t i = 0; i < value.exponent10; ++i) {
    if (__builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude)) {
      return fail(DecimalError::IntegerRange);
    }
  }
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (value.negative && magnitude == kMaxPositive + 1)
    return std::numeric_limits<std::int64_t>::min();
  if (magnitude > kMaxPositive) return fail(DecimalError::IntegerRange);
  const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
  return value.negative ? -signed_magnitude : signed_magnitude;
}

DecimalResult<DecimalLiteral> decimal_from_f64(double value) {
  if (!std::isfinite(value)) return fail(DecimalError::NotFinite);

  // The shortest round-trip digits laid out positionally; the parse takes
  // the result to normal form (and refuses a text longer than a token).
  return parse_exact_decimal(core::number_text(value, core::NumberTextMode::Decimal));
}

ZT_DEBUG_RECORD(DecimalLiteral, coefficient, exponent10, negative)

}  // namespace zentar::lang
