#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "test_value_literal_support.hpp"

namespace zentar::core {
namespace {

using namespace zentar::core::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Yields a fixed list while counting how often it is asked, and states the
// bounds it is given (the list length by default).
template <class T>
struct ListSource {
  std::vector<T> items;
  std::optional<SourceBounds> stated;
  std::size_t taken = 0;

  SourceBounds bounds() const { return stated.value_or(SourceBounds::exactly(items.size())); }
  std::optional<T> next() {
    const std::size_t at = taken++;
    if (at >= items.size()) return std::nullopt;
    return items[at];
  }
};
using PairSource = ListSource<ComponentPair>;
using IntSource = ListSource<std::int64_t>;

TEST(ValueLiteralConstruct, CanonicalComponents) {
  struct Case {
    const char* name;
    ValueType type;
    std::vector<ComponentPair> pairs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"negative zero imaginary in Real", real_type(), {{1.5, -0.0}}, "Components[(1.5,0)]"},
      {"negative zeros are zero",
       complex_type({3}),
       {{-0.0, -0.0}, {0.0, -0.0}, {-0.0, 0.0}},
       "Zero"},
      {"negative zero real part stored as +0",
       complex_type({2}),
       {{-0.0, 1.0}, {2.0, -0.0}},
       "Components[(0,1),(2,0)]"},
      {"NaN", complex_type(), {{kNaN, 0.0}}, "error NonFinite"},
      {"infinity", complex_type(), {{kInf, 0.0}}, "error NonFinite"},
      {"NaN imaginary in Real", real_type(), {{0.0, kNaN}}, "error NonFinite"},
      {"imaginary in Real", real_type(), {{1.0, 2.0}}, "error ImaginaryInReal"},
      {"imaginary in Complex", complex_type(), {{1.0, 2.0}}, "Components[(1,2)]"},
      {"leading and trailing zeros padded",
       real_type({4}),
       {{0, 0}, {0, 0}, {3, 0}, {0, 0}},
       "Components[(0,0),(0,0),(3,0),(0,0)]"},
      {"first offending component decides",
       real_type({3}),
       {{0, 0}, {1, 1}, {kNaN, 0}},
       "error ImaginaryInReal"},
      {"short list", real_type({3}), {{1, 0}, {2, 0}}, "error ComponentCount"},
      {"wrong length beats NaN", real_type({2}), {{kNaN, 0}}, "error ComponentCount"},
      {"long list", real_type({1}), {{1, 0}, {2, 0}}, "error ComponentCount"},
      {"zero extent, no components", real_type({0}), {}, "Zero"},
      {"zero extent, one component", real_type({2, 0}), {{1, 0}}, "error ComponentCount"},
      {"Integer type", integer_type(), {{1, 0}}, "error ScalarDomain"},
      {"Boolean type", plain_boolean_type(), {{1, 0}}, "error ScalarDomain"},
      {"Enum type", enum_type(3), {{1, 0}}, "error ScalarDomain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(value_literal_from_components(c.type, c.pairs)), c.expected) << c.name;
  }

  const ValueLiteral stored =
      value_literal_from_components(real_type(), std::vector<ComponentPair>{{-2.0, -0.0}}).value();
  EXPECT_FALSE(std::signbit(std::get<payload::Components>(stored.payload).pairs[0].second));
}

TEST(ValueLiteralConstruct, RealsAndMeaningsAreNotRestricted) {
  // Any dimension, frame and finite-basis meaning is accepted for Real values.
  const FiniteBasis basis{space_id(1), 2, true, std::nullopt};
  const ValueType coordinates = coordinates_value_type(basis, ScalarDomain::Real, volts()).value();
  EXPECT_EQ(show(value_literal_from_components(coordinates, std::vector<double>{0.0, -4.0})),
            "Components[(0,0),(-4,0)]");
  const ValueType spatial = shaped(ScalarDomain::Complex, {3}, metres(), true);
  EXPECT_EQ(show(value_literal_from_components(spatial, std::vector<double>{-0.0, 0.0, 0.0})),
            "Zero");
}

TEST(ValueLiteralConstruct, SourceProtocol) {
  // The bounds are checked before any component is taken.
  PairSource too_long{{{1, 0}, {kNaN, 0}}, SourceBounds{2, std::nullopt}};
  EXPECT_EQ(value_literal_from_components(real_type(), too_long).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(too_long.taken, 0u);
  PairSource too_short{{{1, 0}}, SourceBounds{0, 1}};
  EXPECT_EQ(value_literal_from_components(real_type({2}), too_short).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(too_short.taken, 0u);

  // Without a known length, the components decide.
  PairSource unknown{{{1, 0}, {kNaN, 0}}, SourceBounds::unknown()};
  EXPECT_EQ(value_literal_from_components(real_type({5}), unknown).error(),
            ValueLiteralError::NonFinite);
  PairSource runs_out{{{1, 0}}, SourceBounds::unknown()};
  EXPECT_EQ(value_literal_from_components(real_type({2}), runs_out).error(),
            ValueLiteralError::ComponentCount);

  // One component too many is found by a single extra take.
  PairSource extra{{{1, 0}, {2, 0}, {3, 0}, {4, 0}}, SourceBounds::unknown()};
  EXPECT_EQ(value_literal_from_components(real_type({2}), extra).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(extra.taken, 3u);
  PairSource exact{{{0, 0}, {2, 0}}, SourceBounds::unknown()};
  EXPECT_EQ(show(value_literal_from_components(real_type({2}), exact)), "Components[(0,0),(2,0)]");
  EXPECT_EQ(exact.taken, 3u);

  // A temporary rule source lives through the call.
  struct Ramp {
    std::uint64_t next_position = 0;
    SourceBounds bounds() const { return SourceBounds::exactly(3); }
    std::optional<ComponentPair> next() {
      if (next_position == 3) return std::nullopt;
      return ComponentPair{static_cast<double>(next_position++), 0.0};
    }
  };
  EXPECT_EQ(show(value_literal_from_components(complex_type({3}), Ramp{})),
            "Components[(0,0),(1,0),(2,0)]");
}

TEST(ValueLiteralConstruct, SinglePair) {
  EXPECT_EQ(show(value_literal_from_complex(complex_type({3}), {1.0, 0.0})),
            "error ComponentCount");
  EXPECT_EQ(show(value_literal_from_complex(complex_type({3}), {kNaN, 0.0})),
            "error ComponentCount");
  EXPECT_EQ(show(value_literal_from_complex(integer_type(), {1.0, 0.0})), "error ScalarDomain");
  EXPECT_EQ(show(value_literal_from_complex(complex_type(), {-0.0, -0.0})), "Zero");
  EXPECT_EQ(show(value_literal_from_complex(complex_type({1}), {0.5, -2.0})),
            "Components[(0.5,-2)]");
  EXPECT_EQ(show(value_literal_from_complex(real_type(), {0.5, -2.0})), "error ImaginaryInReal");
}

TEST(ValueLiteralConstruct, Integers) {
  ValueType spatial = integer_type({2});
  spatial.frame = ValueFrame::SpatialCartesian;
  struct Case {
    const char* name;
    ValueType type;
    std::vector<std::int64_t> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"counts -1", counts_type(2), {0, -1}, "error NominalRange"},
      {"counts", counts_type(2), {0, 3}, "Integers[0,3]"},
      {"index 4 of 4", index_type(4), {4}, "error NominalRange"},
      {"index -1 of 4", index_type(4), {-1}, "error NominalRange"},
      {"index 3 of 4", index_type(4), {3}, "Integers[3]"},
      {"known wrong length beats the range", counts_type(2), {-1}, "error ComponentCount"},
      {"coordinates take any value", integer_coordinates_type(3), {0, -9, 0}, "Integers[0,-9,0]"},
      {"all zero", integer_type({2, 2}), {0, 0, 0, 0}, "Zero"},
      {"leading zeros", integer_type({3}), {0, 0, 5}, "Integers[0,0,5]"},
      {"dimensioned", shaped(ScalarDomain::Integer, {}, metres()), {1}, "error ScalarDomain"},
      {"spatial frame", spatial, {1, 2}, "error ScalarDomain"},
      {"Real type", real_type(), {1}, "error ScalarDomain"},
      {"Boolean type", plain_boolean_type(), {1}, "error ScalarDomain"},
      {"Enum type", enum_type(3), {1}, "error ScalarDomain"},
      {"one too many", integer_type({2}), {1, 2, 3}, "error ComponentCount"},
      {"zero extent", integer_type({0}), {}, "Zero"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(value_literal_from_integers(c.type, c.values)), c.expected) << c.name;
  }

  IntSource extra{{1, 2, 3}, SourceBounds::unknown()};
  EXPECT_EQ(value_literal_from_integers(integer_type({2}), extra).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(extra.taken, 3u);
  IntSource bounded{{1, 2}, SourceBounds{3, std::nullopt}};
  EXPECT_EQ(value_literal_from_integers(integer_type({2}), bounded).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(bounded.taken, 0u);
}

}  // namespace
}  // namespace zentar::core
