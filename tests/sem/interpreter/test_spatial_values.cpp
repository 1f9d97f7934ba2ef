#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "program_fixture.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/spatial_values.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using schema::BoundarySide;
using schema::ExprId;

// The box 5 = [0 m, 4 m]^2 with its lower x face 6; Parameters 20 (2.5, a
// scalar), 21 (63 components) and 22 (complex); the Field 30.
const SemanticProgram& fixture() {
  static const SemanticProgram program = [] {
    ProgramBuilder b;
    b.box(5, {{fixed(0.0), fixed(4.0)}, {fixed(0.0), fixed(4.0)}});
    b.face(6, 5, 0, BoundarySide::Lower);
    b.parameter(20, real(2.5));
    b.parameter(21,
                core::ValueLiteral{*core::new_value_type(core::ScalarDomain::Real, {}, {63}, false),
                                   core::payload::Zero{}});
    b.field(30);
    auto admitted = b.admit();
    EXPECT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
    return std::move(admitted).value();
  }();
  return program;
}

// Parameters come from the program's bound values.
class ProgramParameters final : public ValueSource {
 public:
  core::Expected<core::ValueLiteral> value(const DemandRequest& request,
                                           const EvaluationPoint* point) override {
    return demand(request, point);
  }
  core::Expected<core::ValueLiteral> demand(const DemandRequest& request,
                                            const EvaluationPoint*) override {
    const auto& symbol = std::get<schema::ExprSymbol>(request);
    const auto& parameter = std::get<schema::symbol::Parameter>(symbol.value);
    ++reads;
    return fixture().parameter_values.at(par(parameter.id.low));
  }
  int reads = 0;
};

schema::ExprSymbol coordinate(std::uint64_t support, std::uint64_t axis) {
  return {schema::symbol::Coordinate{u(support), u(5), axis}};
}

EvaluationPoint volume_point(double x, double y) {
  return EvaluationPoint{
      u(5), {{dom(5), 0, x, length()}, {dom(5), 1, y, length()}}, PointSide::None};
}

struct Evaluated {
  std::vector<double> components;
  std::string failure;  // "CODE: message"
};

Evaluated evaluate(const schema::ExprDag& graph, ExprId root, const EvaluationPoint& point,
                   std::uint64_t work = 0) {
  ProgramParameters parameters;
  auto value =
      evaluate_spatial_polynomial(fixture(), rel(90), graph, root, point, work, parameters);
  if (!value) return {{}, std::string(value.error().code.text()) + ": " + value.error().message};
  std::vector<double> out;
  const auto components = core::literal_floating_components(*value);
  for (const auto& [re, im] : *components) out.push_back(re);
  return {out, ""};
}

constexpr const char* kPrefix = "ZT0001: analytic spatial expression: ";

TEST(SpatialPolynomial, GradientsDivergencesAndPowers) {
  Expr e;
  const ExprId x = e.symbol(coordinate(5, 0));
  const ExprId y = e.symbol(coordinate(5, 1));
  const ExprId xy = e.mul(x, y);
  const ExprId grad = e.add(schema::ExprNode{schema::expr::Gradient{xy}});
  const ExprId x0 = e.add(schema::ExprNode{schema::expr::PowI{x, 0}});
  const ExprId x2 = e.add(schema::ExprNode{schema::expr::PowI{x, 2}});
  const ExprId y3 = e.add(schema::ExprNode{schema::expr::PowI{y, 3}});
  const ExprId radius = e.plus(e.mul(x2, y), y3);
  const ExprId laplacian = e.add(schema::ExprNode{
      schema::expr::Divergence{e.add(schema::ExprNode{schema::expr::Gradient{radius}})}});
  const ExprId scaled = e.sub(e.mul(e.parameter(20), x), y);
  const schema::ExprDag graph = e.finish({grad, x0, laplacian, scaled});
  const EvaluationPoint point = volume_point(2.0, 3.0);

  EXPECT_EQ(evaluate(graph, grad, point).components, (std::vector<double>{3.0, 2.0}));
  EXPECT_EQ(evaluate(graph, x0, point).components, (std::vector<double>{1.0}));
  // The Laplacian of x^2 y + y^3 is 2y + 6y.
  EXPECT_EQ(evaluate(graph, laplacian, point).components, (std::vector<double>{24.0}));
  EXPECT_EQ(evaluate(graph, scaled, point).components, (std::vector<double>{2.0}));
}

// The demand evaluator hands spatial operators at a point to this
// evaluator, with its own value source for the Parameters.
TEST(SpatialPolynomial, ReachedThroughDemandEvaluation) {
  Expr e;
  const ExprId x = e.symbol(coordinate(5, 0));
  const ExprId y = e.symbol(coordinate(5, 1));
  const ExprId grad = e.add(schema::ExprNode{schema::expr::Gradient{e.mul(x, y)}});
  const schema::ExprDag graph = e.finish({grad});
  const EvaluationPoint point = volume_point(2.0, 3.0);
  auto values = evaluate_graph_at_point(rel(90), std::make_shared<ProgramParameters>(), graph,
                                        fixture(), &point);
  ASSERT_TRUE(values.has_value()) << values.error().message;
  const auto components = core::literal_floating_components(values->front());
  ASSERT_TRUE(components.has_value());
  EXPECT_EQ((*components)[0].first, 3.0);
  EXPECT_EQ((*components)[1].first, 2.0);
  // Without a point the program is not kept either, so nothing can be
  // differentiated.
  auto pointless = evaluate_graph_at_point(rel(90), std::make_shared<ProgramParameters>(), graph,
                                           fixture(), nullptr);
  ASSERT_FALSE(pointless.has_value());
  EXPECT_EQ(pointless.error().message,
            "analytic spatial evaluation requires its exact KernelProgram");
}

