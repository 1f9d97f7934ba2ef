#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "test_value_literal_support.hpp"

namespace zentar::core {
namespace {

using namespace zentar::core::testing;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  std::string name;
  LiteralResult<ValueLiteral> result;
  std::string expected;
};

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected) << c.name;
}

ValueLiteral integers(ValueType type, std::vector<std::int64_t> values) {
  return value_literal_from_integers(std::move(type), values).value();
}
ValueLiteral reals(ValueType type, std::vector<double> values) {
  return value_literal_from_components(std::move(type), values).value();
}

TEST(ValueLiteral, ErrorTextsAreTheFixedMessages) {
  EXPECT_EQ(value_literal_error_text(ValueLiteralError::ScalarDomain),
            "operation requires the exact admitted scalar domain, dimension and shape");
  EXPECT_EQ(value_literal_error_text(ValueLiteralError::NonzeroShape),
            "a shaped value requires contextual zero or complete components");
  EXPECT_EQ(value_literal_error_text(ValueLiteralError::Allocation),
            "mathematical component storage cannot be allocated");
}

TEST(ValueLiteral, ScalarConstructors) {
  check_table({
      {"real 0.0 on a vector", value_literal_from_real(real_type({3}), 0.0), "Zero"},
      {"real -0.0 on a vector", value_literal_from_real(real_type({3}), -0.0), "Zero"},
      {"real 1.0 on a vector", value_literal_from_real(real_type({3}), 1.0), "error NonzeroShape"},
      {"real NaN on a vector", value_literal_from_real(real_type({3}), kNaN), "error NonFinite"},
      {"real infinity", value_literal_from_real(real_type(), -kInf), "error NonFinite"},
      {"real on Integer", value_literal_from_real(integer_type(), 1.0), "error ScalarDomain"},
      {"real on Complex", value_literal_from_real(complex_type(), 2.5), "Components[(2.5,0)]"},
      {"index 2 of 3", value_literal_from_integer(index_type(3), 2), "Integers[2]"},
      {"index 3 of 3", value_literal_from_integer(index_type(3), 3), "error NominalRange"},
      {"index -1 of 3", value_literal_from_integer(index_type(3), -1), "error NominalRange"},
      {"index 0 of 3", value_literal_from_integer(index_type(3), 0), "Zero"},
      {"counts 0", value_literal_from_integer(counts_type(2), 0), "Zero"},
      {"counts 5", value_literal_from_integer(counts_type(2), 5), "error NonzeroShape"},
      {"integer with a dimension",
       value_literal_from_integer(shaped(ScalarDomain::Integer, {}, metres()), 1),
       "error ScalarDomain"},
      {"integer minimum", value_literal_from_integer(plain_integer_type(), kMin),
       "Integers[-9223372036854775808]"},
      {"enum last tag", value_literal_from_enum(enum_type(3), 2), "Enum(2)"},
      {"enum tag = members", value_literal_from_enum(enum_type(3), 3), "error NominalRange"},
      {"enum 65536 members", value_literal_from_enum(enum_type(65536), 65535), "Enum(65535)"},
      {"enum 65537 members", value_literal_from_enum(enum_type(65537), 0), "error ScalarDomain"},
      {"enum 0 members", value_literal_from_enum(enum_type(0), 0), "error ScalarDomain"},
      {"enum tag on Integer", value_literal_from_enum(integer_type(), 0), "error ScalarDomain"},
      {"quantity", value_literal_from_quantity(DynQuantity{-0.0, metres()}), "Zero"},
  });
  ValueType shaped_enum = enum_type(3);
  shaped_enum.shape.extents = {2};
  EXPECT_EQ(value_literal_from_enum(shaped_enum, 0).error(), ValueLiteralError::ScalarDomain);

  const ValueLiteral q = value_literal_from_quantity(DynQuantity{2.0, metres()}).value();
  EXPECT_EQ(q.value_type.dimension, metres());
  EXPECT_EQ(show(value_literal_from_boolean(true).payload), "Boolean(true)");
}

