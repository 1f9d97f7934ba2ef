#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/finite_values.hpp"

namespace zentar::sem {
namespace {

using core::ComponentPair;
using core::FiniteBasis;
using core::ValueLiteral;
using schema::FiniteBinaryOp;
using schema::FiniteUnaryKind;
using schema::FiniteUnaryOp;

template <class T, class E>
T unwrap(std::expected<T, E> result) {
  EXPECT_TRUE(result.has_value());
  return std::move(result).value();
}

FiniteBasis basis(std::uint64_t space, std::uint32_t extent, bool dual = false) {
  return FiniteBasis{core::FiniteSpaceId{core::Ulid{0, space}}, extent, dual, std::nullopt};
}

FiniteBasis product_basis(std::uint32_t p, std::uint32_t q) {
  return FiniteBasis{core::FiniteSpaceId{core::Ulid{0, 1}}, p, false,
                     core::FiniteFactor{core::FiniteSpaceId{core::Ulid{0, 2}}, q}};
}

ValueLiteral coordinates(const FiniteBasis& b, std::vector<ComponentPair> pairs,
                         core::ScalarDomain domain = core::ScalarDomain::Real) {
  return unwrap(core::value_literal_from_components(
      unwrap(core::coordinates_value_type(b, domain, {})), pairs));
}

ValueLiteral map(const FiniteBasis& source, const FiniteBasis& target,
                 std::vector<ComponentPair> pairs,
                 core::ScalarDomain domain = core::ScalarDomain::Real) {
  return unwrap(core::value_literal_from_components(
      unwrap(core::linear_map_value_type(source, target, domain, {})), pairs));
}

std::vector<ComponentPair> reals(std::vector<double> values) {
  std::vector<ComponentPair> pairs;
  for (double v : values) pairs.emplace_back(v, 0.0);
  return pairs;
}

std::vector<ComponentPair> components(const ValueLiteral& value) {
  const auto view = core::literal_floating_components(value);
  EXPECT_TRUE(view.has_value());
  return std::vector<ComponentPair>(view->begin(), view->end());
}

TEST(FiniteValues, ContractionsSumWithoutConjugation) {
  std::uint64_t work = 0;
  const FiniteBasis b2 = basis(1, 2);
  const ValueLiteral x = coordinates(b2, reals({1, 2}));
  const ValueLiteral y = coordinates(basis(1, 2, true), reals({3, 4}));
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::Pair, x, y, work))),
            reals({11}));
  EXPECT_EQ(work, 2u);  // one component times the contracted extent

  const ValueLiteral i = coordinates(basis(1, 1), {{0.0, 1.0}}, core::ScalarDomain::Complex);
  const ValueLiteral j = coordinates(basis(1, 1, true), {{0.0, 1.0}}, core::ScalarDomain::Complex);
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::Pair, i, j, work))),
            reals({-1}));

  const FiniteBasis b3 = basis(3, 3);
  const ValueLiteral identity = map(b3, b3, reals({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const ValueLiteral v = coordinates(b3, reals({5, -6, 7}));
  EXPECT_EQ(unwrap(evaluate_finite_binary(FiniteBinaryOp::Apply, identity, v, work)), v);

  // [[1, 2], [3, 4]] applied and composed.
  const ValueLiteral a = map(b2, b2, reals({1, 2, 3, 4}));
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::Apply, a, x, work))),
            reals({5, 11}));
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::Compose, a, a, work))),
            reals({7, 10, 15, 22}));
}

TEST(FiniteValues, TensorProductOfMapsIsTheKroneckerProduct) {
  std::uint64_t work = 0;
  const FiniteBasis p = basis(1, 2);
  const FiniteBasis q = basis(2, 2);
  const ValueLiteral a = map(p, p, reals({1, 2, 3, 4}));
  const ValueLiteral b = map(q, q, reals({0, 5, 6, 7}));
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::TensorProduct, a, b, work))),
            reals({0, 5, 0, 10,   //
                   6, 7, 12, 14,  //
                   0, 15, 0, 20,  //
                   18, 21, 24, 28}));
  EXPECT_EQ(work, 16u);
  const ValueLiteral x = coordinates(p, reals({1, 2}));
  const ValueLiteral y = coordinates(q, reals({3, 4}));
  EXPECT_EQ(components(unwrap(evaluate_finite_binary(FiniteBinaryOp::TensorProduct, x, y, work))),
            reals({3, 4, 6, 8}));
}

