#include "core/dimension.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string_view>

namespace zentar::core {
namespace {

using Wide = __int128;

constexpr Wide kMaxExponentPart = 2147483647;  // 2^31 - 1

constexpr Wide wide_abs(Wide v) {
  return v < 0 ? -v : v;
}

constexpr Wide wide_gcd(Wide a, Wide b) {
  a = wide_abs(a);
  b = wide_abs(b);
  while (b != 0) {
    const Wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Brings num/den (den != 0) into normal form, or nothing when the reduced
// exponent does not fit it.
std::optional<DimRatio> normalise(Wide num, Wide den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide g = wide_gcd(num, den);  // den > 0, so g > 0; zero becomes 0/1
  num /= g;
  den /= g;
  if (num < -kMaxExponentPart || num > kMaxExponentPart) return std::nullopt;
  if (den > kMaxExponentPart) return std::nullopt;
  return DimRatio{static_cast<std::int32_t>(num), static_cast<std::int32_t>(den)};
}

// Operands are public aggregates; one whose denominator is not positive did not
// come from these operations and is refused rather than divided by.
constexpr bool has_positive_den(DimRatio r) {
  return r.den > 0;
}

template <class Combine>
std::optional<DimExponents> combine_exponents(const DimExponents& left, const DimExponents& right,
                                              Combine combine) {
  DimExponents out;
  for (std::size_t i = 0; i < kBaseDimensionCount; ++i) {
    if (!has_positive_den(left.values[i]) || !has_positive_den(right.values[i])) {
      return std::nullopt;
    }
    const Wide a = left.values[i].num;
    const Wide b = left.values[i].den;
    const Wide c = right.values[i].num;
    const Wide d = right.values[i].den;
    if (b == 1 && d == 1) {
      // Integer exponents, by far the common case: no reduction needed.
      const Wide n = combine(a, c);
      if (n < -kMaxExponentPart || n > kMaxExponentPart) return std::nullopt;
      out.values[i] = DimRatio{static_cast<std::int32_t>(n), 1};
      continue;
    }
    const Wide g = wide_gcd(b, d);
    const auto r = normalise(combine(a * (d / g), c * (b / g)), (b / g) * d);
    if (!r) return std::nullopt;
    out.values[i] = *r;
  }
  return out;
}

constexpr std::string_view kSymbols[kBaseDimensionCount] = {"M", "L", "T", "I", "\u0398", "N", "J"};

}  // namespace

std::optional<DimExponents> dim_exponents_from_ratios(
    const std::array<std::array<std::int32_t, 2>, kBaseDimensionCount>& ratios) {
  constexpr std::int32_t kMin = INT32_MIN;
  DimExponents out;
  for (std::size_t i = 0; i < kBaseDimensionCount; ++i) {
    const auto [n, d] = ratios[i];
    if (n == kMin || d == 0 || d == kMin) return std::nullopt;
    const auto r = normalise(n, d);
    if (!r) return std::nullopt;  // unreachable after the checks above; kept for safety
    out.values[i] = *r;
  }
  return out;
}

std::optional<DimExponents> dim_exponents_from_integers(
    const std::array<std::int32_t, kBaseDimensionCount>& exponents) {
  DimExponents out;
  for (std::size_t i = 0; i < kBaseDimensionCount; ++i) {
    if (exponents[i] == INT32_MIN) return std::nullopt;
    out.values[i] = DimRatio{exponents[i], 1};
  }
  return out;
}

std::optional<DimExponents> dim_exponents_product(const DimExponents& left,
                                                  const DimExponents& right) {
  return combine_exponents(left, right, [](Wide x, Wide y) { return x + y; });
}

std::optional<DimExponents> dim_exponents_quotient(const DimExponents& left,
                                                   const DimExponents& right) {
  return combine_exponents(left, right, [](Wide x, Wide y) { return x - y; });
}

std::optional<DimExponents> dim_exponents_power(const DimExponents& dim, std::int32_t p,
                                                std::int32_t q) {
  if (q == 0) return std::nullopt;
  const Wide wp = p;
  const Wide wq = q;
  DimExponents out;
  for (std::size_t i = 0; i < kBaseDimensionCount; ++i) {
    if (!has_positive_den(dim.values[i])) return std::nullopt;
    const Wide n = dim.values[i].num;
    const Wide d = dim.values[i].den;
    // Cancelling crosswise first keeps the products small; the final
    // reduction makes the result exact either way.
    const Wide g1 = wide_gcd(n, wq);
    const Wide g2 = wide_gcd(wp, d);
    const auto r = normalise((n / g1) * (wp / g2), (d / g2) * (wq / g1));
    if (!r) return std::nullopt;
    out.values[i] = *r;
  }
  return out;
}

void display_dim_exponents(const DimExponents& dim, std::string& out) {
  auto sink = std::back_inserter(out);
  bool written = false;
  for (std::size_t i = 0; i < kBaseDimensionCount; ++i) {
    const DimRatio r = dim.values[i];
    if (r.num == 0) continue;
    if (written) out += "\u00B7";
    written = true;
    out += kSymbols[i];
    if (r.den != 1) {
      fmt::format_to(sink, "^({}/{})", r.num, r.den);
    } else if (r.num != 1) {
      fmt::format_to(sink, "^{}", r.num);
    }
  }
  if (!written) out += '1';
}

std::string display_dim_exponents(const DimExponents& dim) {
  std::string out;
  display_dim_exponents(dim, out);
  return out;
}

Expected<DynQuantity> dyn_quantity_add(const DynQuantity& left, const DynQuantity& right) {
  if (left.dim != right.dim) {
    std::string message = "cannot add [";
    display_dim_exponents(right.dim, message);
    message += "] to [";
    display_dim_exponents(left.dim, message);
    message += "]: dimensions differ";
    return std::unexpected(new_error_diagnostic("ZT0401", message));
  }
  return DynQuantity{left.value + right.value, left.dim};
}

Expected<DynQuantity> dyn_quantity_mul(const DynQuantity& left, const DynQuantity& right) {
  const auto dim = dim_exponents_product(left.dim, right.dim);
  if (!dim) {
    return std::unexpected(
        new_error_diagnostic("ZT0401", "dimension product exceeds exponent bounds"));
  }
  return DynQuantity{left.value * right.value, *dim};
}

Expected<DynQuantity> dyn_quantity_div(const DynQuantity& left, const DynQuantity& right) {
  const auto dim = dim_exponents_quotient(left.dim, right.dim);
  if (!dim) {
    return std::unexpected(
        new_error_diagnostic("ZT0401", "dimension quotient exceeds exponent bounds"));
  }
  return DynQuantity{left.value / right.value, *dim};
}

}  // namespace zentar::core