// square(a) = a * a over any real scalar.
schema::PureOperatorDefinition square_operator() {
  const schema::PureValueClass scalar{std::nullopt, std::nullopt, std::nullopt,
                                      core::ScalarDomain::Real};
  auto builder = schema::new_pure_operator_builder(scalar, scalar);
  EXPECT_TRUE(builder.has_value());
  const auto a = schema::push_calculus_node(*builder, schema::calculus::FormalComponent{0, {}});
  const auto product = schema::push_calculus_node(*builder, schema::calculus::Mul{*a, *a});
  auto definition = schema::finish_pure_operator_definition(std::move(*builder), *product);
  EXPECT_TRUE(definition.has_value());
  return std::move(*definition);
}

TEST(SpatialPolynomial, PureApplicationsAreInlinedAndDifferentiated) {
  schema::ExprDagBuilder builder;
  const ExprId x =
      *schema::push_expr_node(builder, schema::ExprNode{schema::expr::Symbol{coordinate(5, 0)}});
  const ExprId y =
      *schema::push_expr_node(builder, schema::ExprNode{schema::expr::Symbol{coordinate(5, 1)}});
  const ExprId xy = *schema::push_expr_node(builder, schema::ExprNode{schema::expr::Mul{x, y}});
  const ExprId squared = *schema::add_pure_operator_application(builder, square_operator(), xy);
  const ExprId grad =
      *schema::push_expr_node(builder, schema::ExprNode{schema::expr::Gradient{squared}});
  auto graph = schema::finish_expr_dag(std::move(builder), grad);
  ASSERT_TRUE(graph.has_value());
  // grad (xy)^2 = (2 x y^2, 2 x^2 y) at (2, 3).
  EXPECT_EQ(evaluate(*graph, grad, volume_point(2.0, 3.0)).components,
            (std::vector<double>{36.0, 24.0}));
}

TEST(SpatialPolynomial, NormalComponentOnALowerFaceIsNegated) {
  Expr e;
  const ExprId x = e.symbol(coordinate(5, 0));
  const ExprId y = e.symbol(coordinate(5, 1));
  const ExprId grad = e.add(schema::ExprNode{schema::expr::Gradient{e.mul(x, y)}});
  const ExprId normal = e.add(schema::ExprNode{schema::expr::NormalComponent{grad, u(6)}});
  const ExprId trace = e.add(schema::ExprNode{schema::expr::Trace{e.mul(x, y), u(6)}});
  const schema::ExprDag graph = e.finish({normal, trace});
  const EvaluationPoint on_face{
      u(6), {{dom(5), 0, 0.0, length()}, {dom(5), 1, 3.0, length()}}, PointSide::None};
  // The outward normal of the lower x face is -x: -(d(xy)/dx) = -y.
  EXPECT_EQ(evaluate(graph, normal, on_face).components, (std::vector<double>{-3.0}));
  EXPECT_EQ(evaluate(graph, trace, on_face).components, (std::vector<double>{0.0}));
}

TEST(SpatialPolynomial, Refusals) {
  Expr e;
  const ExprId x = e.symbol(coordinate(5, 0));
  const ExprId y = e.symbol(coordinate(5, 1));
  const ExprId negative = e.add(schema::ExprNode{schema::expr::PowI{x, -1}});
  const ExprId with_field = e.mul(x, e.field(30));
  const ExprId in_y = e.mul(x, y);
  const ExprId wide = e.mul(in_y, e.parameter(21));
  const ExprId constant = e.constant(real(1.0));
  const ExprId grad = e.add(schema::ExprNode{schema::expr::Gradient{in_y}});
  const schema::ExprDag graph = e.finish({negative, with_field, wide, constant, grad});
  const EvaluationPoint point = volume_point(2.0, 3.0);
  const EvaluationPoint only_x{u(5), {{dom(5), 0, 2.0, length()}}, PointSide::None};

  EXPECT_EQ(evaluate(graph, negative, point).failure,
            std::string(kPrefix) + "unsupported analytic polynomial operation");
  EXPECT_EQ(evaluate(graph, with_field, point).failure,
            std::string(kPrefix) +
                "only explicit coordinate polynomials are admitted; unknown Field derivatives "
                "require a reconstruction");
  EXPECT_EQ(evaluate(graph, in_y, only_x).failure,
            std::string(kPrefix) + "point omits an exact coordinate");
  EXPECT_EQ(evaluate(graph, wide, point).failure,
            std::string(kPrefix) + "polynomial inputs exceed the shared calculus bound");
  EXPECT_EQ(evaluate(graph, constant, point).failure,
            std::string(kPrefix) + "spatial expression belongs to a foreign point support");
  // Two result components on a nearly spent budget: no prefix.
  EXPECT_EQ(evaluate(graph, grad, point, 999999).failure,
            "ZT0001: expression evaluation exceeds the one-million component work budget");
}

TEST(SpatialPolynomial, UnravelsRowMajor) {
  const std::vector<std::uint32_t> extents{2, 3};
  EXPECT_EQ(unravel_component_index(extents, 0), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(unravel_component_index(extents, 4), (std::vector<std::uint32_t>{1, 1}));
  EXPECT_EQ(unravel_component_index(extents, 5), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(unravel_component_index({}, 0).empty());
}

}  // namespace
}  // namespace zentar::sem
