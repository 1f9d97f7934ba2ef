#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/dimension.hpp"
#include "core/si_dimensions.hpp"

namespace zentar::core {
namespace {

DimExponents si(std::string_view symbol) {
  std::optional<DimExponents> dimension = coherent_si_dimension(symbol);
  EXPECT_TRUE(dimension) << symbol;
  return dimension.value_or(DimExponents{});
}
DimExponents times(const DimExponents& a, const DimExponents& b) {
  return dim_exponents_product(a, b).value();
}
DimExponents over(const DimExponents& a, const DimExponents& b) {
  return dim_exponents_quotient(a, b).value();
}

TEST(CoherentSiDimension, BaseUnitsAreTheSevenAxes) {
  const std::string_view base[kBaseDimensionCount] = {"kg", "m", "s", "A", "K", "mol", "cd"};
  for (std::size_t axis = 0; axis < kBaseDimensionCount; ++axis) {
    DimExponents expected;
    expected.values[axis] = DimRatio{1, 1};
    EXPECT_EQ(si(base[axis]), expected) << base[axis];
  }
}

// Each derived unit against its definition from units before it: a wrong
// exponent anywhere in the table breaks one of these chains.
TEST(CoherentSiDimension, DerivedUnitsFollowTheirDefinitions) {
  const DimExponents one;
  const struct {
    std::string_view symbol;
    DimExponents expected;
  } cases[] = {
      {"Hz", over(one, si("s"))},
      {"N", over(times(si("kg"), si("m")), times(si("s"), si("s")))},
      {"Pa", over(si("N"), times(si("m"), si("m")))},
      {"J", times(si("N"), si("m"))},
      {"W", over(si("J"), si("s"))},
      {"C", times(si("A"), si("s"))},
      {"V", over(si("W"), si("A"))},
      {"Ohm", over(si("V"), si("A"))},
      {"S", over(one, si("Ohm"))},
      {"F", over(si("C"), si("V"))},
      {"Wb", times(si("V"), si("s"))},
      {"H", over(si("Wb"), si("A"))},
      {"T", over(si("Wb"), times(si("m"), si("m")))},
  };
  for (const auto& c : cases) EXPECT_EQ(si(c.symbol), c.expected) << c.symbol;
}

TEST(CoherentSiDimension, OtherTextIsUnknown) {
  for (std::string_view text : {"", "g", "km", "ohm", "KG", "Kg", "hz", "1", "m ", "s2", "mol2"}) {
    EXPECT_FALSE(coherent_si_dimension(text)) << "`" << text << "`";
  }
}

}  // namespace
}  // namespace zentar::core