TEST(ValueLiteral, ArrayOfElements) {
  const ValueLiteral i = value_literal_from_complex(complex_type(), {0.0, 1.0}).value();
  const ValueLiteral vector_zero = value_literal_from_real(real_type({3}), 0.0).value();
  const ValueLiteral vector = reals(real_type({3}), {1, 2, 3});
  const ValueLiteral yes = value_literal_from_boolean(true);
  check_table({
      {"real and complex", array_value_literal(std::vector{real(1.0), i}),
       "Components[(1,0),(0,1)]"},
      {"integer and real", array_value_literal(std::vector{integer(1), real(1.0)}),
       "error ScalarDomain"},
      {"booleans", array_value_literal(std::vector{yes, yes}), "error ComponentCount"},
      {"empty", array_value_literal({}), "error ComponentCount"},
      {"two zeros", array_value_literal(std::vector{real(0.0), real(-0.0)}), "Zero"},
      {"metres and seconds",
       array_value_literal(std::vector{real(1, metres()), real(1, seconds())}),
       "error ScalarDomain"},
      {"vector and scalar", array_value_literal(std::vector{vector, real(1.0)}),
       "error ScalarDomain"},
      {"zero element streams zeros", array_value_literal(std::vector{vector_zero, vector}),
       "Components[(0,0),(0,0),(0,0),(1,0),(2,0),(3,0)]"},
      {"integers", array_value_literal(std::vector{integer(0), integer(7), integer(0)}),
       "Integers[0,7,0]"},
      {"index elements",
       array_value_literal(std::vector{value_literal_from_integer(index_type(3), 1).value()}),
       "error ComponentCount"},
  });

  const ValueLiteral mixed = array_value_literal(std::vector{real(1.0), i}).value();
  EXPECT_TRUE(value_types_equal(mixed.value_type, complex_type({2})));
  const ValueLiteral matrix = array_value_literal(std::vector{vector_zero, vector}).value();
  EXPECT_TRUE(value_types_equal(matrix.value_type, real_type({2, 3})));
  const ValueLiteral zeros = array_value_literal(std::vector{real(0.0), real(0.0)}).value();
  EXPECT_TRUE(value_types_equal(zeros.value_type, real_type({2})));
}

TEST(ValueLiteral, ArrayElementAtIndex) {
  const ValueLiteral matrix = reals(real_type({2, 3}, volts()), {0, 1, 2, 3, 4, 5});
  const LiteralResult<ValueLiteral> row = array_element_literal(matrix, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(show(row), "Components[(3,0),(4,0),(5,0)]");
  EXPECT_TRUE(value_types_equal(row->value_type, real_type({3}, volts())));
  EXPECT_EQ(array_element_literal(matrix, 2).error(), ValueLiteralError::ComponentCount);
  EXPECT_EQ(array_element_literal(real(1.0), 0).error(), ValueLiteralError::ComponentCount);

  // Elements of the outer axis of a rank-2 array are rank-1 arrays; their
  // elements are scalars.
  EXPECT_EQ(show(array_element_literal(row.value(), 2)), "Components[(5,0)]");
  const ValueLiteral first_row = array_element_literal(matrix, 0).value();
  EXPECT_EQ(show(array_element_literal(first_row, 0)), "Zero");

  const ValueLiteral zero = value_literal_from_real(real_type({2, 3}), 0.0).value();
  const LiteralResult<ValueLiteral> zero_row = array_element_literal(zero, 1);
  EXPECT_EQ(show(zero_row), "Zero");
  EXPECT_TRUE(value_types_equal(zero_row->value_type, real_type({3})));

  // Channel arrays of spatial vectors keep the element's frame.
  const ValueType spatial = shaped(ScalarDomain::Real, {3}, {}, true);
  const ValueLiteral field = reals(array_value_type(spatial, 2).value(), {1, 2, 3, 4, 5, 6});
  const ValueLiteral second = array_element_literal(field, 1).value();
  EXPECT_EQ(show(second), "Components[(4,0),(5,0),(6,0)]");
  EXPECT_TRUE(value_types_equal(second.value_type, spatial));

  const ValueLiteral counts = integers(integer_type({2, 2}), {0, 0, 0, 9});
  EXPECT_EQ(show(array_element_literal(counts, 0)), "Zero");
  EXPECT_EQ(show(array_element_literal(counts, 1)), "Integers[0,9]");
}

TEST(ValueLiteral, ComponentAccess) {
  const ValueLiteral zero = value_literal_from_real(complex_type({3}), 0.0).value();
  EXPECT_EQ(literal_floating_component(zero, 2), (ComponentPair{0.0, 0.0}));
  EXPECT_FALSE(literal_floating_component(zero, 3));
  EXPECT_FALSE(literal_floating_component(integer(1), 0));
  EXPECT_FALSE(literal_integer_component(real(1.0), 0));

  const ValueLiteral vector = reals(real_type({3}), {0, 2, 0});
  std::vector<ComponentPair> read;
  const std::optional<FloatingComponents> view = literal_floating_components(vector);
  ASSERT_TRUE(view);
  for (ComponentPair pair : *view) read.push_back(pair);
  EXPECT_EQ(read, (std::vector<ComponentPair>{{0, 0}, {2, 0}, {0, 0}}));
  const std::optional<FloatingComponents> zeros = literal_floating_components(zero);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->size(), 3u);
  EXPECT_TRUE(zeros->stored().empty());

  const std::optional<IntegerComponents> ints =
      literal_integer_components(value_literal_from_integer(integer_type({4}), 0).value());
  ASSERT_TRUE(ints);
  EXPECT_EQ((*ints)[3], 0);

  EXPECT_EQ(literal_integer_scalar(integer(-4)), -4);
  EXPECT_EQ(literal_integer_scalar(integer(0)), 0);
  EXPECT_FALSE(literal_integer_scalar(value_literal_from_integer(index_type(3), 1).value()));
  EXPECT_EQ(literal_real_quantity(real(2.5, metres())), (DynQuantity{2.5, metres()}));
  EXPECT_EQ(literal_real_quantity(real(0.0, seconds())), (DynQuantity{0.0, seconds()}));
  EXPECT_FALSE(literal_real_quantity(value_literal_from_real(complex_type(), 1.0).value()));
  EXPECT_FALSE(literal_real_quantity(vector));
}

