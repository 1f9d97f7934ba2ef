#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "schema/kernel/typing/arithmetic.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::ScalarDomain;

const std::string kSdm = "operation requires compatible admitted scalar domains";

ExpressionType<U> t(core::ValueType value) {
  return typed<U>(std::move(value));
}

core::DimExponents ratio_dim(std::int32_t l_num, std::int32_t l_den, std::int32_t t_num) {
  return core::dim_exponents_from_ratios(
             {{{0, 1}, {l_num, l_den}, {t_num, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}})
      .value();
}

core::ValueType counts(std::uint64_t space, std::uint32_t extent) {
  return core::counts_value_type(core::FiniteSpaceId{core::Ulid{0, space}}, extent).value();
}
core::ValueType coordinates(std::uint64_t space, std::uint32_t extent, ScalarDomain domain,
                            const core::DimExponents& d) {
  return core::coordinates_value_type(basis(space, extent), domain, d).value();
}

TEST(TypingArithmetic, AdditionAndSubtraction) {
  const core::ValueType vec3 = shaped(ScalarDomain::Real, none(), {3}, true);
  const core::ValueType vec2 = shaped(ScalarDomain::Real, none(), {2}, true);
  core::ValueType product_counts = counts(1, 4);
  std::get<core::meaning::Counts>(product_counts.meaning).basis.second =
      core::FiniteFactor{core::FiniteSpaceId{core::Ulid{0, 2}}, 1};
  core::ValueType ordinary_integers = integer();
  ordinary_integers.shape = product_counts.shape;
  ordinary_integers.array_rank = product_counts.array_rank;

  check_rules({
      fails("integer minus real", type_additive(t(integer()), t(real())), kSdm),
      gives("ToReal makes it real", type_additive(type_to_real(t(integer())).value(), t(real())),
            real()),
      gives("real plus complex", type_addition(t(real(length())), t(complex(length()))),
            complex(length())),
      gives("difference of two counts", type_additive(t(counts(1, 4)), t(counts(1, 4))),
            counts(1, 4)),
      gives("counts offset by coordinates of its space",
            type_addition(t(counts(1, 4)), t(coordinates(1, 4, ScalarDomain::Integer, none()))),
            counts(1, 4)),
      gives("counts offset by real coordinates keeps Integer",
            type_addition(t(counts(1, 4)), t(coordinates(1, 4, ScalarDomain::Real, none()))),
            counts(1, 4)),
      gives("product counts offset by ordinary integers",
            type_addition(t(product_counts), t(ordinary_integers)), product_counts),
      fails("index operand", type_addition(t(real()), t(index_value(3))), kSdm),
      fails("coordinates plus counts",
            type_addition(t(coordinates(1, 4, ScalarDomain::Integer, none())), t(counts(1, 4))),
            kSdm),
      gives("quotient of plain integers", type_quotient_remainder(t(integer()), t(integer())),
            integer()),
      fails("quotient of an integer vector",
            type_quotient_remainder(t(shaped(ScalarDomain::Integer, none(), {2}, false)),
                                    t(integer())),
            kSdm),
  });
  // Additive mismatches: counts plus counts, counts over one atomic space
  // offset by coordinates over another, vectors of extents 3 and 2.
  const auto other_space =
      type_addition(t(counts(1, 4)), t(coordinates(2, 4, ScalarDomain::Integer, none())));
  ASSERT_FALSE(other_space);
  EXPECT_EQ(other_space.error().kind(), K::AdditiveTypeMismatch);
  EXPECT_EQ(type_addition(t(counts(1, 4)), t(counts(1, 4))).error().kind(),
            K::AdditiveTypeMismatch);
  EXPECT_EQ(type_additive(t(vec3), t(vec2)).error().kind(), K::AdditiveTypeMismatch);
}

TEST(TypingArithmetic, SupportsOfSums) {
  const auto on_a = volume(domain_id(1), 2);
  const auto sum = type_addition(typed<R>(real()), typed<R>(real(), on_a));
  EXPECT_EQ(sum.value().support, on_a);
  const auto clash =
      type_addition(typed<R>(real(), on_a), typed<R>(real(), volume(domain_id(2), 2)));
  EXPECT_EQ(clash.error().kind(), K::IncompatibleSupport);
}

TEST(TypingArithmetic, MultiplicationAndDivision) {
  const core::ValueType force_vector = shaped(ScalarDomain::Real, dim(1, 1, -2), {3}, true);
  const core::ValueType int_vector = shaped(ScalarDomain::Integer, none(), {2}, false);
  const core::ValueType real_vector = shaped(ScalarDomain::Real, none(), {2}, false);
  core::DimExponents huge = none();
  huge.values[1] = core::DimRatio{std::numeric_limits<std::int32_t>::max(), 1};

  check_rules({
      gives("length times force vector", type_multiplication(t(real(length())), t(force_vector)),
            shaped(ScalarDomain::Real, dim(1, 2, -2), {3}, true)),
      fails("two vectors", type_multiplication(t(real_vector), t(real_vector)),
            "multiplication requires at least one scalar operand"),
      fails("integer scalar times integer vector", type_multiplication(t(integer()), t(int_vector)),
            kSdm),
      gives("identical integer scalars", type_multiplication(t(integer()), t(integer())),
            integer()),
      fails("integer times real", type_multiplication(t(integer()), t(real())), kSdm),
      fails("real times integer", type_multiplication(t(real()), t(integer())), kSdm),
      fails("exponent overflow", type_multiplication(t(real(huge)), t(real(length()))),
            "multiplication overflows the physical-dimension exponent range"),
      fails("integer numerator", type_division(t(integer()), t(integer())), kSdm),
      fails("vector denominator", type_division(t(real_vector), t(real_vector)),
            "division denominator must be scalar"),
      fails("real over integer", type_division(t(real()), t(integer())), kSdm),
      gives("length over time", type_division(t(real(length())), t(real(time()))),
            real(dim(0, 1, -1))),
      fails("coordinates times a vector",
            type_multiplication(t(coordinates(1, 3, ScalarDomain::Real, length())), t(real_vector)),
            "multiplication requires at least one scalar operand"),
      gives("coordinates over a scalar",
            type_division(t(coordinates(1, 3, ScalarDomain::Real, length())), t(real(time()))),
            coordinates(1, 3, ScalarDomain::Real, dim(0, 1, -1))),
      gives("complex scalar times coordinates",
            type_multiplication(t(complex(time())),
                                t(coordinates(1, 3, ScalarDomain::Real, length()))),
            coordinates(1, 3, ScalarDomain::Complex, dim(0, 1, 1))),
  });

  // A volume value times a value on that volume's boundary lives on the boundary.
  const auto on_p = volume(domain_id(1), 3);
  const auto edge = boundary(domain_id(7), domain_id(1), 3);
  EXPECT_EQ(type_multiplication(typed<R>(real(), on_p), typed<R>(real(), edge)).value().support,
            edge);
  EXPECT_EQ(type_multiplication(typed<R>(real(), volume(domain_id(2), 3)), typed<R>(real(), edge))
                .error()
                .kind(),
            K::IncompatibleSupport);
}

TEST(TypingArithmetic, PowersAndMathematicalFunctions) {
  const core::DimExponents volt =
      core::dim_exponents_from_integers({1, 2, -3, -1, 0, 0, 0}).value();
  const core::ValueType real_vector = shaped(ScalarDomain::Real, none(), {2}, false);
  check_rules({
      gives("length to the 0", type_integer_power(t(real(length())), 0), real()),
      gives("length to the -2", type_integer_power(t(real(length())), -2), real(dim(0, -2, 0))),
      fails("integer base", type_integer_power(t(integer()), 2), kSdm),
      fails("vector base", type_integer_power(t(real_vector), 2),
            "integer power requires a scalar operand"),
      fails("power overflow",
            type_integer_power(t(real(length())), std::numeric_limits<std::int32_t>::min()),
            "integer power overflows the physical-dimension exponent range"),
      gives("sqrt of an area", type_unary_math(UnaryMathFunction::Sqrt, t(real(dim(0, 2, 0)))),
            real(length())),
      gives("sqrt of a length", type_unary_math(UnaryMathFunction::Sqrt, t(real(length()))),
            real(ratio_dim(1, 2, 0))),
      gives("abs2 of a complex voltage", type_unary_math(UnaryMathFunction::Abs2, t(complex(volt))),
            real(core::dim_exponents_power(volt, 2, 1).value())),
      gives("abs of a complex", type_unary_math(UnaryMathFunction::Abs, t(complex(length()))),
            real(length())),
      gives("arg of a dimensioned complex",
            type_unary_math(UnaryMathFunction::Arg, t(complex(volt))), real()),
      gives("log of a real stays real", type_unary_math(UnaryMathFunction::Log, t(real())), real()),
      fails("sin of a length", type_unary_math(UnaryMathFunction::Sin, t(real(length()))),
            "mathematical function requires a dimensionless scalar operand"),
      fails("sin of a vector", type_unary_math(UnaryMathFunction::Sin, t(real_vector)),
            "integer power requires a scalar operand"),
      fails("exp of an integer", type_unary_math(UnaryMathFunction::Exp, t(integer())), kSdm),
  });
}

TEST(TypingArithmetic, DimensionsCombineExactly) {
  // (L^3 · T^-2) from powers, and rational exponents from square roots.
  const auto cube = type_integer_power(t(real(length())), 3).value();
  const auto per_time2 = type_integer_power(t(real(time())), -2).value();
  EXPECT_EQ(type_multiplication(cube, per_time2).value().value_type, real(dim(0, 3, -2)));

  const auto root = type_unary_math(UnaryMathFunction::Sqrt, t(real(length()))).value();
  EXPECT_EQ(type_multiplication(root, root).value().value_type, real(length()));
  EXPECT_EQ(type_multiplication(root, t(real(time()))).value().value_type,
            real(ratio_dim(1, 2, 1)));
  EXPECT_EQ(type_division(t(real()), root).value().value_type, real(ratio_dim(-1, 2, 0)));
  // A half-integer exponent cannot be added to an integer one.
  EXPECT_EQ(type_additive(root, t(real(length()))).error().kind(), K::AdditiveTypeMismatch);
}

TEST(TypingArithmetic, Conversions) {
  check_rules({
      gives("ordinal of an index", type_ordinal(t(index_value(3))), integer()),
      fails("ordinal of an integer", type_ordinal(t(integer())), kSdm),
      fails("to_real of an index", type_to_real(t(index_value(3))), kSdm),
      fails("to_real of a real", type_to_real(t(real())), kSdm),
      gives("to_integer of a dimensionless real", type_to_integer(t(real())), integer()),
      fails("to_integer of a length", type_to_integer(t(real(length()))), kSdm),
      fails("to_integer of a complex", type_to_integer(t(complex())), kSdm),
      fails("to_integer of an integer", type_to_integer(t(integer())), kSdm),
  });
  const auto on_a = volume(domain_id(1), 2);
  EXPECT_EQ(type_to_real(typed<R>(integer(), on_a)).value().support, on_a);
}

}  // namespace
}  // namespace zentar::schema::typing_test
