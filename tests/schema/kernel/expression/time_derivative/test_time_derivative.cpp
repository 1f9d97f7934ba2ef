#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/expression/time_derivative/projection.hpp"
#include "schema/kernel/expression/time_derivative/projection_maps.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "time_derivative_graph.hpp"

namespace zentar::schema {
namespace {

using testing::TimeDerivativeGraph;
using Error = TimeDerivativeProofError;
using Poly = TimeDerivativePolynomial;
using MapKind = CoordinateMapFactorKind;

// Builds storage and accumulation in one graph and returns their ids.
using ProofFixture = std::function<std::pair<ExprId, ExprId>(TimeDerivativeGraph&)>;

// 0 for success, else the error kind.
std::uint16_t prove(const ProofFixture& fixture) {
  TimeDerivativeGraph g;
  const auto [storage, accumulation] = fixture(g);
  const ExprDag dag = g.finish();
  const auto proved = prove_storage_accumulation(dag, storage, accumulation);
  return proved ? 0 : proved.error().kind;
}

// A two-formal definition of real scalars whose root `make` builds.
PureOperatorDefinition binary_definition(
    const std::function<CalculusNodeId(PureCalculusBuilder&)>& make) {
  const PureValueClass real{std::nullopt, std::nullopt, core::DimExponents{},
                            core::ScalarDomain::Real};
  auto builder = new_pure_operator_builder(std::vector<PureValueClass>{real, real}, real);
  EXPECT_TRUE(builder.has_value());
  const CalculusNodeId root = make(*builder);
  auto definition = finish_pure_operator_definition(std::move(*builder), root);
  EXPECT_TRUE(definition.has_value());
  return std::move(definition).value();
}

CalculusNodeId push(PureCalculusBuilder& b, CalculusNode node) {
  return push_calculus_node(b, std::move(node)).value();
}

struct ProofCase {
  const char* name;
  ProofFixture fixture;
  std::uint16_t kind;
};

TEST(TimeDerivativeProof, StorageAccumulationCases) {
  const PureOperatorDefinition product = binary_definition([](PureCalculusBuilder& b) {
    const auto x = push(b, calculus::FormalComponent{0, {}});
    const auto y = push(b, calculus::FormalComponent{1, {}});
    return push(b, calculus::Mul{x, y});
  });
  const PureOperatorDefinition selection = binary_definition([](PureCalculusBuilder& b) {
    const auto x = push(b, calculus::FormalComponent{0, {}});
    const auto y = push(b, calculus::FormalComponent{1, {}});
    const auto less = push(b, calculus::Compare{Comparison::Less, x, y});
    return push(b, calculus::Select{less, x, y});
  });
  const std::vector<ProofCase> cases = {
      {"rate of a state",
       [](auto& g) {
         return std::pair{g.field(1), g.rate(1)};
       },
       0},
      {"twice the rate",
       [](auto& g) {
         const ExprId x = g.field(1);
         return std::pair{x, g.mul(g.constant(2), g.rate(1))};
       },
       Error::kNotTimeDerivative},
      {"square",
       [](auto& g) {
         const ExprId x = g.field(1);
         const ExprId s = g.mul(x, x);
         return std::pair{s, g.mul(g.constant(2), x, g.rate(1))};
       },
       0},
      {"square, factors in any order",
       [](auto& g) {
         const ExprId x = g.field(1);
         const ExprId s = g.mul(x, x);
         const ExprId r = g.rate(1);
         return std::pair{s, g.add(g.mul(r, x), g.mul(x, r))};
       },
       0},
      {"cube through PowI",
       [](auto& g) {
         const ExprId x = g.field(1);
         const ExprId s = g.powi(x, 3);
         return std::pair{s, g.mul(g.constant(3), g.powi(x, 2), g.rate(1))};
       },
       0},
      {"time",
       [](auto& g) {
         return std::pair{g.time(), g.constant(1)};
       },
       0},
      {"parameter times state",
       [](auto& g) {
         const ExprId p = g.parameter(50);
         const ExprId s = g.mul(p, g.field(1));
         return std::pair{s, g.mul(p, g.rate(1))};
       },
       0},
      {"difference of states",
       [](auto& g) {
         const ExprId s = g.sub(g.field(1), g.neg(g.field(2)));
         return std::pair{s, g.add(g.rate(1), g.rate(2))};
       },
       0},
      {"rate in the storage",
       [](auto& g) {
         return std::pair{g.rate(1), g.constant(0)};
       },
       Error::kUnsupportedStorageSymbol},
      {"second-order rate in the accumulation",
       [](auto& g) {
         return std::pair{g.field(1), g.rate(1, 2)};
       },
       Error::kNotRealScalarPolynomial},
      {"Pre in the storage",
       [](auto& g) {
         return std::pair{g.symbol({symbol::Pre{g.id(1)}}), g.constant(0)};
       },
       Error::kUnsupportedStorageSymbol},
      {"Pre in the accumulation",
       [](auto& g) {
         return std::pair{g.field(1), g.symbol({symbol::Pre{g.id(1)}})};
       },
       Error::kNotRealScalarPolynomial},
      {"division",
       [](auto& g) {
         const ExprId s = g.node(ExprNode{expr::Div{g.field(1), g.parameter(50)}});
         return std::pair{s, g.rate(1)};
       },
       Error::kNotRealScalarPolynomial},
      {"unary mathematics in the accumulation",
       [](auto& g) {
         const ExprId x = g.field(1);
         return std::pair{x, g.node(ExprNode{expr::UnaryMath{UnaryMathFunction::Sin, g.rate(1)}})};
       },
       Error::kNotRealScalarPolynomial},
      {"selection",
       [](auto& g) {
         const ExprId x = g.field(1);
         const ExprId c = g.node(ExprNode{expr::Compare{Comparison::Less, x, g.constant(1)}});
         return std::pair{g.node(ExprNode{expr::Select{c, x, x}}), g.rate(1)};
       },
       Error::kNotRealScalarPolynomial},
      {"boolean literal",
       [](auto& g) {
         return std::pair{g.node(ExprNode{expr::Constant{core::value_literal_from_boolean(true)}}),
                          g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"exact decimal constant",
       [](auto& g) {
         return std::pair{g.constant(0.1), g.constant(0)};
       },
       0},
      {"tiny constant",
       [](auto& g) {
         return std::pair{g.constant(1e-30), g.constant(0)};
       },
       Error::kLiteralOutOfRange},
      {"huge constant",
       [](auto& g) {
         return std::pair{g.constant(1e19), g.constant(0)};
       },
       Error::kLiteralOutOfRange},
      {"zero constant is the zero polynomial",
       [](auto& g) {
         const ExprId x = g.field(1);
         return std::pair{g.add(x, g.constant(0)), g.add(g.rate(1), g.constant(0))};
       },
       0},
      {"exponent zero",
       [](auto& g) {
         return std::pair{g.powi(g.field(1), 0), g.constant(0)};
       },
       0},
      {"negative exponent",
       [](auto& g) {
         return std::pair{g.powi(g.field(1), -1), g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"coefficient overflow",
       [](auto& g) {
         const ExprId c = g.constant(std::ldexp(1.0, 62));
         return std::pair{g.mul(c, c), g.constant(0)};
       },
       static_cast<std::uint16_t>(PureCalculusErrorKind::RationalOverflow)},
      {"coordinate partial in the storage",
       [](auto& g) {
         return std::pair{g.partial(g.field(1), g.coordinate(0)), g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"polynomial application",
       [&product](auto& g) {
         const ExprId x = g.field(1);
         const ExprId y = g.field(2);
         const ExprId s = g.apply(product, {x, y});
         return std::pair{s, g.add(g.mul(g.rate(1), y), g.mul(x, g.rate(2)))};
       },
       0},
      {"application holding a selection",
       [&selection](auto& g) {
         const ExprId x = g.field(1);
         return std::pair{g.apply(selection, {x, g.field(2)}), g.rate(1)};
       },
       Error::kNotRealScalarPolynomial},
  };
  for (const ProofCase& c : cases) EXPECT_EQ(prove(c.fixture), c.kind) << c.name;
}

TEST(TimeDerivativeProof, GraphSizeAndBudget) {
  TimeDerivativeGraph large;
  ExprId x = large.field(1);
  while (large.last() + 1 < kMaxTimeDerivativeProofNodes + 1) x = large.neg(x);
  const ExprDag too_many = large.finish();
  ASSERT_EQ(too_many.nodes().size(), 4097u);
  EXPECT_EQ(prove_storage_accumulation(too_many, 0, 0).error().kind, Error::kWorkBoundExceeded);

  // (x1 + ... + x10)^4 has 715 terms; each negation of it is charged its
  // whole size, so 80 of them exceed the budget.
  TimeDerivativeGraph heavy;
  ExprId sum = heavy.field(1);
  for (std::uint64_t f = 2; f <= 10; ++f) sum = heavy.add(sum, heavy.field(f));
  ExprId value = heavy.powi(sum, 4);
  for (int i = 0; i < 80; ++i) value = heavy.neg(value);
  const ExprDag expensive = heavy.finish();
  EXPECT_EQ(prove_storage_accumulation(expensive, value, value).error().kind,
            Error::kWorkBoundExceeded);

  TimeDerivativeGraph small;
  small.field(1);
  const ExprDag one = small.finish();
  EXPECT_EQ(prove_storage_accumulation(one, 1, 0).error().kind, Error::kInvalidExpression);
}

TEST(TimeDerivativeProof, ErrorTexts) {
  const std::vector<std::pair<std::uint16_t, std::string>> texts = {
      {18, "time-derivative proof references an invalid expression"},
      {19, "time-derivative proof requires a real scalar polynomial"},
      {20, "storage uses an unsupported time-dependent symbol"},
      {21, "time-derivative proof literal exceeds exact rational bounds"},
      {22, "time-derivative proof exact polynomial arithmetic failed"},
      {23, "time-derivative proof exceeds its work bound"},
      {24, "accumulation is not the exact first time derivative of storage"},
  };
  for (const auto& [kind, text] : texts) EXPECT_EQ(proof_error_text(kind), text);
  for (std::uint16_t kind = 0; kind <= 17; ++kind) {
    EXPECT_EQ(proof_error_text(kind), "time-derivative proof exact polynomial arithmetic failed");
  }
  EXPECT_EQ(proof_error_text(25), "time-derivative proof exact polynomial arithmetic failed");
}

TEST(TimeDerivativeProof, BudgetChargeLeavesCountOnFailure) {
  TimeDerivativeBudget budget{10};
  EXPECT_TRUE(budget.charge(10).has_value());
  EXPECT_EQ(budget.charge(1).error().kind, Error::kWorkBoundExceeded);
  EXPECT_EQ(budget.remaining, 0u);
}

// --- coordinate maps ---------------------------------------------------------

TEST(TimeDerivativeMaps, ProofsThroughMapFactors) {
  const std::vector<ProofCase> cases = {
      {"static map factor has no rate",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J =
             g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.constant(2), X0)}});
         const ExprId s = g.mul(J, g.field(1));
         const ExprId action = g.action(J, g.time(), {g.constant(0)});
         return std::pair{s, g.add(g.mul(J, g.rate(1)), g.mul(action, g.field(1)))};
       },
       0},
      {"orientation never moves",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::Orientation, {X0}, {{x0, g.mul(g.time(), X0)}});
         return std::pair{g.mul(J, g.field(1)), g.mul(J, g.rate(1))};
       },
       0},
      {"moving map factor",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.time(), X0)}});
         const ExprId u = g.field(1);
         const ExprId s = g.mul(J, u);
         const ExprId dJ = g.action(J, g.time(), {X0});
         return std::pair{s, g.add(g.mul(J, g.rate(1)), g.mul(u, dJ))};
       },
       0},
      {"moving map factor without its rate",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.time(), X0)}});
         return std::pair{g.mul(J, g.field(1)), g.mul(J, g.rate(1))};
       },
       Error::kNotTimeDerivative},
      {"action along a parameter",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.time(), X0)}});
         return std::pair{J, g.action(J, g.parameter(50), {X0})};
       },
       Error::kNotTimeDerivative},
      {"action with one direction too few",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId X1 = g.coordinate(1);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId x1 = g.coordinate(1, 901, 901);
         const ExprId J =
             g.map_factor(MapKind::VolumeScale, {X0, X1}, {{x0, g.mul(g.time(), X0)}, {x1, X1}});
         return std::pair{J, g.action(J, g.time(), {X0})};
       },
       Error::kNotTimeDerivative},
      {"action with a wrong direction",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.time(), X0)}});
         return std::pair{J, g.action(J, g.time(), {g.constant(1)})};
       },
       Error::kNotTimeDerivative},
      {"action in the storage",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, X0}});
         return std::pair{g.action(J, g.time(), {g.constant(0)}), g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"point assignment with a rate",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, g.mul(g.rate(1), X0)}});
         return std::pair{g.constant(0), J};
       },
       Error::kNotRealScalarPolynomial},
      {"pulled-back map factor",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, X0}});
         return std::pair{g.pullback(g.mul(J, g.field(1)), {X0}, {{x0, X0}}), g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"Field inside a pullback nested in a point",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId inner = g.pullback(g.field(1), {X0}, {{x0, X0}});
         const ExprId J = g.map_factor(MapKind::VolumeScale, {X0}, {{x0, inner}});
         return std::pair{J, g.constant(0)};
       },
       Error::kNotRealScalarPolynomial},
      {"pulled-back Field through a moving map",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId X1 = g.coordinate(1);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const ExprId x1 = g.coordinate(1, 901, 901);
         const std::vector<ExprIdPair> at{{x0, g.mul(g.time(), X0)}, {x1, X1}};
         const ExprId s = g.pullback(g.field(1), {X0, X1}, at);
         const ExprId rate = g.pullback(g.rate(1), {X0, X1}, at);
         const ExprId slope = g.pullback(g.partial(g.field(1), x0), {X0, X1}, at);
         return std::pair{s, g.add(rate, g.mul(slope, X0))};
       },
       0},
      {"pulled-back Field without the transport term",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         const std::vector<ExprIdPair> at{{x0, g.mul(g.time(), X0)}};
         const ExprId s = g.pullback(g.field(1), {X0}, at);
         return std::pair{s, g.pullback(g.rate(1), {X0}, at)};
       },
       Error::kNotTimeDerivative},
      {"pulled-back partial along a source coordinate",
       [](auto& g) {
         const ExprId X0 = g.coordinate(0);
         const ExprId x0 = g.coordinate(0, 901, 901);
         return std::pair{g.constant(0), g.pullback(g.partial(g.field(1), X0), {X0}, {{x0, X0}})};
       },
       Error::kNotRealScalarPolynomial},
  };
  for (const ProofCase& c : cases) EXPECT_EQ(prove(c.fixture), c.kind) << c.name;
}