TEST(ValueLiteral, ScalarEquality) {
  const ValueLiteral complex_zero = value_literal_from_complex(complex_type(), {0.0, -0.0}).value();
  const ValueLiteral complex_two = value_literal_from_complex(complex_type(), {2.0, 0.0}).value();
  const ValueLiteral index_a = value_literal_from_integer(index_type(3, 1), 1).value();
  const ValueLiteral index_b = value_literal_from_integer(index_type(3, 2), 1).value();
  const ValueLiteral red = value_literal_from_enum(enum_type(3, 1), 0).value();
  const ValueLiteral other_red = value_literal_from_enum(enum_type(3, 2), 0).value();
  struct EqualityCase {
    const char* name;
    ValueLiteral a;
    ValueLiteral b;
    std::optional<bool> expected;
  };
  const std::vector<EqualityCase> cases = {
      {"real zero and complex zero", real(0.0), complex_zero, true},
      {"real 2 and complex 2+0i", real(2.0), complex_two, true},
      {"real 2 and complex zero", real(2.0), complex_zero, false},
      {"vector and scalar", value_literal_from_real(real_type({2}), 0.0).value(), real(0.0),
       std::nullopt},
      {"metres and seconds", real(1.0, metres()), real(1.0, seconds()), std::nullopt},
      {"integer and real", integer(1), real(1.0), std::nullopt},
      {"integers", integer(3), integer(3), true},
      {"indices of different sets", index_a, index_b, std::nullopt},
      {"same enum", red, red, true},
      {"enums of different definitions", red, other_red, std::nullopt},
      {"booleans", value_literal_from_boolean(true), value_literal_from_boolean(false), false},
  };
  for (const EqualityCase& c : cases)
    EXPECT_EQ(scalar_literals_equal(c.a, c.b), c.expected) << c.name;
}

TEST(ValueLiteral, ScalarOrdering) {
  const ValueLiteral z = value_literal_from_complex(complex_type(), {1.0, 1.0}).value();
  EXPECT_FALSE(scalar_literal_compare(z, z));
  EXPECT_EQ(scalar_literal_compare(real(-0.0), real(0.0)), std::strong_ordering::equal);
  EXPECT_EQ(scalar_literal_compare(real(-1.5), real(0.0)), std::strong_ordering::less);
  EXPECT_EQ(scalar_literal_compare(integer(3), integer(-7)), std::strong_ordering::greater);
  EXPECT_FALSE(scalar_literal_compare(integer(1), real(1.0)));
  const ValueLiteral index = value_literal_from_integer(index_type(3), 1).value();
  EXPECT_FALSE(scalar_literal_compare(index, index));
  const ValueLiteral yes = value_literal_from_boolean(true);
  EXPECT_FALSE(scalar_literal_compare(yes, yes));
}

TEST(ValueLiteral, StructuralEquality) {
  EXPECT_EQ(real(-0.0), real(0.0));
  EXPECT_EQ(reals(real_type({2}), {1, -0.0}), reals(real_type({2}), {1, 0}));
  EXPECT_FALSE(real(1.0) == real(1.0, metres()));
  EXPECT_FALSE(real(1.0) == value_literal_from_real(complex_type(), 1.0).value());
  EXPECT_FALSE(integer(2) == integer(3));
}

