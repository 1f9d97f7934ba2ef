#include "core/si_dimensions.hpp"

#include <array>
#include <cstdint>

namespace zentar::core {
namespace {

struct UnitSymbol {
  std::string_view symbol;
  // Integer exponents over kg, m, s, A, K, mol, cd.
  std::array<std::int32_t, kBaseDimensionCount> exponents;
};

constexpr std::array<UnitSymbol, 20> kCoherentUnits = {{
    {"kg", {1, 0, 0, 0, 0, 0, 0}},    {"m", {0, 1, 0, 0, 0, 0, 0}},
    {"s", {0, 0, 1, 0, 0, 0, 0}},     {"A", {0, 0, 0, 1, 0, 0, 0}},
    {"K", {0, 0, 0, 0, 1, 0, 0}},     {"mol", {0, 0, 0, 0, 0, 1, 0}},
    {"cd", {0, 0, 0, 0, 0, 0, 1}},    {"Hz", {0, 0, -1, 0, 0, 0, 0}},
    {"N", {1, 1, -2, 0, 0, 0, 0}},    {"Pa", {1, -1, -2, 0, 0, 0, 0}},
    {"J", {1, 2, -2, 0, 0, 0, 0}},    {"W", {1, 2, -3, 0, 0, 0, 0}},
    {"C", {0, 0, 1, 1, 0, 0, 0}},     {"V", {1, 2, -3, -1, 0, 0, 0}},
    {"Ohm", {1, 2, -3, -2, 0, 0, 0}}, {"S", {-1, -2, 3, 2, 0, 0, 0}},
    {"F", {-1, -2, 4, 2, 0, 0, 0}},   {"H", {1, 2, -2, -2, 0, 0, 0}},
    {"Wb", {1, 2, -2, -1, 0, 0, 0}},  {"T", {1, 0, -2, -1, 0, 0, 0}},
}};

}  // namespace

std::optional<DimExponents> coherent_si_dimension(std::string_view symbol) {
  for (const UnitSymbol& unit : kCoherentUnits) {
    if (unit.symbol == symbol) return dim_exponents_from_integers(unit.exponents);
  }
  return std::nullopt;
}

}  // namespace zentar::core
