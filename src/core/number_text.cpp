#include "core/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zentar::core {
namespace {

// Positional digits of a finite double need at most 309 integer digits or
// 324 fraction digits, plus sign and point.
constexpr std::size_t kFixedBytes = 400;

void append_fixed(double value, std::string& out) {
  std::array<char, kFixedBytes> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  out.append(buffer.data(), ec == std::errc{} ? end : buffer.data());
}

// The shortest round-trip significant digits of |value| (finite, nonzero)
// and the decimal exponent of the first of them: d.ddd x 10^exponent.
struct ScientificDigits {
  std::array<char, 20> digits{};
  std::size_t count = 0;
  int exponent = 0;
  std::string_view text() const { return {digits.data(), count}; }
};

ScientificDigits scientific_digits(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e_at = text.find('e');
  ScientificDigits out;
  for (const char c : text.substr(0, e_at)) {
    if (c != '.') out.digits[out.count++] = c;
  }
  const std::string_view exponent_text = text.substr(e_at + 2);  // after "e" and its sign
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), out.exponent);
  if (text[e_at + 1] == '-') out.exponent = -out.exponent;
  return out;
}

void append_decimal(double value, std::string& out) {
  if (std::signbit(value)) out += '-';
  if (!std::isfinite(value)) {
    out += std::isnan(value) ? "nan" : "inf";
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  const ScientificDigits s = scientific_digits(value);
  const std::string_view digits = s.text();
  // The decimal point stands behind `point` digits.
  const int point = s.exponent + 1;
  const auto count = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point < count) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  }
}

void append_json(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::signbit(value)) out += '-';
  if (value == 0.0) {
    out += "0.0";
    return;
  }
  const ScientificDigits s = scientific_digits(value);
  const std::string_view d = s.text();
  const int exponent = s.exponent;
  const auto count = static_cast<int>(d.size());
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += d;
    } else if (count <= exponent + 1) {
      out += d;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
      out += ".0";
    } else {
      out += d.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += d.substr(static_cast<std::size_t>(exponent + 1));
    }
    return;
  }
  out += d.front();
  if (d.size() > 1) {
    out += '.';
    out += d.substr(1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

}  // namespace

void append_number_text(double value, NumberTextMode mode, std::string& out) {
  switch (mode) {
    case NumberTextMode::Message:
      if (std::isnan(value)) {
        out += "NaN";
      } else if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
      } else {
        append_fixed(value, out);
      }
      return;
    case NumberTextMode::Source:
      append_fixed(value, out);
      return;
    case NumberTextMode::Decimal:
      append_decimal(value, out);
      return;
    case NumberTextMode::Json:
      append_json(value, out);
      return;
  }
}

std::string number_text(double value, NumberTextMode mode) {
  std::string out;
  append_number_text(value, mode, out);
  return out;
}

}  // namespace zentar::core
