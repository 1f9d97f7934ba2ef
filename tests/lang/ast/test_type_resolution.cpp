#include <gtest/gtest.h>

#include "ast_builders.hpp"
#include "lang/ast/static_evaluation.hpp"
#include "lang/ast/type_resolution.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::name;
using test::number;
using test::scalar_type;

constexpr const char* kFile = "model.znt";

struct Support final : TypeSupport {
  std::optional<std::uint64_t> dimension;
  explicit Support(std::optional<std::uint64_t> d) : dimension(d) {}
  std::optional<std::uint64_t> ambient_dimension() const override { return dimension; }
};

AstType type(AstTypeKind kind, TextRange range = {0, 1}) {
  return AstType{std::move(kind), range, std::nullopt};
}
AstType scalar(core::ScalarDomain domain, AstExpression dimension, TextRange range = {0, 1}) {
  return type(type_kind::Scalar{domain, std::move(dimension)}, range);
}
AstType real() {
  return scalar(core::ScalarDomain::Real, number("1"));
}
AstType vector(std::uint32_t extent, AstType element, TextRange range = {4, 9}) {
  return type(type_kind::Vector{extent, std::move(element)}, range);
}
AstType array(AstExpression extent, AstType element, TextRange range = {20, 30}) {
  return type(type_kind::Array{std::move(element), std::move(extent)}, range);
}

// "" and the value type, or the failure as "CODE message @start..end".
std::string failure(const core::Expected<core::ValueType>& result) {
  if (result) return "";
  const core::Span* span = result.error().source_span();
  return std::string(result.error().code.text()) + " " + result.error().message + " @" +
         std::to_string(span ? span->start : 0) + ".." + std::to_string(span ? span->end : 0);
}

TEST(TypeResolution, NamedAndNominalNodes) {
  // A binding is taken as the answer, whatever the path says.
  AstType bound = type(type_kind::Named{test::path({"Mode"})});
  bound.value_type = core::Box<core::ValueType>(test::enum_type(1, 3));
  EXPECT_EQ(*resolve_value_type(kFile, bound, nullptr), test::enum_type(1, 3));

  core::Expected<core::ValueType> metre =
      resolve_value_type(kFile, type(type_kind::Named{test::path({"m"})}), nullptr);
  ASSERT_TRUE(metre);
  EXPECT_EQ(*metre, scalar_type(core::ScalarDomain::Real, test::kLength));

  // Two segments are a path expression: not a built-in symbol.
  EXPECT_EQ(failure(resolve_value_type(
                kFile, type(type_kind::Named{test::path({"units", "m"})}, {3, 8}), nullptr)),
            "ZT0603 unknown or private dimension alias `units.m`; imports require one direct "
            "alias-qualified name @3..8");

  EXPECT_EQ(failure(resolve_value_type(kFile, type(type_kind::Counts{test::path({"F"})}, {2, 5}),
                                       nullptr)),
            "ZT0603 nominal value type requires its exact lexical declaration binding @2..5");
  AstType map =
      type(type_kind::Map{real(), {test::path({"A"}), false}, {test::path({"B"}), false}}, {1, 6});
  EXPECT_EQ(failure(resolve_value_type(kFile, map, nullptr)),
            "ZT0603 nominal value type requires its exact lexical declaration binding @1..6");
}

TEST(TypeResolution, ScalarsCheckTheDimensionFirst) {
  const AstExpression metre = name("m", {10, 11});
  EXPECT_EQ(*resolve_value_type(kFile, scalar(core::ScalarDomain::Boolean, number("1")), nullptr),
            scalar_type(core::ScalarDomain::Boolean));
  EXPECT_EQ(failure(resolve_value_type(kFile, scalar(core::ScalarDomain::Boolean, metre), nullptr)),
            "ZT0603 Boolean values require dimensionless invariant scalar types @0..1");
  EXPECT_EQ(
      failure(resolve_value_type(kFile, scalar(core::ScalarDomain::Enum, number("1")), nullptr)),
      "ZT0603 enum values require a closed nominal dimensionless invariant scalar type @0..1");
  EXPECT_EQ(failure(resolve_value_type(
                kFile, scalar(core::ScalarDomain::Enum, name("furlong", {10, 17})), nullptr)),
            "ZT0603 unknown or private dimension alias `furlong`; imports require one direct "
            "alias-qualified name @10..17");
  EXPECT_EQ(*resolve_value_type(kFile, scalar(core::ScalarDomain::Integer, number("1")), nullptr),
            scalar_type(core::ScalarDomain::Integer));
}