TEST(FiniteValues, BudgetIsChargedBeforeAnyComponent) {
  const FiniteBasis b = basis(1, 1000);
  const ValueLiteral a = map(b, b, reals(std::vector<double>(1000000, 0.0)));
  const ValueLiteral x = coordinates(b, reals(std::vector<double>(1000, 0.0)));
  std::uint64_t work = 999001;  // room for the 1000 results, not for 1000 x 1000 products
  const auto result = evaluate_finite_binary(FiniteBinaryOp::Apply, a, x, work);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.text(), "ZT0001");
  EXPECT_EQ(result.error().message,
            "expression evaluation exceeds the one-million component work budget");
  EXPECT_EQ(work, 999001u);

  const auto mistyped = evaluate_finite_binary(FiniteBinaryOp::Apply, x, x, work);
  ASSERT_FALSE(mistyped.has_value());
  EXPECT_EQ(mistyped.error().code.text(), "ZT0401");
}

TEST(FiniteValues, ReindexingOperations) {
  const FiniteBasis p = basis(1, 2);
  const FiniteBasis q = basis(2, 3);
  // A 3 x 2 complex map from p to q.
  const ValueLiteral m =
      map(p, q, {{1, 1}, {2, 0}, {3, -1}, {4, 0}, {5, 2}, {6, 0}}, core::ScalarDomain::Complex);
  const auto transpose =
      unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Transpose}, m));
  EXPECT_EQ(components(transpose),
            (std::vector<ComponentPair>{{1, 1}, {3, -1}, {5, 2}, {2, 0}, {4, 0}, {6, 0}}));
  const auto adjoint = unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Adjoint}, m));
  EXPECT_EQ(components(adjoint),
            (std::vector<ComponentPair>{{1, -1}, {3, 1}, {5, -2}, {2, 0}, {4, 0}, {6, 0}}));

  const FiniteBasis pq = product_basis(2, 3);
  // Element (a, b) holds 10 a + b.
  const ValueLiteral x = coordinates(pq, reals({0, 1, 2, 10, 11, 12}));
  EXPECT_EQ(unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Permutation, {0, 1}}, x)),
            x);
  const auto swapped =
      unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Permutation, {1, 0}}, x));
  // Element (b, a) of the swapped basis holds 10 a + b.
  EXPECT_EQ(components(swapped), reals({0, 10, 1, 11, 2, 12}));
  EXPECT_EQ(permute_product_index(pq, 4, {0, 1}), 4u);
}

TEST(FiniteValues, MapInvariants) {
  const FiniteBasis b = basis(1, 2);
  const ValueLiteral a = map(b, b, reals({4, 7, 2, 6}));
  EXPECT_EQ(
      components(unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::MatrixTrace}, a))),
      reals({10}));
  const auto det =
      components(unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Determinant}, a)));
  ASSERT_EQ(det.size(), 1u);
  EXPECT_NEAR(det[0].first, 10.0, 1e-12);
  const auto inverse =
      components(unwrap(evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Inverse}, a)));
  const std::vector<double> expected = {0.6, -0.7, -0.2, 0.4};
  ASSERT_EQ(inverse.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(inverse[i].first, expected[i], 1e-12);

  const ValueLiteral singular = map(b, b, reals({1, 2, 2, 4}));
  const auto refused = evaluate_finite_unary(FiniteUnaryOp{FiniteUnaryKind::Inverse}, singular);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0401");
  EXPECT_EQ(refused.error().message, "mathematical components must be finite");
}

schema::PureValueClass real_class() {
  return schema::PureValueClass{std::nullopt, std::nullopt, core::DimExponents{},
                                core::ScalarDomain::Real};
}

