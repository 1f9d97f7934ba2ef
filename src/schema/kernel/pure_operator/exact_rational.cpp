#include "schema/kernel/pure_operator/exact_rational.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace zentar::schema {
namespace {

using I128 = __int128;
using U128 = unsigned __int128;

constexpr U128 kPow127 = static_cast<U128>(1) << 127;

U128 gcd128(U128 a, U128 b) {
  while (b != 0) {
    const U128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

U128 magnitude(I128 v) {
  return v < 0 ? static_cast<U128>(0) - static_cast<U128>(v) : static_cast<U128>(v);
}

// Reduces (negative ? -mag : mag) / den and checks that both parts fit.
PureResult<ExactRational> reduce(bool negative, U128 mag, U128 den) {
  const U128 g = gcd128(mag, den);  // den >= 1, so g >= 1; zero becomes 0/1
  mag /= g;
  den /= g;
  if (den > std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  }
  const U128 limit = negative ? (static_cast<U128>(1) << 63) : (static_cast<U128>(1) << 63) - 1;
  if (mag > limit) return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  const auto num = negative ? static_cast<std::int64_t>(static_cast<std::uint64_t>(0) -
                                                        static_cast<std::uint64_t>(mag))
                            : static_cast<std::int64_t>(mag);
  return ExactRational{num, static_cast<std::uint64_t>(den)};
}

}  // namespace

PureResult<ExactRational> new_exact_rational(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return std::unexpected(PureCalculusErrorKind::InvalidRational);
  const bool negative = (numerator < 0) != (denominator < 0) && numerator != 0;
  return reduce(negative, magnitude(numerator), magnitude(denominator));
}

PureResult<ExactRational> exact_rational_add(const ExactRational& a, const ExactRational& b) {
  // |a.num| <= 2^63 and den < 2^64, so each cross product fits below 2^127.
  const I128 left = static_cast<I128>(a.numerator) * static_cast<I128>(b.denominator);
  const I128 right = static_cast<I128>(b.numerator) * static_cast<I128>(a.denominator);
  I128 sum;
  if (__builtin_add_overflow(left, right, &sum)) {
    return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  }
  const U128 den = static_cast<U128>(a.denominator) * static_cast<U128>(b.denominator);
  if (den >= kPow127) return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  return reduce(sum < 0, magnitude(sum), den);
}

PureResult<ExactRational> exact_rational_mul(const ExactRational& a, const ExactRational& b) {
  const U128 den = static_cast<U128>(a.denominator) * static_cast<U128>(b.denominator);
  if (den >= kPow127) return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  // Both magnitudes are at most 2^63, so the product fits signed 128 bits.
  const I128 product = static_cast<I128>(a.numerator) * static_cast<I128>(b.numerator);
  return reduce(product < 0, magnitude(product), den);
}

PureResult<ExactRational> exact_rational_neg(const ExactRational& a) {
  if (a.numerator == std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  }
  return ExactRational{-a.numerator, a.denominator};
}

std::optional<ExactRational> exact_rational_from_f64(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto exponent_field = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent_field == 0x7ff) return std::nullopt;  // infinite or NaN
  int e = 0;
  if (exponent_field == 0) {
    if (m == 0) return ExactRational{0, 1};  // either zero
    e = -1074;                               // subnormal
  } else {
    m |= std::uint64_t{1} << 52;
    e = exponent_field - 1075;
  }
  const int trailing = std::countr_zero(m);
  m >>= trailing;
  e += trailing;
  // m < 2^53, so its signed value always fits.
  const auto signed_m = negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  if (e < 0) {
    if (-e > 63) return std::nullopt;
    return ExactRational{signed_m, std::uint64_t{1} << -e};
  }
  if (e > 126) return std::nullopt;
  // m * 2^e must fit signed 64 bits: below 2^63, or exactly -2^63.
  const int width = std::bit_width(m) + e;
  if (width > 64) return std::nullopt;
  if (width == 64 && !(negative && m == 1)) return std::nullopt;
  if (width == 64) return ExactRational{std::numeric_limits<std::int64_t>::min(), 1};
  return ExactRational{signed_m * (std::int64_t{1} << e), 1};
}

bool exact_rational_is_reduced(const ExactRational& value) {
  if (value.denominator == 0) return false;
  return gcd128(magnitude(value.numerator), value.denominator) == 1;
}

}  // namespace zentar::schema
