#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"

namespace zentar::core {
namespace {

constexpr std::int32_t kMax = 2147483647;
constexpr std::int32_t kMin = INT32_MIN;

using Ratios = std::array<std::array<std::int32_t, 2>, kBaseDimensionCount>;

// A dimension with the single exponent num/den at `index`, taken as given
// (callers pass values already in normal form).
DimExponents single(std::size_t index, std::int32_t num, std::int32_t den = 1) {
  DimExponents d;
  d.values[index] = DimRatio{num, den};
  return d;
}

DimExponents from_integers(std::array<std::int32_t, kBaseDimensionCount> e) {
  return dim_exponents_from_integers(e).value();
}

constexpr std::size_t kM = 0, kL = 1, kT = 2;

TEST(DimExponentsFromRatios, NormalisesSignAndCommonFactors) {
  struct Case {
    std::int32_t num, den;
    DimRatio expected;
  };
  const Case cases[] = {
      {2, -4, {-1, 2}},       {0, 5, {0, 1}},         {0, -7, {0, 1}},      {-6, -9, {2, 3}},
      {kMax, -1, {-kMax, 1}}, {-kMax, -kMax, {1, 1}}, {3, kMax, {3, kMax}}, {5, 1, {5, 1}},
  };
  for (const Case& c : cases) {
    Ratios r{};
    for (auto& p : r) p = {0, 1};
    r[kL] = {c.num, c.den};
    const auto dim = dim_exponents_from_ratios(r);
    ASSERT_TRUE(dim) << c.num << "/" << c.den;
    EXPECT_EQ(dim->values[kL], c.expected) << c.num << "/" << c.den;
  }
}

TEST(DimExponentsFromRatios, ExampleStoresAndDisplaysInverseSquareRootOfLength) {
  Ratios r{};
  for (auto& p : r) p = {0, 5};
  r[kL] = {2, -4};
  const auto dim = dim_exponents_from_ratios(r);
  ASSERT_TRUE(dim);
  EXPECT_EQ(*dim, single(kL, -1, 2));
  EXPECT_EQ(display_dim_exponents(*dim), "L^(-1/2)");
}

TEST(DimExponentsFromRatios, RefusesInvalidPairsAnywhere) {
  const std::array<std::int32_t, 2> bad[] = {{1, 0}, {0, 0}, {1, kMin}, {kMin, 1}, {kMin, -1}};
  for (const auto& pair : bad) {
    for (std::size_t index : {std::size_t{0}, std::size_t{6}}) {
      Ratios r{};
      for (auto& p : r) p = {1, 1};
      r[index] = pair;
      EXPECT_FALSE(dim_exponents_from_ratios(r)) << pair[0] << "/" << pair[1] << " at " << index;
    }
  }
}

TEST(DimExponentsFromIntegers, RefusesMostNegativeValue) {
  EXPECT_EQ(from_integers({1, -2, 0, 0, 0, 0, kMax}).values[6], (DimRatio{kMax, 1}));
  EXPECT_FALSE(dim_exponents_from_integers({0, 0, 0, 0, 0, 0, kMin}));
}

TEST(DimExponentsArithmetic, ProductAndQuotientAtRangeEdges) {
  struct Case {
    const char* name;
    bool quotient;
    DimRatio left, right;
    std::optional<DimRatio> expected;
  };
  const Case cases[] = {
      {"half plus half", false, {1, 2}, {1, 2}, DimRatio{1, 1}},
      {"third plus sixth", false, {1, 3}, {1, 6}, DimRatio{1, 2}},
      {"cancels to zero", false, {3, 4}, {-3, 4}, DimRatio{0, 1}},
      {"max plus one", false, {kMax, 1}, {1, 1}, std::nullopt},
      {"max plus minus one", false, {kMax, 1}, {-1, 1}, DimRatio{kMax - 1, 1}},
      {"neg max minus one", true, {-kMax, 1}, {1, 1}, std::nullopt},
      {"neg max minus minus one", true, {-kMax, 1}, {-1, 1}, DimRatio{-kMax + 1, 1}},
      {"denominator too large", true, {1, kMax}, {1, kMax - 1}, std::nullopt},
      {"large denominators cancel", true, {1, kMax}, {1, kMax}, DimRatio{0, 1}},
      {"quotient of halves", true, {1, 2}, {-1, 2}, DimRatio{1, 1}},
  };
  for (const Case& c : cases) {
    const DimExponents left = single(kL, c.left.num, c.left.den);
    const DimExponents right = single(kL, c.right.num, c.right.den);
    const auto r =
        c.quotient ? dim_exponents_quotient(left, right) : dim_exponents_product(left, right);
    if (!c.expected) {
      EXPECT_FALSE(r) << c.name;
      continue;
    }
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, single(kL, c.expected->num, c.expected->den)) << c.name;
  }
}

TEST(DimExponentsArithmetic, OneFailingExponentFailsTheWhole) {
  const DimExponents left = from_integers({1, 2, 3, 0, 0, 0, kMax});
  const DimExponents right = from_integers({1, 1, 1, 0, 0, 0, 1});
  EXPECT_FALSE(dim_exponents_product(left, right));
  EXPECT_EQ(dim_exponents_quotient(left, right), from_integers({0, 1, 2, 0, 0, 0, kMax - 1}));
}

TEST(DimExponentsPower, RationalPowers) {
  const DimExponents energy = from_integers({1, 2, -2, 0, 0, 0, 0});
  EXPECT_FALSE(dim_exponents_power(energy, 1, 0));
  EXPECT_EQ(dim_exponents_power(energy, 0, 1), DimExponents::dimensionless());
  EXPECT_EQ(dim_exponents_power(energy, 0, -3), DimExponents::dimensionless());
  EXPECT_EQ(dim_exponents_power(energy, 1, 1), energy);
  EXPECT_EQ(dim_exponents_power(energy, -1, 1), from_integers({-1, -2, 2, 0, 0, 0, 0}));

  const auto root = dim_exponents_power(energy, 1, 2);
  ASSERT_TRUE(root);
  EXPECT_EQ(display_dim_exponents(*root), "M^(1/2)\u00B7L\u00B7T^-1");

  const DimExponents mass = single(kM, 1);
  EXPECT_EQ(dim_exponents_power(mass, -1, 2), single(kM, -1, 2));
  EXPECT_EQ(dim_exponents_power(mass, 1, -2), single(kM, -1, 2));
  EXPECT_EQ(display_dim_exponents(dim_exponents_power(mass, -1, 2).value()), "M^(-1/2)");

  // Cross-cancellation and final reduction keep large operands exact.
  EXPECT_EQ(dim_exponents_power(single(kT, kMax, 2), 2, kMax), single(kT, 1, 1));
  EXPECT_EQ(dim_exponents_power(single(kT, 3, kMax), kMax, 6), single(kT, 1, 2));
  EXPECT_EQ(dim_exponents_power(single(kT, 1, 1), kMin, 1), std::nullopt);
  EXPECT_EQ(dim_exponents_power(single(kT, 1, 1), kMin, 2), single(kT, -(1 << 30), 1));
  EXPECT_EQ(dim_exponents_power(single(kT, 2, 1), kMax, 1), std::nullopt);
  EXPECT_EQ(dim_exponents_power(single(kT, 1, 2), 1, kMax), std::nullopt);
}

TEST(DimExponentsDisplay, TextForms) {
  struct Case {
    DimExponents dim;
    const char* text;
  };
  const Case cases[] = {
      {DimExponents::dimensionless(), "1"},
      {from_integers({1, 2, -2, 0, 0, 0, 0}), "M\u00B7L^2\u00B7T^-2"},
      {from_integers({1, 1, -2, 0, 0, 0, 0}), "M\u00B7L\u00B7T^-2"},
      {single(kT, -1), "T^-1"},
      {single(kL, 1, 2), "L^(1/2)"},
      {from_integers({0, 0, 0, 1, 1, 1, 1}), "I\u00B7\u0398\u00B7N\u00B7J"},
      {single(4, -kMax, kMax - 1), "\u0398^(-2147483647/2147483646)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_dim_exponents(c.dim), c.text);
  }
  std::string sink = "x=";
  display_dim_exponents(single(kL, 2), sink);
  EXPECT_EQ(sink, "x=L^2");
}

TEST(DynQuantity, AddRequiresEqualDimensions) {
  const DynQuantity one_m{1.0, single(kL, 1)};
  const DynQuantity two_m{2.0, single(kL, 1)};
  const auto sum = dyn_quantity_add(one_m, two_m);
  ASSERT_TRUE(sum);
  EXPECT_EQ(*sum, (DynQuantity{3.0, single(kL, 1)}));

  const auto error = dyn_quantity_add(one_m, DynQuantity{1.0, single(kT, 1)});
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().severity, Severity::Error);
  EXPECT_EQ(error.error().code.text(), "ZT0401");
  EXPECT_EQ(error.error().message, "cannot add [T] to [L]: dimensions differ");
  EXPECT_EQ(error.error().details, nullptr);

  const auto dimensionless =
      dyn_quantity_add(DynQuantity{1.0, {}}, DynQuantity{1.0, single(kL, 1, 2)});
  ASSERT_FALSE(dimensionless);
  EXPECT_EQ(dimensionless.error().message, "cannot add [L^(1/2)] to [1]: dimensions differ");
}

TEST(DynQuantity, MulAndDivCombineDimensions) {
  const DynQuantity force{6.0, from_integers({1, 1, -2, 0, 0, 0, 0})};
  const DynQuantity length{2.0, single(kL, 1)};

  const auto energy = dyn_quantity_mul(force, length);
  ASSERT_TRUE(energy);
  EXPECT_EQ(*energy, (DynQuantity{12.0, from_integers({1, 2, -2, 0, 0, 0, 0})}));

  const auto per_length = dyn_quantity_div(force, length);
  ASSERT_TRUE(per_length);
  EXPECT_EQ(*per_length, (DynQuantity{3.0, from_integers({1, 0, -2, 0, 0, 0, 0})}));

  const auto infinite = dyn_quantity_div(force, DynQuantity{0.0, single(kL, 1)});
  ASSERT_TRUE(infinite);
  EXPECT_TRUE(std::isinf(infinite->value));
  const auto nan = dyn_quantity_div(DynQuantity{0.0, {}}, DynQuantity{0.0, {}});
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(nan->value));
}

TEST(DynQuantity, ExponentOverflowIsZT0401) {
  const DynQuantity big{1.0, single(kL, kMax)};
  const auto product = dyn_quantity_mul(big, DynQuantity{1.0, single(kL, 1)});
  ASSERT_FALSE(product);
  EXPECT_EQ(product.error().code.text(), "ZT0401");
  EXPECT_EQ(product.error().message, "dimension product exceeds exponent bounds");

  const auto quotient = dyn_quantity_div(big, DynQuantity{1.0, single(kL, -1)});
  ASSERT_FALSE(quotient);
  EXPECT_EQ(quotient.error().code.text(), "ZT0401");
  EXPECT_EQ(quotient.error().message, "dimension quotient exceeds exponent bounds");
}

}  // namespace
}  // namespace zentar::core