TEST(TypeResolution, SpatialAxesNeedASupportOfMatchingDimension) {
  AstType enum_element = scalar(core::ScalarDomain::Enum, number("1"));
  EXPECT_EQ(failure(resolve_value_type(kFile, vector(3, enum_element), nullptr)),
            "ZT0603 spatial value type requires an exact support to determine its frame @4..9");
  const Support volume(3);
  const Support coordinates(std::nullopt);
  const Support flat(0);
  EXPECT_EQ(failure(resolve_value_type(kFile, vector(3, real()), &coordinates)),
            "ZT0603 support has no valid ambient spatial dimension @4..9");
  EXPECT_EQ(failure(resolve_value_type(kFile, vector(3, real()), &flat)),
            "ZT0603 support has no valid ambient spatial dimension @4..9");
  EXPECT_EQ(failure(resolve_value_type(kFile, vector(2, real()), &volume)),
            "ZT0603 spatial type extents must match support ambient dimension 3 @4..9");
  EXPECT_EQ(
      failure(resolve_value_type(kFile, type(type_kind::Tensor{real(), {3, 2}}, {4, 9}), &volume)),
      "ZT0603 spatial type extents must match support ambient dimension 3 @4..9");
  EXPECT_EQ(failure(resolve_value_type(
                kFile, vector(3, scalar(core::ScalarDomain::Boolean, number("1"))), &volume)),
            "ZT0603 Boolean values require dimensionless invariant scalar types @4..9");

  core::Expected<core::ValueType> velocity = resolve_value_type(kFile, vector(3, real()), &volume);
  ASSERT_TRUE(velocity);
  EXPECT_EQ(*velocity, test::shaped(scalar_type(core::ScalarDomain::Real), {3}, 0, true));
  EXPECT_EQ(*resolve_value_type(kFile, type(type_kind::Tensor{real(), {3, 3}}), &volume),
            test::shaped(scalar_type(core::ScalarDomain::Real), {3, 3}, 0, true));
}

TEST(TypeResolution, ArraysEvaluateTheirExtentFirst) {
  const Support volume(3);
  EXPECT_EQ(*resolve_value_type(kFile, array(number("4"), real()), nullptr),
            test::shaped(scalar_type(core::ScalarDomain::Real), {4}, 1, false));
  EXPECT_EQ(*resolve_value_type(kFile, array(number("2"), vector(3, real())), &volume),
            test::shaped(scalar_type(core::ScalarDomain::Real), {2, 3}, 1, true));
  EXPECT_EQ(failure(resolve_value_type(kFile, array(number("0"), real()), nullptr)),
            "ZT0603 array extent must be positive @20..30");
  EXPECT_EQ(
      failure(resolve_value_type(
          kFile, array(number("2"), scalar(core::ScalarDomain::Boolean, number("1"))), nullptr)),
      "ZT0603 Boolean values require dimensionless invariant scalar types @20..30");
  // The extent's own diagnostic wins over the element's, and carries no
  // source path.
  core::Expected<core::ValueType> fractional = resolve_value_type(
      kFile, array(number("2.5", {21, 24}), scalar(core::ScalarDomain::Enum, number("1"))),
      nullptr);
  EXPECT_EQ(failure(fractional),
            "ZT0603 channel index requires an exact static integer value @21..24");
  EXPECT_EQ(fractional.error().source_span()->file, "");
}

TEST(StaticEvaluation, DimensionsAndChannelIndices) {
  auto binary = [](AstBinaryOperator op, AstExpression l, AstExpression r) {
    return make_expression(expr::Binary{op, std::move(l), std::move(r)}, test::kRange);
  };
  auto neg = [](AstExpression e) {
    return make_expression(expr::Unary{AstUnaryOperator::Neg, std::move(e)}, test::kRange);
  };
  // N / m^2 is a pressure; kg^(1/2) keeps its rational exponent.
  core::Expected<core::DimExponents> pressure = evaluate_dimension_expression(
      kFile, binary(AstBinaryOperator::Div, name("N"),
                    binary(AstBinaryOperator::Pow, name("m"), number("2"))));
  ASSERT_TRUE(pressure);
  EXPECT_EQ(*pressure, test::dim({1, -1, -2, 0, 0, 0, 0}));
  core::Expected<core::DimExponents> root = evaluate_dimension_expression(
      kFile, binary(AstBinaryOperator::Pow, name("kg"),
                    binary(AstBinaryOperator::Div, number("1"), number("2"))));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->values[0], (core::DimRatio{1, 2}));
  EXPECT_EQ(evaluate_dimension_expression(
                kFile, binary(AstBinaryOperator::Pow, name("s"), neg(number("1"))))
                ->values[2],
            (core::DimRatio{-1, 1}));

  EXPECT_EQ(evaluate_dimension_expression(kFile, number("2")).error().message,
            "dimension must use `1`, SI base symbols, `*`, `/`, and exact rational powers");
  EXPECT_EQ(evaluate_dimension_expression(
                kFile, binary(AstBinaryOperator::Pow, name("m"),
                              binary(AstBinaryOperator::Div, number("1"), neg(number("2")))))
                .error()
                .message,
            "dimension power must be a bounded integer or a ratio of integers with positive "
            "denominator");
  EXPECT_EQ(
      evaluate_dimension_expression(
          kFile, binary(AstBinaryOperator::Mul,
                        binary(AstBinaryOperator::Pow, name("m"), number("2147483647")), name("m")))
          .error()
          .message,
      "physical-dimension arithmetic exceeds rational exponent bounds");

  EXPECT_EQ(*evaluate_channel_index(binary(AstBinaryOperator::Mul, number("3"), number("4"))), 12u);
  EXPECT_EQ(*evaluate_channel_index(number("4294967295")), 4294967295u);
  for (AstExpression bad : {neg(number("1")), number("4294967296")}) {
    EXPECT_EQ(evaluate_channel_index(bad).error().message,
              "structural index requires a nonnegative exact integer within u32 bounds");
  }
  EXPECT_EQ(evaluate_channel_index(name("n")).error().message,
            "channel index requires an exact static integer value");
}

}  // namespace
}  // namespace zentar::lang
