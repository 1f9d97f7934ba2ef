#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "program_fixture.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "sem/interpreter/coordinate_factors.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using schema::CoordinateMapFactorKind;
using schema::ExprId;

// Source box 2 = [1 m, 3 m] x [0 m, 1 m] of (r, theta); target box 3 =
// [-4 m, 4 m]^2 of (x, y); the small target box 4 = [0 m, 1 m]^2; the Field
// 30 on the source box (Representation 31); the Parameter 20 = 0.5 m.
const SemanticProgram& fixture() {
  static const SemanticProgram program = [] {
    ProgramBuilder b;
    b.box(2, {{fixed(1.0), fixed(3.0)}, {fixed(0.0), fixed(1.0)}});
    b.box(3, {{fixed(-4.0), fixed(4.0)}, {fixed(-4.0), fixed(4.0)}});
    b.square(4);
    b.parameter(20, real(0.5, length()));
    b.define(graph::RepresentationDefinition{graph::RepresentationId{u(31)}});
    b.field(30, real_type(length()));
    b.connect(fld(30), dom(2), EdgeKind::DefinedOn);
    b.connect(fld(30), id(OntologyKind::Representation, 31), EdgeKind::DefinedOn);
    auto admitted = b.admit();
    EXPECT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
    return std::move(admitted).value();
  }();
  return program;
}

class ProgramParameters final : public ValueSource {
 public:
  core::Expected<core::ValueLiteral> value(const DemandRequest& request,
                                           const EvaluationPoint* point) override {
    return demand(request, point);
  }
  core::Expected<core::ValueLiteral> demand(const DemandRequest& request,
                                            const EvaluationPoint*) override {
    const auto& symbol = std::get<schema::ExprSymbol>(request);
    if (const auto* p = std::get_if<schema::symbol::Parameter>(&symbol.value)) {
      return fixture().parameter_values.at(par(p->id.low));
    }
    return std::unexpected(core::new_error_diagnostic("ZT0502", "no value"));
  }
};

schema::ExprSymbol coordinate(std::uint64_t domain, std::uint64_t axis) {
  return {schema::symbol::Coordinate{u(domain), u(domain), axis}};
}

// The polar map x = r cos(theta / 1 m), y = r sin(theta / 1 m) and variants.
struct PolarMap {
  ExprId r, theta, x, y, small_x, small_y, tx, ty, shifted_x, field_x, vector;
  ExprId signed_factor, volume_factor, orientation_factor, swapped_factor, small_factor;
  std::optional<schema::ExprDag> graph;  // set once built
};

PolarMap polar_map() {
  schema::ExprDagBuilder b;
  const auto push = [&](schema::ExprNode node) {
    auto id = schema::push_expr_node(b, std::move(node));
    EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().message);
    return *id;
  };
  const auto symbol = [&](schema::ExprSymbol s) {
    return push(schema::ExprNode{schema::expr::Symbol{std::move(s)}});
  };
  PolarMap m{};
  m.r = symbol(coordinate(2, 0));
  m.theta = symbol(coordinate(2, 1));
  m.x = symbol(coordinate(3, 0));
  m.y = symbol(coordinate(3, 1));
  m.small_x = symbol(coordinate(4, 0));
  m.small_y = symbol(coordinate(4, 1));
  const ExprId unit = push(schema::ExprNode{schema::expr::Constant{real(1.0, length())}});
  const ExprId angle = push(schema::ExprNode{schema::expr::Div{m.theta, unit}});
  const ExprId cosine =
      push(schema::ExprNode{schema::expr::UnaryMath{schema::UnaryMathFunction::Cos, angle}});
  const ExprId sine =
      push(schema::ExprNode{schema::expr::UnaryMath{schema::UnaryMathFunction::Sin, angle}});
  m.tx = push(schema::ExprNode{schema::expr::Mul{m.r, cosine}});
  m.ty = push(schema::ExprNode{schema::expr::Mul{m.r, sine}});
  const ExprId p = symbol({schema::symbol::Parameter{u(20)}});
  m.shifted_x = push(schema::ExprNode{schema::expr::Add{m.tx, p}});
  const ExprId f = symbol({schema::symbol::Field{u(30)}});
  m.field_x = push(schema::ExprNode{schema::expr::Add{m.tx, f}});
  auto vector = core::value_literal_from_components(
      *core::new_value_type(core::ScalarDomain::Real, length(), {2}, false),
      std::vector<double>{1.0, 2.0});
  m.vector = push(schema::ExprNode{schema::expr::Constant{*vector}});
  const auto factor = [&](CoordinateMapFactorKind kind, std::vector<ExprId> source,
                          std::vector<schema::ExprIdPair> at) {
    auto id = schema::push_coordinate_map_factor(b, kind, std::move(source), std::move(at));
    EXPECT_TRUE(id.has_value());
    return *id;
  };
  const std::vector<schema::ExprIdPair> at{{m.x, m.tx}, {m.y, m.ty}};
  m.signed_factor = factor(CoordinateMapFactorKind::SignedJacobian, {m.r, m.theta}, at);
  m.volume_factor = factor(CoordinateMapFactorKind::VolumeScale, {m.r, m.theta}, at);
  m.orientation_factor = factor(CoordinateMapFactorKind::Orientation, {m.r, m.theta}, at);
  m.swapped_factor = factor(CoordinateMapFactorKind::SignedJacobian, {m.theta, m.r}, at);
  m.small_factor = factor(CoordinateMapFactorKind::SignedJacobian, {m.r, m.theta},
                          {{m.small_x, m.tx}, {m.small_y, m.ty}});
  auto graph = schema::finish_expr_dag(
      std::move(b),
      std::vector<ExprId>{m.signed_factor, m.volume_factor, m.orientation_factor, m.swapped_factor,
                          m.small_factor, m.shifted_x, m.field_x, m.vector});
  EXPECT_TRUE(graph.has_value()) << (graph ? "" : graph.error().message);
  m.graph.emplace(std::move(*graph));
  return m;
}