TEST(FiniteValues, PureApplicationsChargeWorkAndKeepTheirBranchesLazy) {
  // sqrt(x) where x >= 0, else -x: the root is never taken of a negative x.
  auto builder = unwrap(schema::new_pure_operator_builder({real_class()}, real_class()));
  using namespace schema::calculus;
  const auto x = unwrap(schema::push_calculus_node(builder, FormalComponent{0, {}}));
  const auto zero = unwrap(schema::push_calculus_node(builder, Rational{{0, 1}, {}}));
  const auto nonnegative = unwrap(
      schema::push_calculus_node(builder, Compare{schema::Comparison::GreaterEqual, x, zero}));
  const auto root =
      unwrap(schema::push_calculus_node(builder, UnaryMath{schema::UnaryMathFunction::Sqrt, x}));
  const auto negated = unwrap(schema::push_calculus_node(builder, Neg{x}));
  const auto select =
      unwrap(schema::push_calculus_node(builder, Select{nonnegative, root, negated}));
  const schema::PureOperatorDefinition definition =
      unwrap(schema::finish_pure_operator_definition(std::move(builder), select));

  const auto value = [](double v) {
    return unwrap(core::value_literal_from_real(core::plain_real_type({}), v));
  };
  std::uint64_t work = 0;
  const core::RawId owner{core::OntologyKind::Relation, core::Ulid{0, 1}};
  EXPECT_EQ(unwrap(evaluate_pure_application(owner, definition, std::vector{value(9.0)}, work)),
            value(3.0));
  EXPECT_EQ(work, definition.nodes().size() + 1);
  EXPECT_EQ(unwrap(evaluate_pure_application(owner, definition, std::vector{value(-2.0)}, work)),
            value(2.0));

  std::uint64_t full = kExpressionWorkBudget;
  const auto refused = evaluate_pure_application(owner, definition, std::vector{value(1.0)}, full);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "expression evaluation exceeds the one-million component work budget");

  const auto integer = unwrap(core::value_literal_from_integer(core::plain_integer_type(), 1));
  const auto mistyped = evaluate_pure_application(owner, definition, std::vector{integer}, work);
  ASSERT_FALSE(mistyped.has_value());
  EXPECT_EQ(mistyped.error().code.text(), "ZT0001");
}

TEST(FiniteValues, ShapedAndComplexApplicationsAreEvaluatedPerComponent) {
  using namespace schema::calculus;
  const core::RawId owner{core::OntologyKind::Relation, core::Ulid{0, 1}};
  std::uint64_t work = 0;

  // z * z on a complex scalar.
  const schema::PureValueClass complex_class{std::nullopt, std::nullopt, core::DimExponents{},
                                             core::ScalarDomain::Complex};
  auto square = unwrap(schema::new_pure_operator_builder({complex_class}, complex_class));
  const auto z = unwrap(schema::push_calculus_node(square, FormalComponent{0, {}}));
  const auto zz = unwrap(schema::push_calculus_node(square, Mul{z, z}));
  const auto square_definition =
      unwrap(schema::finish_pure_operator_definition(std::move(square), zz));
  core::ValueType complex_type = core::plain_real_type({});
  complex_type.scalar_domain = core::ScalarDomain::Complex;
  const ValueLiteral one_two = unwrap(core::value_literal_from_complex(complex_type, {1.0, 2.0}));
  EXPECT_EQ(components(unwrap(
                evaluate_pure_application(owner, square_definition, std::vector{one_two}, work))),
            (std::vector<ComponentPair>{{-3.0, 4.0}}));
  EXPECT_EQ(work, 4u * square_definition.nodes().size() + 1);

  // v[k] + v[k] on a spatial vector of three components.
  const schema::PureValueClass vector_class{1, std::nullopt, core::DimExponents{},
                                            core::ScalarDomain::Real};
  auto twice = unwrap(schema::new_pure_operator_builder({vector_class}, vector_class));
  const auto vk =
      unwrap(schema::push_calculus_node(twice, FormalComponent{0, {schema::ResultAxis{0}}}));
  const auto sum = unwrap(schema::push_calculus_node(twice, Add{vk, vk}));
  const auto twice_definition =
      unwrap(schema::finish_pure_operator_definition(std::move(twice), sum));
  const core::ValueType spatial =
      unwrap(core::new_value_type(core::ScalarDomain::Real, {}, {3}, true));
  const ValueLiteral v = unwrap(core::value_literal_from_components(spatial, reals({1, -2, 3})));
  EXPECT_EQ(
      components(unwrap(evaluate_pure_application(owner, twice_definition, std::vector{v}, work))),
      reals({2, -4, 6}));
}

}  // namespace
}  // namespace zentar::sem