TEST(TimeDerivativeMaps, RecordsAreInternedOncePerMap) {
  TimeDerivativeGraph g;
  const ExprId X0 = g.coordinate(0);
  const ExprId x0 = g.coordinate(0, 901, 901);
  const ExprId u = g.field(1);
  const ExprId point = g.mul(u, X0);
  const ExprId first = g.map_factor(MapKind::SignedJacobian, {X0}, {{x0, point}});
  const ExprId second = g.map_factor(MapKind::SignedJacobian, {X0}, {{x0, point}});
  const ExprId pulled = g.pullback(u, {X0}, {{x0, point}});
  const ExprId root = g.add(g.sub(first, second), pulled);
  const ExprDag dag = g.finish();

  TimeDerivativeBudget budget;
  TimeDerivativeMaps maps;
  const auto projected =
      project_time_derivative_polynomial(dag, root, ProjectionSide::Storage, budget, maps);
  ASSERT_TRUE(projected.has_value());
  ASSERT_EQ(maps.map_factors.size(), 2u);
  EXPECT_EQ(maps.map_factors[0].kind, MapRecordKind::SignedJacobian);
  EXPECT_EQ(maps.map_factors[1].kind, MapRecordKind::Pullback);
  // J - J cancels; the pulled-back Field remains as one mapped-field atom.
  ASSERT_EQ(maps.mapped_fields.size(), 1u);
  EXPECT_EQ(*projected,
            variable_polynomial(indexed_atom(TimeDerivativeAtom::Kind::MappedField, 0)));

  // The point u·X0 moves with the Field: its rate is rate(u)·X0.
  Poly expected_rate;
  ASSERT_TRUE(expected_rate
                  .add_term({rate_atom(TimeDerivativeGraph::id(1)),
                             coordinate_atom(symbol::Coordinate{TimeDerivativeGraph::id(900),
                                                                TimeDerivativeGraph::id(900), 0})},
                            ExactRational{1, 1})
                  .has_value());
  EXPECT_EQ(maps.map_factors[0].point_rates, std::vector<Poly>{expected_rate});
  EXPECT_TRUE(map_factor_is_moving(maps, 0));
  EXPECT_LT(budget.remaining, kTimeDerivativeProofBudget);
}

}  // namespace
}  // namespace zentar::schema