EvaluationPoint source_point(PointSide side = PointSide::None) {
  return EvaluationPoint{u(2), {{dom(2), 0, 2.0, length()}, {dom(2), 1, 0.3, length()}}, side};
}

struct Outcome {
  double value = NAN;
  std::string failure;  // "CODE: message"
};

Outcome factor_at(const PolarMap& m, ExprId node, CoordinateMapFactorKind kind,
                  std::vector<ExprId> sources, std::vector<schema::ExprIdPair> targets,
                  const EvaluationPoint* point,
                  std::optional<std::vector<ExprId>> directions = std::nullopt,
                  const SemanticProgram* program = &fixture()) {
  DemandContext context{rel(90), std::make_shared<ProgramParameters>(), &*m.graph, program, 0, 0};
  std::optional<std::span<const ExprId>> direction_span;
  if (directions) direction_span = std::span<const ExprId>(*directions);
  auto value = evaluate_map_factor(context, node, kind, sources, targets, point, direction_span);
  if (!value) return {NAN, std::string(value.error().code.text()) + ": " + value.error().message};
  const auto quantity = core::literal_real_quantity(*value);
  EXPECT_TRUE(quantity.has_value());
  return {quantity ? quantity->value : NAN, ""};
}

TEST(CoordinateMapFactors, PolarMapFactorsAndSelectorOrder) {
  const PolarMap m = polar_map();
  const EvaluationPoint point = source_point();
  const std::vector<schema::ExprIdPair> at{{m.x, m.tx}, {m.y, m.ty}};
  struct Case {
    const char* name;
    ExprId node;
    CoordinateMapFactorKind kind;
    std::vector<ExprId> sources;
    double expected;
  };
  const std::vector<Case> cases = {
      {"determinant",
       m.signed_factor,
       CoordinateMapFactorKind::SignedJacobian,
       {m.r, m.theta},
       2.0},
      {"volume", m.volume_factor, CoordinateMapFactorKind::VolumeScale, {m.r, m.theta}, 2.0},
      {"orientation",
       m.orientation_factor,
       CoordinateMapFactorKind::Orientation,
       {m.r, m.theta},
       1.0},
      {"swapped determinant",
       m.swapped_factor,
       CoordinateMapFactorKind::SignedJacobian,
       {m.theta, m.r},
       -2.0},
      {"swapped volume",
       m.swapped_factor,
       CoordinateMapFactorKind::VolumeScale,
       {m.theta, m.r},
       2.0},
      {"swapped orientation",
       m.swapped_factor,
       CoordinateMapFactorKind::Orientation,
       {m.theta, m.r},
       -1.0},
  };
  for (const Case& c : cases) {
    const Outcome got = factor_at(m, c.node, c.kind, c.sources, at, &point);
    EXPECT_EQ(got.failure, "") << c.name;
    EXPECT_NEAR(got.value, c.expected, 1e-14) << c.name;
  }
  // A Parameter in a target expression is a constant: the shift leaves the
  // determinant unchanged. Directions equal to the targets give det tr(I).
  EXPECT_NEAR(factor_at(m, m.signed_factor, CoordinateMapFactorKind::SignedJacobian, {m.r, m.theta},
                        {{m.x, m.shifted_x}, {m.y, m.ty}}, &point)
                  .value,
              2.0, 1e-14);
  EXPECT_NEAR(factor_at(m, m.signed_factor, CoordinateMapFactorKind::SignedJacobian, {m.r, m.theta},
                        at, &point, std::vector<ExprId>{m.tx, m.ty})
                  .value,
              4.0, 1e-14);
  EXPECT_EQ(factor_at(m, m.signed_factor, CoordinateMapFactorKind::Orientation, {m.r, m.theta}, at,
                      &point, std::vector<ExprId>{m.tx, m.ty})
                .value,
            0.0);
}

