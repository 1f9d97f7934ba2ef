#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/actions.hpp"

namespace zentar::schema {
namespace {

using pure_test::make;
using pure_test::real;

using core::DimExponents;
using core::ScalarDomain;
using Kind = PureCalculusErrorKind;
using namespace calculus;

DimExponents dim(std::int32_t mass, std::int32_t length, std::int32_t time) {
  DimExponents d;
  d.values[0] = {mass, 1};
  d.values[1] = {length, 1};
  d.values[2] = {time, 1};
  return d;
}
const DimExponents kMass = dim(1, 0, 0);
const DimExponents kLength = dim(0, 1, 0);
const DimExponents kTime = dim(0, 0, 1);
const DimExponents kVelocity = dim(0, 1, -1);
const DimExponents kEnergy = dim(1, 2, -2);

Rational constant(std::int64_t value, DimExponents d) {
  return Rational{{value, 1}, d};
}

// Nodes: 0 x (L), 1 y (T), 2 x * y, 3 a direction of L, 4 a direction of T,
// 5 a weight of 1 / (L T).
PureCalculusBuilder product_builder() {
  return make({real(kLength), real(kTime)},
              {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1}, constant(2, kLength),
               constant(3, kTime), constant(5, dim(0, -1, -1))},
              real(dim(0, 1, 1)));
}

TEST(PureActions, TangentActionSumsProductsInDomainOrder) {
  PureCalculusBuilder b = product_builder();
  const std::vector<std::uint16_t> domain{1, 0};
  auto action = new_pure_operator_action(b, 2, domain);
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->node_type, (std::pair{ScalarDomain::Real, dim(0, 1, 1)}));
  const std::vector<CalculusNodeId> directions{4, 3};
  const auto sum = tangent_action(*action, directions);
  ASSERT_TRUE(sum.has_value());
  // d/dy first (its Differentiated record ends its block), then d/dx.
  const auto& nodes = b.nodes();
  ASSERT_EQ(*sum + 1, nodes.size());
  const auto& add = std::get<Add>(nodes[*sum]);
  const auto& first = std::get<Mul>(nodes[add.left]);
  const auto& second = std::get<Mul>(nodes[add.right]);
  EXPECT_EQ(first.right, 4u);
  EXPECT_EQ(second.right, 3u);
  const auto& dy = std::get<Differentiated>(nodes[first.left]);
  const auto& dx = std::get<Differentiated>(nodes[second.left]);
  EXPECT_EQ(dy.source, 2u);
  EXPECT_EQ(std::get<FormalComponent>(nodes[dy.wrt]).formal, 1);
  EXPECT_EQ(std::get<FormalComponent>(nodes[dx.wrt]).formal, 0);
  EXPECT_LT(first.left, second.left);
  // The result is a valid definition: every record is proved again.
  EXPECT_TRUE(finish_pure_operator_definition(b, *sum));
}

TEST(PureActions, OneFormalIsOneProduct) {
  PureCalculusBuilder b = product_builder();
  const std::vector<std::uint16_t> domain{0};
  auto action = new_pure_operator_action(b, 2, domain);
  ASSERT_TRUE(action.has_value());
  const std::vector<CalculusNodeId> directions{3};
  const auto product = tangent_action(*action, directions);
  ASSERT_TRUE(product.has_value());
  // d/dx (x y): Rational 1, Mul(1, y), the input x, the record; then the product.
  const std::vector<CalculusNode> appended(b.nodes().begin() + 6, b.nodes().end());
  EXPECT_EQ(appended,
            (std::vector<CalculusNode>{Rational{{1, 1}, {}}, Mul{6, 1}, FormalComponent{0, {}},
                                       Differentiated{7, 2, 8}, Mul{9, 3}}));
  EXPECT_EQ(*product, 10u);
}

TEST(PureActions, CotangentBlockWeighsEveryPartial) {
  // Kinetic energy m v v over mass and velocity.
  PureCalculusBuilder b = make({real(kMass), real(kVelocity)},
                               {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1},
                                Mul{2, 1}, constant(1, dim(-1, -2, 2)), constant(1, {})});
  const std::vector<std::uint16_t> domain{0, 1};
  auto action = new_pure_operator_action(b, 3, domain);
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->node_type.second, kEnergy);

  // A dimensionless weight is refused and nothing is appended.
  EXPECT_EQ(cotangent_block(*action, 5),
            std::unexpected(PureCalculusError(Kind::FormalTypeMismatch)));
  EXPECT_EQ(b.node_count(), 6u);

  const auto block = cotangent_block(*action, 4);
  ASSERT_TRUE(block.has_value());
  ASSERT_EQ(block->size(), 2u);
  const auto classes = derive_pure_operator_dimensions(b.formals(), b.nodes());
  ASSERT_TRUE(classes.has_value());
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& product = std::get<Mul>(b.nodes()[(*block)[k]]);
    EXPECT_EQ(product.left, 4u);  // the weight comes first
    EXPECT_TRUE(std::holds_alternative<Differentiated>(b.nodes()[product.right]));
    const auto cls = calculus_node_value_class(b.formals(), *classes, (*block)[k]);
    ASSERT_TRUE(cls.has_value());
    EXPECT_EQ(cls->second, k == 0 ? dim(-1, 0, 0) : dim(0, -1, 1));
  }
}