TEST(ValueLiteral, IntegerArithmetic) {
  const ValueLiteral counts = integers(counts_type(2), {1, 2});
  check_table({
      {"max + 1", integer_literal_add(integer(kMax), integer(1)), "error IntegerOverflow"},
      {"-5 + 5", integer_literal_add(integer(-5), integer(5)), "Zero"},
      {"zero + zero", integer_literal_add(integer(0), integer(0)), "Zero"},
      {"-(min)", integer_literal_neg(integer(kMin)), "error IntegerOverflow"},
      {"-(3)", integer_literal_neg(integer(3)), "Integers[-3]"},
      {"min - 1", integer_literal_sub(integer(kMin), integer(1)), "error IntegerOverflow"},
      {"vector product",
       integer_literal_mul(integers(integer_type({3}), {2, 0, -4}),
                           integers(integer_type({3}), {5, 9, 3})),
       "Integers[10,0,-12]"},
      {"overflow in the second component",
       integer_literal_mul(integers(integer_type({2}), {1, kMax}),
                           integers(integer_type({2}), {1, 2})),
       "error IntegerOverflow"},
      {"shapes differ", integer_literal_add(integers(integer_type({2}), {1, 1}), integer(1)),
       "error ScalarDomain"},
      {"integer and real", integer_literal_add(integer(1), real(1.0)), "error ScalarDomain"},
      {"index + integer",
       integer_literal_add(value_literal_from_integer(index_type(3), 1).value(), integer(1)),
       "error ScalarDomain"},
      {"counts + coordinates",
       integer_literal_add(counts, integers(integer_coordinates_type(2), {-1, 3})),
       "Integers[0,5]"},
      {"counts driven negative",
       integer_literal_add(counts, integers(integer_coordinates_type(2), {-2, 0})),
       "error NominalRange"},
      {"counts to zero",
       integer_literal_add(counts, integers(integer_coordinates_type(2), {-1, -2})), "Zero"},
      {"counts + counts", integer_literal_add(counts, counts), "error ScalarDomain"},
      {"counts + coordinates of another space",
       integer_literal_add(counts, integers(integer_coordinates_type(2, 9), {1, 1})),
       "error ScalarDomain"},
      {"counts - counts", integer_literal_sub(counts, counts), "error ScalarDomain"},
      {"coordinates product",
       integer_literal_mul(integers(integer_coordinates_type(2), {1, 1}),
                           integers(integer_coordinates_type(2), {1, 1})),
       "error ScalarDomain"},
      {"coordinates difference",
       integer_literal_sub(integers(integer_coordinates_type(2), {1, 1}),
                           integers(integer_coordinates_type(2), {1, 0})),
       "Integers[0,1]"},
  });
  // Two zero operands give the left operand back, type and all.
  const ValueLiteral zero_counts = value_literal_from_integer(counts_type(2), 0).value();
  const LiteralResult<ValueLiteral> sum = integer_literal_add(
      zero_counts, value_literal_from_integer(integer_coordinates_type(2), 0).value());
  ASSERT_TRUE(sum);
  EXPECT_EQ(*sum, zero_counts);
}

TEST(ValueLiteral, IntegerDivision) {
  const auto q = [](std::int64_t a, std::int64_t b) {
    return integer_literal_divide(integer(a), integer(b), IntegerDivision::Quotient);
  };
  const auto r = [](std::int64_t a, std::int64_t b) {
    return integer_literal_divide(integer(a), integer(b), IntegerDivision::Remainder);
  };
  check_table({
      {"-7 / 2", q(-7, 2), "Integers[-3]"},
      {"-7 % 2", r(-7, 2), "Integers[-1]"},
      {"7 % -2", r(7, -2), "Integers[1]"},
      {"6 % 3", r(6, 3), "Zero"},
      {"0 / 5", q(0, 5), "Zero"},
      {"by zero", q(4, 0), "error ZeroDivisor"},
      {"min / -1", q(kMin, -1), "error IntegerOverflow"},
      {"min % -1", r(kMin, -1), "error IntegerOverflow"},
      {"vector dividend",
       integer_literal_divide(integers(integer_type({2}), {1, 1}), integer(1),
                              IntegerDivision::Quotient),
       "error ScalarDomain"},
      {"index divisor",
       integer_literal_divide(integer(4), value_literal_from_integer(index_type(3), 2).value(),
                              IntegerDivision::Quotient),
       "error ScalarDomain"},
      {"real divisor", integer_literal_divide(integer(4), real(0.0), IntegerDivision::Quotient),
       "error ScalarDomain"},
  });
}

