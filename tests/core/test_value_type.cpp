#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_type.hpp"

namespace zentar::core {
namespace {

constexpr std::uint32_t kU32Max = 0xFFFFFFFFu;

DimExponents dim(std::array<std::int32_t, kBaseDimensionCount> e) {
  return dim_exponents_from_integers(e).value();
}

const DimExponents kNone = DimExponents::dimensionless();
const DimExponents kLength = dim({0, 1, 0, 0, 0, 0, 0});
const DimExponents kTime = dim({0, 0, 1, 0, 0, 0, 0});

FiniteSpaceId space(std::uint64_t n) {
  return FiniteSpaceId{Ulid{0, n}};
}

FiniteBasis basis(std::uint64_t id, std::uint32_t extent, bool dual = false) {
  return FiniteBasis{space(id), extent, dual, std::nullopt};
}

FiniteBasis product_basis(std::uint32_t left, std::uint32_t right) {
  return FiniteBasis{space(1), left, false, FiniteFactor{space(2), right}};
}

ValueType must(ValueTypeResult<ValueType> result) {
  EXPECT_TRUE(result.has_value()) << value_type_error_text(result.error());
  return std::move(result).value();
}

ValueType index_type(std::uint32_t extent) {
  ValueType type = plain_integer_type();
  type.meaning = meaning::Index{IndexSetId{Ulid{0, 9}}, extent};
  return type;
}

TEST(ValueTypeError, MessagesAreExact) {
  EXPECT_EQ(value_type_error_text(ValueTypeError::BooleanType),
            "Boolean values require dimensionless invariant scalar types");
  EXPECT_EQ(value_type_error_text(ValueTypeError::EnumType),
            "enum values require a closed nominal dimensionless invariant scalar type");
  EXPECT_EQ(value_type_error_text(ValueTypeError::FiniteSpaceType),
            "finite coordinates and maps require admitted scalar domains and explicit basis axes");
  EXPECT_EQ(value_type_error_text(ValueTypeError::FiniteSpaceShape),
            "finite basis coordinates are not channel arrays");
  EXPECT_EQ(value_type_error_text(ValueTypeError::ArrayExtent), "array extent must be positive");
  EXPECT_EQ(value_type_error_text(ValueTypeError::ComponentCountOverflow),
            "mathematical component count is not representable");
  EXPECT_EQ(value_type_error_text(ValueTypeError::DimensionOverflow),
            "derived physical dimension is not representable");
  EXPECT_EQ(value_type_error_text(ValueTypeError::ScalarFrame),
            "a scalar must have an invariant component frame");
}

TEST(NewValueType, RefusalsInCheckOrder) {
  struct Case {
    const char* name;
    ScalarDomain domain;
    DimExponents dimension;
    std::vector<std::uint32_t> extents;
    bool spatial;
    ValueTypeError expected;
  };
  const Case cases[] = {
      {"enum", ScalarDomain::Enum, kNone, {}, false, ValueTypeError::EnumType},
      {"enum before overflow",
       ScalarDomain::Enum,
       kNone,
       {kU32Max, kU32Max, 2},
       true,
       ValueTypeError::EnumType},
      {"boolean spatial scalar",
       ScalarDomain::Boolean,
       kNone,
       {},
       true,
       ValueTypeError::BooleanType},
      {"boolean with extents",
       ScalarDomain::Boolean,
       kNone,
       {2},
       false,
       ValueTypeError::BooleanType},
      {"boolean with dimension",
       ScalarDomain::Boolean,
       kLength,
       {},
       false,
       ValueTypeError::BooleanType},
      {"real spatial scalar", ScalarDomain::Real, kNone, {}, true, ValueTypeError::ScalarFrame},
      {"count overflow",
       ScalarDomain::Real,
       kNone,
       {kU32Max, kU32Max, 2},
       false,
       ValueTypeError::ComponentCountOverflow},
  };
  for (const Case& c : cases) {
    const auto result = new_value_type(c.domain, c.dimension, c.extents, c.spatial);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

TEST(NewValueType, FrameAndArrayRank) {
  const ValueType spatial = must(new_value_type(ScalarDomain::Real, kLength, {3}, true));
  EXPECT_EQ(spatial.frame, ValueFrame::SpatialCartesian);
  EXPECT_EQ(spatial.array_rank, 0u);
  EXPECT_EQ(spatial.extents(), std::vector<std::uint32_t>{3});
  EXPECT_EQ(spatial.dimension, kLength);

  const ValueType array = must(new_value_type(ScalarDomain::Real, kLength, {3}, false));
  EXPECT_EQ(array.frame, ValueFrame::Invariant);
  EXPECT_EQ(array.array_rank, 1u);
  EXPECT_TRUE(std::holds_alternative<meaning::Ordinary>(array.meaning));

  const ValueType integer = must(new_value_type(ScalarDomain::Integer, kLength, {}, false));
  EXPECT_EQ(integer.dimension, kLength);
  EXPECT_TRUE(integer.is_scalar());

  EXPECT_EQ(must(new_value_type(ScalarDomain::Boolean, kNone, {}, false)), plain_boolean_type());
  EXPECT_EQ(must(new_value_type(ScalarDomain::Real, kTime, {}, false)), plain_real_type(kTime));
}

TEST(ValueTypeComponentCount, ProductOfExtents) {
  EXPECT_EQ(value_type_component_count(plain_real_type(kNone)), 1u);
  EXPECT_EQ(value_type_component_count(must(new_value_type(ScalarDomain::Real, kNone, {0}, false))),
            0u);
  EXPECT_EQ(value_type_component_count(
                must(new_value_type(ScalarDomain::Complex, kNone, {kU32Max, kU32Max, 1}, false))),
            std::uint64_t{kU32Max} * kU32Max);
  // A hand-built type outside the constructors' guarantee saturates.
  ValueType broken = plain_real_type(kNone);
  broken.shape.extents = {kU32Max, kU32Max, 2};
  EXPECT_EQ(value_type_component_count(broken), UINT64_MAX);
}

TEST(ValueTypeWithDimension, NominalDomainsStayDimensionless) {
  auto boolean = value_type_with_dimension(plain_boolean_type(), kLength);
  ASSERT_FALSE(boolean);
  EXPECT_EQ(boolean.error(), ValueTypeError::BooleanType);
  EXPECT_EQ(must(value_type_with_dimension(plain_boolean_type(), kNone)), plain_boolean_type());

  ValueType tag;
  tag.scalar_domain = ScalarDomain::Enum;
  tag.meaning = meaning::Enum{EnumId{Ulid{0, 3}}, 4};
  auto enum_result = value_type_with_dimension(tag, kTime);
  ASSERT_FALSE(enum_result);
  EXPECT_EQ(enum_result.error(), ValueTypeError::EnumType);

  const ValueType vector = must(new_value_type(ScalarDomain::Complex, kLength, {3}, true));
  ValueType expected = vector;
  expected.dimension = kTime;
  EXPECT_EQ(must(value_type_with_dimension(vector, kTime)), expected);
}

TEST(CoordinatesValueType, DomainAndBasisRules) {
  struct Case {
    const char* name;
    FiniteBasis basis;
    ScalarDomain domain;
    DimExponents dimension;
    std::optional<std::uint32_t> extent;  // absent: refused
    ValueTypeError error = ValueTypeError::FiniteSpaceType;
  };
  const Case cases[] = {
      {"integer plain", basis(1, 4), ScalarDomain::Integer, kNone, 4},
      {"integer dual", basis(1, 4, true), ScalarDomain::Integer, kNone, std::nullopt},
      {"integer product", product_basis(2, 3), ScalarDomain::Integer, kNone, std::nullopt},
      {"integer with dimension", basis(1, 4), ScalarDomain::Integer, kLength, std::nullopt},
      {"real product", product_basis(2, 3), ScalarDomain::Real, kLength, 6},
      {"complex dual", basis(1, 5, true), ScalarDomain::Complex, kTime, 5},
      {"boolean", basis(1, 4), ScalarDomain::Boolean, kNone, std::nullopt},
      {"enum", basis(1, 4), ScalarDomain::Enum, kNone, std::nullopt},
      {"boolean before extent", basis(1, 0), ScalarDomain::Boolean, kNone, std::nullopt},
      {"zero extent", basis(1, 0), ScalarDomain::Real, kNone, std::nullopt,
       ValueTypeError::ArrayExtent},
      {"zero second factor", product_basis(2, 0), ScalarDomain::Real, kNone, std::nullopt,
       ValueTypeError::ArrayExtent},
      {"product beyond 32 bits", product_basis(1u << 16, 1u << 16), ScalarDomain::Real, kNone,
       std::nullopt, ValueTypeError::ComponentCountOverflow},
  };
  for (const Case& c : cases) {
    const auto result = coordinates_value_type(c.basis, c.domain, c.dimension);
    if (!c.extent) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->scalar_domain, c.domain) << c.name;
    EXPECT_EQ(result->dimension, c.dimension) << c.name;
    EXPECT_EQ(result->extents(), std::vector<std::uint32_t>{*c.extent}) << c.name;
    EXPECT_EQ(result->frame, ValueFrame::Invariant) << c.name;
    EXPECT_EQ(result->array_rank, 0u) << c.name;
    EXPECT_EQ(result->meaning, ValueMeaning{meaning::Coordinates{c.basis}}) << c.name;
  }
}

TEST(CountsValueType, IntegerCountsOverOneSpace) {
  auto zero = counts_value_type(space(1), 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), ValueTypeError::ArrayExtent);

  const ValueType counts = must(counts_value_type(space(1), 5));
  ValueType expected = plain_integer_type();
  expected.shape.extents = {5};
  expected.meaning = meaning::Counts{basis(1, 5)};
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(counts.array_rank, 0u);
}

TEST(LinearMapValueType, TargetRowsSourceColumns) {
  const FiniteBasis source = basis(1, 2);
  const FiniteBasis target = basis(2, 3, true);
  const ValueType map = must(linear_map_value_type(source, target, ScalarDomain::Real, kTime));
  EXPECT_EQ(map.extents(), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(map.array_rank, 0u);
  EXPECT_EQ(map.frame, ValueFrame::Invariant);
  EXPECT_EQ(map.dimension, kTime);
  EXPECT_EQ(map.meaning, ValueMeaning{(meaning::LinearMap{source, target})});

  const ValueType product =
      must(linear_map_value_type(product_basis(2, 3), source, ScalarDomain::Complex, kNone));
  EXPECT_EQ(product.extents(), (std::vector<std::uint32_t>{2, 6}));

  struct Refusal {
    FiniteBasis source, target;
    ScalarDomain domain;
    ValueTypeError error;
  };
  const Refusal refusals[] = {
      {source, target, ScalarDomain::Integer, ValueTypeError::FiniteSpaceType},
      {source, target, ScalarDomain::Boolean, ValueTypeError::FiniteSpaceType},
      {basis(1, 0), target, ScalarDomain::Integer, ValueTypeError::FiniteSpaceType},
      {basis(1, 0), target, ScalarDomain::Real, ValueTypeError::ArrayExtent},
      {source, basis(2, 0), ScalarDomain::Real, ValueTypeError::ArrayExtent},
  };
  for (const Refusal& r : refusals) {
    const auto result = linear_map_value_type(r.source, r.target, r.domain, kNone);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), r.error);
  }