TEST(PureActions, Refusals) {
  const PureValueClass free_dimension = real(std::nullopt);
  const PureValueClass complex{std::nullopt, std::nullopt, DimExponents{}, ScalarDomain::Complex};
  const PureValueClass vector{1, 3, DimExponents{}, ScalarDomain::Real};
  struct Case {
    const char* name;
    std::vector<std::uint16_t> domain;
    PureValueClass second_formal;
    PureCalculusError expected;
  };
  const std::vector<Case> cases = {
      {"no formal", {}, real(kTime), Kind::FormalLimit},
      {"65 formals", std::vector<std::uint16_t>(65, 0), real(kTime), Kind::FormalLimit},
      {"a repeated formal", {0, 1, 0}, real(kTime), Kind::ArityMismatch},
      {"a formal beyond the formals", {0, 2}, real(kTime), PureCalculusError::invalid_formal(2)},
      {"a formal of free dimension", {1}, free_dimension, Kind::FormalTypeMismatch},
      {"a Complex formal", {1}, complex, Kind::FormalTypeMismatch},
      {"a vector formal", {1}, vector, Kind::FormalTypeMismatch},
  };
  for (const Case& c : cases) {
    PureCalculusBuilder b = make({real(kLength), c.second_formal}, {FormalComponent{0, {}}});
    EXPECT_EQ(new_pure_operator_action(b, 0, c.domain), std::unexpected(c.expected)) << c.name;
  }
  // The node itself must be a concrete Real scalar.
  PureCalculusBuilder boolean = make({real(kLength)}, {Boolean{true}});
  const std::vector<std::uint16_t> first{0};
  EXPECT_EQ(new_pure_operator_action(boolean, 0, first),
            std::unexpected(PureCalculusError(Kind::FormalTypeMismatch)));
  EXPECT_EQ(new_pure_operator_action(boolean, 1, first),
            std::unexpected(PureCalculusError(Kind::InvalidNode)));
}

TEST(PureActions, RefusedDirectionsLeaveTheBuilderUnchanged) {
  PureCalculusBuilder b = make({real(kLength), real(kTime), real(kMass)},
                               {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1},
                                constant(1, kLength), constant(1, kTime)});
  const std::vector<std::uint16_t> domain{0, 1, 2};
  auto action = new_pure_operator_action(b, 2, domain);
  ASSERT_TRUE(action.has_value());
  const std::vector<CalculusNode> before = b.nodes();
  const std::vector<CalculusNodeId> two{3, 4};
  EXPECT_EQ(tangent_action(*action, two), std::unexpected(PureCalculusError(Kind::ArityMismatch)));
  const std::vector<CalculusNodeId> swapped{4, 3, 0};
  EXPECT_EQ(tangent_action(*action, swapped),
            std::unexpected(PureCalculusError(Kind::FormalTypeMismatch)));
  const std::vector<CalculusNodeId> missing{3, 4, 9};
  EXPECT_EQ(tangent_action(*action, missing),
            std::unexpected(PureCalculusError(Kind::InvalidNode)));
  EXPECT_EQ(b.nodes(), before);
}

// A cotangent block that fails at its third formal keeps none of the
// products of the first two.
TEST(PureActions, FailedBlockIsAllOrNothing) {
  PureCalculusBuilder b = make(
      {real(kLength), real(kTime), real(kMass)},
      {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1}, constant(1, dim(0, -1, -1))});
  // Each of the first two partials takes five nodes, the third four: fill
  // the builder so that exactly the first two fit.
  while (b.node_count() < kMaxCalculusNodes - 10) {
    ASSERT_TRUE(push_calculus_node(b, constant(0, {})));
  }
  const std::vector<std::uint16_t> domain{0, 1, 2};
  auto action = new_pure_operator_action(b, 2, domain);
  ASSERT_TRUE(action.has_value());
  const std::size_t before = b.node_count();
  EXPECT_EQ(cotangent_block(*action, 3), std::unexpected(PureCalculusError(Kind::NodeLimit)));
  EXPECT_EQ(b.node_count(), before);
  // Without the third formal the block fits exactly.
  const std::vector<std::uint16_t> two{0, 1};
  auto smaller = new_pure_operator_action(b, 2, two);
  ASSERT_TRUE(smaller.has_value());
  ASSERT_TRUE(cotangent_block(*smaller, 3).has_value());
  EXPECT_EQ(b.node_count(), kMaxCalculusNodes);
}

}  // namespace
}  // namespace zentar::schema