TEST(CoordinateMapFactors, Refusals) {
  const PolarMap m = polar_map();
  const EvaluationPoint point = source_point();
  const EvaluationPoint lower =
      EvaluationPoint{u(2), {{dom(2), 0, 2.0, length()}}, PointSide::Lower};
  const std::vector<schema::ExprIdPair> at{{m.x, m.tx}, {m.y, m.ty}};
  const auto det = CoordinateMapFactorKind::SignedJacobian;
  const std::vector<std::pair<Outcome, std::string>> cases = {
      {factor_at(m, m.signed_factor, det, {m.r, m.theta}, at, nullptr),
       "ZT0001: coordinate Jacobian requires its exact Model and source point"},
      {factor_at(m, m.signed_factor, det, {m.r, m.theta}, at, &point, std::nullopt, nullptr),
       "ZT0001: coordinate Jacobian requires its exact Model and source point"},
      {factor_at(m, m.signed_factor, det, {m.r, m.theta}, at, &lower),
       "ZT0001: one-sided Jacobian requires an admitted orientation transform"},
      {factor_at(m, m.signed_factor, det, {m.r, m.tx}, at, &point),
       "ZT0301: Jacobian source is not an exact coordinate"},
      {factor_at(m, m.signed_factor, det, {m.r, m.theta}, {{m.x, m.vector}, {m.y, m.ty}}, &point),
       "ZT0301: Jacobian requires one real scalar per target coordinate"},
      {factor_at(m, m.signed_factor, det, {m.r, m.theta}, {{m.x, m.field_x}, {m.y, m.ty}}, &point),
       "ZT0001: Jacobian of a spatial Field requires an admitted reconstruction derivative"},
      {factor_at(m, m.small_factor, det, {m.r, m.theta}, {{m.small_x, m.tx}, {m.small_y, m.ty}},
                 &point),
       "ZT0301: evaluation coordinate has wrong units or lies outside its exact support"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got.failure, expected);
}

TEST(CoordinateMapFactors, WorkIsChargedBeforeAnythingIsEvaluated) {
  const PolarMap m = polar_map();
  const EvaluationPoint point = source_point();
  DemandContext context{rel(90), std::make_shared<ProgramParameters>(), &*m.graph, &fixture(), 0,
                        999990};
  const std::vector<ExprId> sources{m.r, m.theta};
  const std::vector<schema::ExprIdPair> at{{m.x, m.tx}, {m.y, m.ty}};
  auto refused =
      evaluate_map_factor(context, m.signed_factor, CoordinateMapFactorKind::SignedJacobian,
                          sources, at, &point, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "expression evaluation exceeds the one-million component work budget");
}

TEST(FiniteMapFactors, DeterminantsConditioningAndDerivatives) {
  using K = CoordinateMapFactorKind;
  const std::vector<double> diagonal{2.0, 0.0, 0.0, -3.0};
  EXPECT_EQ(*factorize_finite_map(diagonal, 2, K::SignedJacobian), -6.0);
  EXPECT_EQ(*factorize_finite_map(diagonal, 2, K::VolumeScale), 6.0);
  EXPECT_EQ(*factorize_finite_map(diagonal, 2, K::Orientation), -1.0);
  const std::vector<double> identity{1.0, 0.0, 0.0, 1.0};
  // d det along I is det tr(J^-1) = -6 (1/2 - 1/3); the volume's takes the sign.
  EXPECT_NEAR(*finite_map_factor_derivative(diagonal, identity, 2, K::SignedJacobian), -1.0, 1e-15);
  EXPECT_NEAR(*finite_map_factor_derivative(diagonal, identity, 2, K::VolumeScale), 1.0, 1e-15);
  EXPECT_EQ(*finite_map_factor_derivative(diagonal, identity, 2, K::Orientation), 0.0);

  const auto failure = [](const core::Expected<double>& r) {
    return r ? std::string() : std::string(r.error().code.text()) + ": " + r.error().message;
  };
  EXPECT_EQ(
      failure(factorize_finite_map(std::vector<double>{1.0, 2.0, 2.0, 4.0}, 2, K::SignedJacobian)),
      "ZT0505: finite map inverse is numerically ill-conditioned: reciprocal infinity-norm "
      "estimate must exceed 64 binary64 epsilons");
  EXPECT_EQ(failure(factorize_finite_map(std::vector<double>{1e-200, 0.0, 0.0, 1e-200}, 2,
                                         K::VolumeScale)),
            "ZT0505: finite map determinant underflows binary64; numerical zero is not evidence "
            "of singularity");
  EXPECT_EQ(failure(finite_map_factor_derivative(diagonal, std::vector<double>{1.0}, 2,
                                                 K::SignedJacobian)),
            "ZT0301: coordinate-map tangent cardinality differs");
}

}  // namespace
}  // namespace zentar::sem
