#pragma once
// Physical dimensions as seven exact rational exponents over the SI base
// dimensions, and real quantities checked against them at run time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/diagnostic.hpp"

namespace zentar::core {

// Order of the base dimensions: mass, length, time, electric current,
// thermodynamic temperature, amount of substance, luminous intensity.
inline constexpr std::size_t kBaseDimensionCount = 7;

struct DimRatio {
  std::int32_t num = 0;
  std::int32_t den = 1;
  friend constexpr bool operator==(const DimRatio&, const DimRatio&) = default;
};

// Normal form of every value the operations return: denominator in
// 1..2^31-1, numerator in -(2^31-1)..2^31-1 (never INT32_MIN, so negation is
// safe), reduced, zero stored as 0/1. Equality is therefore field equality.
struct DimExponents {
  std::array<DimRatio, kBaseDimensionCount> values{};
  friend constexpr bool operator==(const DimExponents&, const DimExponents&) = default;

  static constexpr DimExponents dimensionless() { return DimExponents{}; }
  constexpr bool is_dimensionless() const { return *this == DimExponents{}; }
};

std::optional<DimExponents> dim_exponents_from_ratios(
    const std::array<std::array<std::int32_t, 2>, kBaseDimensionCount>& ratios);
std::optional<DimExponents> dim_exponents_from_integers(
    const std::array<std::int32_t, kBaseDimensionCount>& exponents);
std::optional<DimExponents> dim_exponents_product(const DimExponents& left, const DimExponents& right);
std::optional<DimExponents> dim_exponents_quotient(const DimExponents& left, const DimExponents& right);
std::optional<DimExponents> dim_exponents_power(const DimExponents& dim, std::int32_t p, std::int32_t q);

// "M·L^2·T^-2", "L^(-1/2)", "1" for the dimensionless value.
void display_dim_exponents(const DimExponents& dim, std::string& out);
std::string display_dim_exponents(const DimExponents& dim);

struct DynQuantity {
  double value = 0.0;
  DimExponents dim;
  friend bool operator==(const DynQuantity&, const DynQuantity&) = default;
};

Expected<DynQuantity> dyn_quantity_add(const DynQuantity& left, const DynQuantity& right);
Expected<DynQuantity> dyn_quantity_mul(const DynQuantity& left, const DynQuantity& right);
Expected<DynQuantity> dyn_quantity_div(const DynQuantity& left, const DynQuantity& right);

}  // namespace zentar::core
