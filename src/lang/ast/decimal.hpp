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

// Why a decimal could not be read or converted. The fault has no code of its
// own: a lexer, an authoring call or a static evaluation that meets it words
// it under its own code, with decimal_error_text as the message.
enum class DecimalError : std::uint8_t {
  TokenTooLong,       // "decimal token exceeds the 256-byte limit"
  Invalid,            // "invalid exact decimal literal"
  ExponentBound,      // "decimal exponent exceeds the i64 resource bound"
  NormalizedBound,    // "normalized decimal exponent exceeds the i64 resource bound"
  NotReal,            // "decimal literal cannot be represented as a real scalar"
  RealOverflow,       // "real literal exceeds the finite binary64 range"
  RealUnderflow,      // "nonzero real literal underflows the binary64 range"
  IntegerRange,       // "integer literal must be integral and within the signed i64 range"
  NotFinite,          // "native decimal value must be finite"
};

std::string_view decimal_error_text(DecimalError error);

template <class T>
using DecimalResult = std::expected<T, DecimalError>;

DecimalResult<DecimalLiteral> parse_exact_decimal(std::string_view text);
std::string format_exact_decimal(const DecimalLiteral& value);
DecimalResult<double> decimal_to_f64(const DecimalLiteral& value);
DecimalResult<std::int64_t> decimal_to_i64(const DecimalLiteral& value);
DecimalResult<DecimalLiteral> decimal_from_f64(double value);

void debug_write(core::DebugOut& out, const DecimalLiteral& value);

}  // namespace zentar::lang
