#pragma once
// Exact decimal literals: numbers of the language are read exactly and kept
// in one normal form, so equal values have equal records.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/debug.hpp"

namespace zentar::lang {

inline constexpr std::size_t kMaxDecimalTokenBytes = 256;

// (-1 if negative) x coefficient x 10^exponent10. Normal form: zero is
// ("0", 0, false); otherwise the coefficient has no leading or trailing zeros.
struct DecimalLiteral {
  std::string coefficient = "0";
  std::int64_t exponent10 = 0;
  bool negative = false;
  friend bool operator==(const DecimalLiteral&, const DecimalLiteral&) = default;
};

template <class T>
using DecimalResult = std::expected<T, std::string>;

DecimalResult<DecimalLiteral> parse_exact_decimal(std::string_view text);
std::string format_exact_decimal(const DecimalLiteral& value);
DecimalResult<double> decimal_to_f64(const DecimalLiteral& value);
DecimalResult<std::int64_t> decimal_to_i64(const DecimalLiteral& value);
DecimalResult<DecimalLiteral> decimal_from_f64(double value);

void debug_write(core::DebugOut& out, const DecimalLiteral& value);

}  // namespace zentar::lang