  const ValueType largest =
      must(linear_map_value_type(basis(1, kU32Max), basis(2, kU32Max), ScalarDomain::Real, kNone));
  EXPECT_EQ(value_type_component_count(largest), std::uint64_t{kU32Max} * kU32Max);
}

TEST(ArrayValueType, Refusals) {
  struct Case {
    const char* name;
    ValueType element;
    std::uint32_t extent;
    ValueTypeError expected;
  };
  ValueType tag;
  tag.scalar_domain = ScalarDomain::Enum;
  tag.meaning = meaning::Enum{EnumId{Ulid{0, 3}}, 4};
  const Case cases[] = {
      {"boolean", plain_boolean_type(), 2, ValueTypeError::BooleanType},
      {"enum", tag, 2, ValueTypeError::EnumType},
      {"counts", must(counts_value_type(space(1), 3)), 2, ValueTypeError::FiniteSpaceShape},
      {"coordinates", must(coordinates_value_type(basis(1, 3), ScalarDomain::Real, kNone)), 2,
       ValueTypeError::FiniteSpaceShape},
      {"linear map",
       must(linear_map_value_type(basis(1, 2), basis(1, 2), ScalarDomain::Real, kNone)), 2,
       ValueTypeError::FiniteSpaceShape},
      {"index", index_type(4), 2, ValueTypeError::FiniteSpaceShape},
      {"index before zero extent", index_type(4), 0, ValueTypeError::FiniteSpaceShape},
      {"zero extent", plain_real_type(kNone), 0, ValueTypeError::ArrayExtent},
      {"zero element extent", must(new_value_type(ScalarDomain::Real, kNone, {0}, false)), 3,
       ValueTypeError::ArrayExtent},
      {"zero extent before overflow",
       must(new_value_type(ScalarDomain::Real, kNone, {kU32Max, kU32Max}, false)), 0,
       ValueTypeError::ArrayExtent},
      {"overflow", must(new_value_type(ScalarDomain::Real, kNone, {kU32Max, kU32Max}, false)), 2,
       ValueTypeError::ComponentCountOverflow},
  };
  for (const Case& c : cases) {
    const auto result = array_value_type(c.element, c.extent);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

TEST(ArrayValueType, AddsOuterAxisAndKeepsFrame) {
  const ValueType vector = must(new_value_type(ScalarDomain::Real, kLength, {3}, true));
  const ValueType array = must(array_value_type(vector, 4));
  EXPECT_EQ(array.extents(), (std::vector<std::uint32_t>{4, 3}));
  EXPECT_EQ(array.array_rank, 1u);
  EXPECT_EQ(array.frame, ValueFrame::SpatialCartesian);
  EXPECT_EQ(array.dimension, kLength);

  const ValueType nested = must(array_value_type(array, 2));
  EXPECT_EQ(nested.extents(), (std::vector<std::uint32_t>{2, 4, 3}));
  EXPECT_EQ(nested.array_rank, 2u);
  EXPECT_EQ(value_type_component_count(nested), 24u);

  const ValueType ints = must(array_value_type(plain_integer_type(), 7));
  EXPECT_EQ(ints, must(new_value_type(ScalarDomain::Integer, kNone, {7}, false)));
}

TEST(CommonValueType, DomainTable) {
  using D = ScalarDomain;
  struct Case {
    D left, right;
    std::optional<D> expected;
  };
  const Case cases[] = {
      {D::Boolean, D::Boolean, D::Boolean}, {D::Enum, D::Enum, D::Enum},
      {D::Integer, D::Integer, D::Integer}, {D::Real, D::Real, D::Real},
      {D::Real, D::Complex, D::Complex},    {D::Complex, D::Real, D::Complex},
      {D::Complex, D::Complex, D::Complex}, {D::Integer, D::Real, std::nullopt},
      {D::Real, D::Integer, std::nullopt},  {D::Boolean, D::Integer, std::nullopt},
      {D::Enum, D::Boolean, std::nullopt},  {D::Complex, D::Enum, std::nullopt},
  };
  for (const Case& c : cases) {
    ValueType left = plain_real_type(kNone);
    left.scalar_domain = c.left;
    ValueType right = plain_real_type(kNone);
    right.scalar_domain = c.right;
    const auto result = common_value_type(left, right);
    if (!c.expected) {
      EXPECT_FALSE(result) << int(c.left) << " " << int(c.right);
      continue;
    }
    ASSERT_TRUE(result) << int(c.left) << " " << int(c.right);
    EXPECT_EQ(result->scalar_domain, *c.expected);
  }
}

TEST(CommonValueType, MeaningMustMatchButDimensionAndShapeComeFromLeft) {
  const auto length_time = common_value_type(plain_real_type(kLength), plain_real_type(kTime));
  ASSERT_TRUE(length_time);
  EXPECT_EQ(*length_time, plain_real_type(kLength));

  const ValueType vector = must(new_value_type(ScalarDomain::Real, kLength, {3}, true));
  const auto shaped = common_value_type(vector, plain_real_type(kNone));
  ASSERT_TRUE(shaped);
  EXPECT_EQ(*shaped, vector);

  const ValueType coords = must(coordinates_value_type(basis(1, 3), ScalarDomain::Real, kNone));
  const ValueType dual_coords =
      must(coordinates_value_type(basis(1, 3, true), ScalarDomain::Complex, kNone));
  const ValueType complex_coords =
      must(coordinates_value_type(basis(1, 3), ScalarDomain::Complex, kTime));
  EXPECT_FALSE(common_value_type(coords, dual_coords));
  EXPECT_FALSE(common_value_type(coords, plain_real_type(kNone)));
  EXPECT_EQ(common_value_type(coords, complex_coords)->scalar_domain, ScalarDomain::Complex);
  EXPECT_FALSE(common_value_type(index_type(4), index_type(5)));
  EXPECT_TRUE(common_value_type(index_type(4), index_type(4)));
}

class SpectralModeTypes : public ::testing::Test {
 protected:
  const DimExponents kNewtonPerMetre = dim({1, 0, -2, 0, 0, 0, 0});
  const DimExponents kKilogram = dim({1, 0, 0, 0, 0, 0, 0});
  const FiniteBasis b = basis(1, 4);

  ValueType map(const FiniteBasis& source, const FiniteBasis& target, ScalarDomain domain,
                const DimExponents& d) {
    return must(linear_map_value_type(source, target, domain, d));
  }
};

TEST_F(SpectralModeTypes, StiffnessOverMass) {
  const ValueType k = map(b, b, ScalarDomain::Real, kNewtonPerMetre);
  const ValueType m = map(b, b, ScalarDomain::Real, kKilogram);
  const auto types = spectral_mode_types(k, m);
  ASSERT_TRUE(types);
  EXPECT_EQ(types->first, plain_real_type(dim({0, 0, -2, 0, 0, 0, 0})));
  EXPECT_EQ(display_dim_exponents(types->first.dimension), "T^-2");
  const ValueType expected_mode = must(
      coordinates_value_type(b, ScalarDomain::Real, dim_exponents_power(kKilogram, -1, 2).value()));
  EXPECT_EQ(types->second, expected_mode);
  EXPECT_EQ(display_dim_exponents(types->second.dimension), "M^(-1/2)");

  const auto complex = spectral_mode_types(k, map(b, b, ScalarDomain::Complex, kKilogram));
  ASSERT_TRUE(complex);
  EXPECT_EQ(complex->first.scalar_domain, ScalarDomain::Real);
  EXPECT_EQ(complex->second.scalar_domain, ScalarDomain::Complex);
}

TEST_F(SpectralModeTypes, Refusals) {
  const FiniteBasis other = basis(2, 4);
  const ValueType k = map(b, b, ScalarDomain::Real, kNewtonPerMetre);
  const ValueType m = map(b, b, ScalarDomain::Real, kKilogram);
  const DimExponents huge = dim({2147483647, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    ValueType op, metric;
    ValueTypeError expected;
  };
  const Case cases[] = {
      {"operator not a map", plain_real_type(kNone), m, ValueTypeError::FiniteSpaceType},
      {"operator not square", map(b, other, ScalarDomain::Real, kNone), m,
       ValueTypeError::FiniteSpaceType},
      {"metric not a map", k, must(coordinates_value_type(b, ScalarDomain::Real, kNone)),
       ValueTypeError::FiniteSpaceType},
      {"metric on another basis", k, map(other, other, ScalarDomain::Real, kKilogram),
       ValueTypeError::FiniteSpaceType},
      {"metric not square", k, map(b, other, ScalarDomain::Real, kKilogram),
       ValueTypeError::FiniteSpaceType},
      {"eigenvalue dimension overflows", map(b, b, ScalarDomain::Real, huge),
       map(b, b, ScalarDomain::Real, dim({-1, 0, 0, 0, 0, 0, 0})),
       ValueTypeError::DimensionOverflow},
      // M^(1/(2^31 - 1)) to the power -1/2 needs the denominator 2 (2^31 - 1).
      {"mode dimension overflows", k,
       map(b, b, ScalarDomain::Real, dim_exponents_power(kKilogram, 1, 2147483647).value()),
       ValueTypeError::DimensionOverflow},
  };
  for (const Case& c : cases) {
    const auto result = spectral_mode_types(c.op, c.metric);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

TEST(ValueTypesEqual, ComparesEveryField) {
  const ValueType base = must(new_value_type(ScalarDomain::Real, kLength, {2, 3}, false));
  EXPECT_TRUE(value_types_equal(base, base));

  std::vector<ValueType> variants;
  auto vary = [&](auto change) {
    ValueType t = base;
    change(t);
    variants.push_back(t);
  };
  vary([](ValueType& t) { t.scalar_domain = ScalarDomain::Complex; });
  vary([](ValueType& t) { t.dimension = kTime; });
  vary([](ValueType& t) { t.shape.extents = {2}; });
  vary([](ValueType& t) { t.shape.extents = {3, 2}; });
  vary([](ValueType& t) { t.frame = ValueFrame::SpatialCartesian; });
  vary([](ValueType& t) { t.array_rank = 1; });
  vary([](ValueType& t) { t.meaning = meaning::Index{IndexSetId{}, 0}; });
  for (const ValueType& v : variants) {
    EXPECT_FALSE(value_types_equal(base, v));
    EXPECT_FALSE(base == v);
  }

  const FiniteBasis with_second = product_basis(2, 3);
  FiniteBasis other_second = with_second;
  other_second.second->space = space(7);
  FiniteBasis other_second_extent = with_second;
  other_second_extent.second->extent = 4;
  const auto coords = [](const FiniteBasis& b) {
    return must(coordinates_value_type(b, ScalarDomain::Real, kNone));
  };
  EXPECT_EQ(coords(with_second), coords(with_second));
  EXPECT_NE(coords(with_second), coords(other_second));
  EXPECT_NE(coords(basis(1, 6)), coords(product_basis(6, 1)));
  ValueType widened = coords(with_second);
  std::get<meaning::Coordinates>(widened.meaning).basis = other_second_extent;
  EXPECT_NE(coords(with_second), widened);
  EXPECT_NE(coords(basis(1, 3)), coords(basis(1, 3, true)));
  EXPECT_NE(must(linear_map_value_type(basis(1, 3), basis(2, 3), ScalarDomain::Real, kNone)),
            must(linear_map_value_type(basis(2, 3), basis(1, 3), ScalarDomain::Real, kNone)));
}

}  // namespace
}  // namespace zentar::core
