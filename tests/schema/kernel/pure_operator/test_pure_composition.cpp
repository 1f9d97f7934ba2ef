#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/composition.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"

namespace zentar::schema {
namespace {

using pure_test::appended;
using pure_test::length;
using pure_test::make;
using pure_test::real;

using core::DimExponents;
using core::ScalarDomain;
using Kind = PureCalculusErrorKind;
using namespace calculus;

PureOperatorDefinition finish(PureCalculusBuilder builder, CalculusNodeId root) {
  auto definition = finish_pure_operator_definition(std::move(builder), root);
  EXPECT_TRUE(definition.has_value()) << fmt_pure_calculus_error(definition.error());
  return std::move(*definition);
}

// f(x) = x * x + 3 m^2 over a length x: nodes 0 x, 1 x * x, 2 the constant, 3 the sum.
PureCalculusBuilder square_plus_constant(PureValueClass result = real(length(2))) {
  return make({real(length())},
              {FormalComponent{0, {}}, Mul{0, 0}, Rational{{3, 1}, length(2)}, Add{1, 2}},
              std::move(result));
}

TEST(PureComposition, InliningMapsFormalsToArguments) {
  const PureOperatorDefinition f = finish(square_plus_constant(), 3);
  // Caller: 0 y, 1 -y; f(-y).
  PureCalculusBuilder caller =
      make({real(length())}, {FormalComponent{0, {}}, Neg{0}}, real(length(2)));
  const std::vector<CalculusNodeId> args{1};
  const auto root = inline_pure_operator(caller, f, args);
  ASSERT_TRUE(root.has_value()) << fmt_pure_calculus_error(root.error());
  EXPECT_EQ(appended(caller, 2),
            (std::vector<CalculusNode>{Mul{1, 1}, Rational{{3, 1}, length(2)}, Add{2, 3}}));
  EXPECT_EQ(*root, 4u);

  // A callee that is its formal pushes nothing and returns the argument.
  const PureOperatorDefinition identity = finish(make({real()}, {FormalComponent{0, {}}}), 0);
  PureCalculusBuilder b = make({real()}, {FormalComponent{0, {}}, Neg{0}});
  const std::vector<CalculusNodeId> negated{1};
  EXPECT_EQ(inline_pure_operator(b, identity, negated), 1u);
  EXPECT_EQ(b.node_count(), 2u);
}

TEST(PureComposition, RecordedDerivativesKeepIndependentInputs) {
  // The identity with its recorded derivative as root: each formal becomes
  // a BoundInput over its argument, and the record is proved again there.
  PureCalculusBuilder callee = make({real()}, {FormalComponent{0, {}}}, real());
  const auto record = differentiate_pure_operator(callee, 0, 0);
  ASSERT_TRUE(record.has_value());
  const PureOperatorDefinition identity = finish(callee, 0);
  PureCalculusBuilder b = make({real()}, {FormalComponent{0, {}}, Neg{0}}, real());
  const std::vector<CalculusNodeId> negated{1};
  EXPECT_EQ(inline_pure_operator(b, identity, negated), 2u);
  EXPECT_EQ(appended(b, 2), (std::vector<CalculusNode>{BoundInput{1}, Rational{{1, 1}, {}},
                                                       Differentiated{3, 2, 2}}));

  // Without the BoundInput the record's input would be the Neg node, which
  // no derivative may be taken with respect to.
  PureCalculusBuilder f = square_plus_constant(real(length()));
  const auto df = differentiate_pure_operator(f, 3, 0);
  ASSERT_TRUE(df.has_value());
  const PureOperatorDefinition derivative = finish(f, *df);
  PureCalculusBuilder caller = make({real(length())}, {FormalComponent{0, {}}, Neg{0}}, real());
  const auto inlined = inline_pure_operator(caller, derivative, negated);
  ASSERT_TRUE(inlined.has_value()) << fmt_pure_calculus_error(inlined.error());
  EXPECT_TRUE(std::holds_alternative<Differentiated>(caller.nodes()[*inlined]));
}

// Inlining a callee with its recorded derivative and then differentiating
// the inlined body in the caller give the same derivative graph: the
// recorded derivative with respect to the callee's formal is the caller's
// derivative with respect to the argument that formal is bound to.
TEST(PureComposition, DerivativeCommutesWithInlining) {
  PureCalculusBuilder f = square_plus_constant();
  const auto df = differentiate_pure_operator(f, 3, 0);
  ASSERT_TRUE(df.has_value());
  const PureOperatorDefinition with_record = finish(f, 3);

  PureCalculusBuilder caller = make({real(length())}, {FormalComponent{0, {}}}, real(length(2)));
  const std::vector<CalculusNodeId> args{0};
  const auto body = inline_pure_operator(caller, with_record, args);
  ASSERT_TRUE(body.has_value()) << fmt_pure_calculus_error(body.error());
  // The callee's record lands as the caller's last node.
  const auto& inlined_record = std::get<Differentiated>(caller.nodes().back());
  EXPECT_EQ(inlined_record.source, *body);

  PureCalculusBuilder differentiated = caller;
  const auto caller_record = differentiate_pure_operator(differentiated, *body, 0);
  ASSERT_TRUE(caller_record.has_value());
  const auto& derived = std::get<Differentiated>(differentiated.nodes()[*caller_record]);
  EXPECT_TRUE(derivative_graphs_equal(caller.nodes(), inlined_record.value, differentiated.nodes(),
                                      derived.value,
                                      static_cast<CalculusNodeId>(caller.node_count())));
  // Both graphs close into valid definitions.
  EXPECT_TRUE(finish_pure_operator_definition(caller, *body));
  EXPECT_TRUE(finish_pure_operator_definition(differentiated, *body));
}

TEST(PureComposition, Refusals) {
  const PureOperatorDefinition f = finish(square_plus_constant(), 3);
  const PureValueClass vector{1, 3, std::nullopt, std::nullopt};
  const PureOperatorDefinition vector_formal =
      finish(make({vector}, {FormalComponent{0, {FixedAxis{0}}}}), 0);
  const PureOperatorDefinition vector_result =
      finish(make({PureValueClass{}}, {FormalComponent{0, {}}}, vector), 0);
  const PureOperatorDefinition delta =
      finish(make({real()}, {KroneckerDelta{FixedAxis{0}, FixedAxis{1}}}), 0);
  const PureOperatorDefinition two = finish(make({real(), real()}, {FormalComponent{1, {}}}), 0);
  const PureOperatorDefinition real_formal = finish(make({real()}, {FormalComponent{0, {}}}), 0);

  // Caller: 0 a length, 1 a Complex, 2 a Boolean, 3 a dimensionless Real.
  const auto caller = [] {
    return make(
        {real(length()), real(DimExponents{}, ScalarDomain::Complex), real()},
        {FormalComponent{0, {}}, FormalComponent{1, {}}, Boolean{true}, FormalComponent{2, {}}});
  };
  struct Case {
    const char* name;
    const PureOperatorDefinition& callee;
    std::vector<CalculusNodeId> args;
    PureCalculusError expected;
  };
  const std::vector<Case> cases = {
      {"one argument for two formals", two, {0}, Kind::ArityMismatch},
      // The shape is refused before any argument is looked at.
      {"a vector formal", vector_formal, {9}, Kind::FormalTypeMismatch},
      {"a vector result", vector_result, {9}, Kind::FormalTypeMismatch},
      {"an argument beyond the nodes", f, {4}, Kind::InvalidNode},
      {"a Complex argument for a Real formal", real_formal, {1}, Kind::FormalTypeMismatch},
      {"a Boolean argument", real_formal, {2}, Kind::FormalTypeMismatch},
      {"an argument of another dimension", f, {3}, Kind::AdditiveDimensionMismatch},
      {"a Kronecker delta in the callee", delta, {3}, Kind::FormalTypeMismatch},
  };
  for (const Case& c : cases) {
    PureCalculusBuilder b = caller();
    EXPECT_EQ(inline_pure_operator(b, c.callee, c.args), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(b.node_count(), 4u) << c.name;
  }
}

TEST(PureComposition, NodeLimitCountsPushedNodes) {
  // Seven nodes to push: -(-(-(-(-(-(-x))))))) has one FormalComponent.
  const auto chain = [](std::size_t negations) {
    std::vector<CalculusNode> nodes{FormalComponent{0, {}}};
    for (CalculusNodeId i = 0; i < negations; ++i) nodes.push_back(Neg{i});
    return finish(make({real()}, nodes), static_cast<CalculusNodeId>(negations));
  };
  PureCalculusBuilder b = make({real()}, {FormalComponent{0, {}}});
  while (b.node_count() < 4090) ASSERT_TRUE(push_calculus_node(b, Rational{}));
  const std::vector<CalculusNodeId> args{0};
  EXPECT_EQ(inline_pure_operator(b, chain(7), args),
            std::unexpected(PureCalculusError(Kind::NodeLimit)));
  EXPECT_EQ(b.node_count(), 4090u);
  EXPECT_TRUE(inline_pure_operator(b, chain(6), args));
  EXPECT_EQ(b.node_count(), kMaxCalculusNodes);
}

TEST(PureComposition, PublicActionEntries) {
  PureCalculusBuilder b =
      make({real(length()), real()}, {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1},
                                      Rational{{2, 1}, length()}, Rational{{1, 1}, length(-1)}});
  EXPECT_EQ(push_tangent_action(b, 2, {}), std::unexpected(PureCalculusError(Kind::FormalLimit)));
  const std::vector<TangentDirection> too_many(65, TangentDirection{0, 3});
  EXPECT_EQ(push_tangent_action(b, 2, too_many),
            std::unexpected(PureCalculusError(Kind::FormalLimit)));

  const std::vector<TangentDirection> along_x{{0, 3}};
  const auto tangent = push_tangent_action(b, 2, along_x);
  ASSERT_TRUE(tangent.has_value());
  EXPECT_TRUE(std::holds_alternative<Mul>(b.nodes()[*tangent]));
  EXPECT_EQ(std::get<Mul>(b.nodes()[*tangent]).right, 3u);

  const std::vector<std::uint16_t> both{0, 1};
  const auto block = push_cotangent_block(b, 2, 4, both);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->size(), 2u);
  const std::vector<std::uint16_t> repeated{1, 1};
  EXPECT_EQ(push_cotangent_block(b, 2, 4, repeated),
            std::unexpected(PureCalculusError(Kind::ArityMismatch)));
}

}  // namespace
}  // namespace zentar::schema