TEST(ValueLiteral, Conversions) {
  check_table({
      {"2^53 + 1 rounds to even", integer_literal_to_real(integer((std::int64_t{1} << 53) + 1)),
       "Components[(9007199254740992,0)]"},
      {"zero to real", integer_literal_to_real(integer(0)), "Zero"},
      {"index to real",
       integer_literal_to_real(value_literal_from_integer(index_type(3), 2).value()),
       "error ScalarDomain"},
      {"2.5", real_literal_to_integer(real(2.5)), "error IntegerConversion"},
      {"2^63", real_literal_to_integer(real(9223372036854775808.0)), "error IntegerConversion"},
      {"-2^63", real_literal_to_integer(real(-9223372036854775808.0)),
       "Integers[-9223372036854775808]"},
      {"-3.0", real_literal_to_integer(real(-3.0)), "Integers[-3]"},
      {"3.0 metres", real_literal_to_integer(real(3.0, metres())), "error ScalarDomain"},
      {"complex", real_literal_to_integer(value_literal_from_real(complex_type(), 3.0).value()),
       "error ScalarDomain"},
      {"index 2", integer_from_index_literal(value_literal_from_integer(index_type(3), 2).value()),
       "Integers[2]"},
      {"plain integer", integer_from_index_literal(integer(2)), "error ScalarDomain"},
  });
  const ValueLiteral converted = real_literal_to_integer(real(-3.0)).value();
  EXPECT_TRUE(value_types_equal(converted.value_type, plain_integer_type()));
  const ValueLiteral forgotten =
      integer_from_index_literal(value_literal_from_integer(index_type(3), 2).value()).value();
  EXPECT_TRUE(value_types_equal(forgotten.value_type, plain_integer_type()));
}

TEST(ValueLiteral, Projections) {
  const auto project = [](ComponentPair pair, ComponentProjection projection,
                          DimExponents dim = {}) {
    ValueLiteral literal = value_literal_from_complex(complex_type(), pair).value();
    literal.value_type = value_type_with_dimension(literal.value_type, dim).value();
    return project_literal_component(literal, 0, projection);
  };
  EXPECT_EQ(project({0.0, 0.0}, ComponentProjection::Phase).value(), std::nullopt);
  EXPECT_EQ(project({-1.0, 0.0}, ComponentProjection::Phase).value()->value, std::numbers::pi);
  EXPECT_EQ(project({3.0, 4.0}, ComponentProjection::Magnitude).value()->value, 5.0);
  EXPECT_EQ(project({-2.0, 7.0}, ComponentProjection::ImaginaryPart, metres()).value(),
            (DynQuantity{7.0, metres()}));

  const auto squared = project({3.0, 4.0}, ComponentProjection::SquaredMagnitude, volts());
  EXPECT_EQ(squared.value(), (DynQuantity{25.0, dim_of(2, 4, -6, -2)}));

  // re*re is exact only with the fused step: the unfused sum ties and rounds
  // down to even, the fused one sees the discarded low bits and rounds up.
  const double re = 1.5 + std::ldexp(1.0, -27);
  const double im = std::ldexp(1.0, -26);
  const double fused = 2.25 + 3 * std::ldexp(1.0, -27) + std::ldexp(1.0, -51);
  EXPECT_EQ(project({re, im}, ComponentProjection::SquaredMagnitude).value()->value, fused);

  const double huge = std::numeric_limits<double>::max() / 2;
  EXPECT_EQ(project({huge, huge}, ComponentProjection::SquaredMagnitude).error(),
            ValueLiteralError::NonFinite);
  EXPECT_TRUE(std::isfinite(project({huge, huge}, ComponentProjection::Magnitude).value()->value));

  const ValueLiteral vector = reals(real_type({2}), {0, 1});
  EXPECT_EQ(project_literal_component(vector, 2, ComponentProjection::RealPart).error(),
            ValueLiteralError::ComponentCount);
  EXPECT_EQ(project_literal_component(integer(1), 0, ComponentProjection::RealPart).error(),
            ValueLiteralError::ScalarDomain);
  EXPECT_EQ(literal_component_real_part(vector, 1).value(), (DynQuantity{1.0, {}}));
  EXPECT_EQ(literal_component_magnitude(vector, 0).value(), (DynQuantity{0.0, {}}));
}

}  // namespace
}  // namespace zentar::core
