// Node-by-node typing through the driver: each case types a small graph and
// compares the type of its root, or every error, by their exact renderings.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/spatial.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::ScalarDomain;
using core::Ulid;

// Fields from a table, coordinates against the supports of their Domains,
// boundary scopes from the same supports.
struct Scene {
  using Domain = R;
  using SymbolError = EmptySymbolError;
  std::map<Ulid, ExpressionType<R>> fields;
  std::map<Ulid, ExpressionSupport<R>> domains;

  std::expected<ExpressionType<R>, EmptySymbolError> type_symbol(const ExprSymbol& symbol) const {
    if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
      if (auto it = fields.find(field->id); it != fields.end()) return it->second;
    } else if (const auto* c = std::get_if<symbol::Coordinate>(&symbol.value)) {
      if (auto type = type_coordinate_symbol(R{core::OntologyKind::Domain, c->factor}, c->axis,
                                             domain_support(c->support))) {
        return *type;
      }
    }
    return std::unexpected(EmptySymbolError{});
  }
  std::optional<ExpressionSupport<R>> domain_support(const Ulid& id) const {
    if (auto it = domains.find(id); it != domains.end()) return it->second;
    return std::nullopt;
  }
};

// The type of the first root, or the rendered errors.
std::string run(ExprDag dag, const Scene& scene, RootContract contract = RootContract::Unchecked,
                std::optional<ExpressionSupport<R>> scope = {}) {
  auto outcome = type_expr_dag(std::move(dag), std::move(scope), scene, contract);
  if (!outcome) return "internal: " + outcome.error().message;
  if (!*outcome) return render_node_typing_errors(outcome->error());
  return render_expression_type((*outcome)->types[(*outcome)->dag.roots().front()]);
}

std::string text(const ExpressionType<R>& type) {
  return render_expression_type(type);
}
std::string error_at(ExprId node, const std::string& error) {
  return "[Type { node_index: " + std::to_string(node) + ", error: " + error + " }]";
}
std::string refused_field(ExprId node, std::uint64_t field) {
  return "Symbol { node_index: " + std::to_string(node) +
         ", symbol: " + debug_expr_symbol(ExprSymbol{symbol::Field{Ulid{0, field}}}) +
         ", error: () }";
}

core::ValueType with_frame(core::ValueType type, core::ValueFrame frame) {
  type.frame = frame;
  return type;
}
core::ValueType with_meaning(core::ValueType type, core::ValueMeaning meaning) {
  type.meaning = std::move(meaning);
  return type;
}
core::ValueType enum_value() {
  core::ValueType type = integer();
  type.scalar_domain = ScalarDomain::Enum;
  type.meaning = core::meaning::Enum{core::EnumId{Ulid{0, 4}}, 3};
  return type;
}
core::ValueType tensor(ScalarDomain domain, const core::DimExponents& d,
                       std::vector<std::uint32_t> extents) {
  return shaped(domain, d, std::move(extents), true);
}

const R kBody = domain_id(1);
const R kWall = domain_id(2);
const R kOther = domain_id(3);
const R kPlane = domain_id(4);
const R kSeam = domain_id(5);

// One node over Field 1, whose type is the case's operand.
struct NodeCase {
  std::string name;
  ExpressionType<R> operand;
  std::function<ExprNode(ExprId)> node;
  std::string expected;  // a rendered type, or the rendered errors
};

void check_nodes(const Scene& base, const std::vector<NodeCase>& cases) {
  for (const NodeCase& c : cases) {
    Scene scene = base;
    scene.fields[Ulid{0, 1}] = c.operand;
    GraphBuilder g;
    const ExprId operand = g.field(1);
    EXPECT_EQ(run(g.finish({g.push(c.node(operand))}), scene), c.expected) << c.name;
  }
}

template <class N>
std::function<ExprNode(ExprId)> unary() {
  return [](ExprId s) { return ExprNode{N{s}}; };
}
template <class N>
std::function<ExprNode(ExprId)> on(std::uint64_t domain) {
  return [domain](ExprId s) { return ExprNode{N{s, Ulid{0, domain}}}; };
}

Scene scene_with_boundaries() {
  Scene scene;
  scene.domains[Ulid{0, 1}] = volume(kBody, 3);
  scene.domains[Ulid{0, 2}] = boundary(kWall, kBody, 3);
  scene.domains[Ulid{0, 3}] = volume(kOther, 3);
  scene.domains[Ulid{0, 5}] = ExpressionSupport<R>{
      support::PhysicalInterface<R>{kSeam, {kWall, domain_id(6)}, {kBody, kPlane}, 3}};
  return scene;
}

TEST(InferenceDispatch, SpatialDerivatives) {
  const auto body = volume(kBody, 3);
  const auto flat = volume(kPlane, 2);
  const auto wall = boundary(kWall, kBody, 3);
  const auto speed = dim(0, 1, -1);
  const auto per_second = dim(0, 0, -1);
  core::DimExponents extreme_length = none();
  extreme_length.values[1] = core::DimRatio{-2147483647, 2};

  check_nodes(
      Scene{},
      {
          {"gradient of a scalar speed on a 3-d volume", typed<R>(real(speed), body),
           unary<expr::Gradient>(),
           text(typed<R>(tensor(ScalarDomain::Real, per_second, {3}), body))},
          {"gradient of that [3] result",
           typed<R>(tensor(ScalarDomain::Real, per_second, {3}), body), unary<expr::Gradient>(),
           text(typed<R>(
               tensor(ScalarDomain::Real,
                      core::dim_exponents_from_integers({0, -1, -1, 0, 0, 0, 0}).value(), {3, 3}),
               body))},
          {"gradient of a Complex scalar stays Complex", typed<R>(complex(), flat),
           unary<expr::Gradient>(),
           text(typed<R>(
               tensor(ScalarDomain::Complex,
                      core::dim_exponents_from_integers({0, -1, 0, 0, 0, 0, 0}).value(), {2}),
               flat))},
          {"gradient of an Integer", typed<R>(integer(), body), unary<expr::Gradient>(),
           error_at(1, "ScalarDomainMismatch")},
          {"gradient of a value without support", typed<R>(real()), unary<expr::Gradient>(),
           error_at(1, "GradientRequiresSpatialSupport")},
          {"gradient on a boundary", typed<R>(real(), wall), unary<expr::Gradient>(),
           error_at(1, "GradientRequiresVolume")},
          {"gradient of extents in the invariant frame (a channel array)",
           typed<R>(shaped(ScalarDomain::Real, none(), {3}, false), body), unary<expr::Gradient>(),
           error_at(1, "IncompatibleFrame")},
          {"gradient of a scalar in the spatial frame",
           typed<R>(with_frame(real(), core::ValueFrame::SpatialCartesian), body),
           unary<expr::Gradient>(), error_at(1, "IncompatibleFrame")},
          {"gradient on a 0-dimensional volume", typed<R>(real(), volume(kBody, 0)),
           unary<expr::Gradient>(), error_at(1, "SpatialExtentInvalid")},
          {"gradient on a volume beyond 32-bit extents",
           typed<R>(real(), volume(kBody, std::uint64_t{1} << 32)), unary<expr::Gradient>(),
           error_at(1, "SpatialExtentInvalid")},
          {"gradient whose length exponent cannot be lowered", typed<R>(real(extreme_length), body),
           unary<expr::Gradient>(),
           error_at(1, "DimensionOverflow { operation: \"spatial derivative\" }")},
          {"divergence contracts only the last axis",
           typed<R>(tensor(ScalarDomain::Real, none(), {2, 3}), body), unary<expr::Divergence>(),
           text(typed<R>(
               tensor(ScalarDomain::Real,
                      core::dim_exponents_from_integers({0, -1, 0, 0, 0, 0, 0}).value(), {2}),
               body))},
          {"divergence of [3, 2] on a 3-d volume",
           typed<R>(tensor(ScalarDomain::Real, none(), {3, 2}), body), unary<expr::Divergence>(),
           error_at(1, "DivergenceRequiresTensor")},
          {"divergence of a vector is an invariant scalar",
           typed<R>(tensor(ScalarDomain::Real, speed, {3}), body), unary<expr::Divergence>(),
           text(typed<R>(real(per_second), body))},
          {"divergence of a scalar", typed<R>(real(), body), unary<expr::Divergence>(),
           error_at(1, "DivergenceRequiresTensor")},
          {"divergence of a channel array",
           typed<R>(shaped(ScalarDomain::Real, none(), {3}, false), body),
           unary<expr::Divergence>(), error_at(1, "IncompatibleFrame")},
          {"divergence without support", typed<R>(tensor(ScalarDomain::Real, none(), {3})),
           unary<expr::Divergence>(), error_at(1, "DivergenceRequiresSpatialSupport")},
          {"divergence on a boundary", typed<R>(tensor(ScalarDomain::Real, none(), {3}), wall),
           unary<expr::Divergence>(), error_at(1, "DivergenceRequiresVolume")},
          {"symmetric part of an Integer [2, 2] on a plane",
           typed<R>(tensor(ScalarDomain::Integer, none(), {2, 2}), flat),
           unary<expr::SymmetricPart>(),
           text(typed<R>(tensor(ScalarDomain::Integer, none(), {2, 2}), flat))},
          {"symmetric part of [3, 3] on a plane",
           typed<R>(tensor(ScalarDomain::Real, none(), {3, 3}), flat), unary<expr::SymmetricPart>(),
           error_at(1, "SymmetricPartRequiresSquareSpatialTensor")},
          {"symmetric part of [2, 3]", typed<R>(tensor(ScalarDomain::Real, none(), {2, 3}), flat),
           unary<expr::SymmetricPart>(), error_at(1, "SymmetricPartRequiresSquareSpatialTensor")},
          {"symmetric part without a volume", typed<R>(tensor(ScalarDomain::Real, none(), {2, 2})),
           unary<expr::SymmetricPart>(), error_at(1, "SymmetricPartRequiresVolume")},
          {"isotropic lift of an Integer scalar on a plane", typed<R>(integer(), flat),
           unary<expr::IsotropicLift>(),
           text(typed<R>(tensor(ScalarDomain::Integer, none(), {2, 2}), flat))},
          {"isotropic lift of a vector", typed<R>(tensor(ScalarDomain::Real, none(), {2}), flat),
           unary<expr::IsotropicLift>(), error_at(1, "IsotropicLiftRequiresInvariantScalar")},
          {"isotropic lift of a Boolean", typed<R>(boolean(), flat), unary<expr::IsotropicLift>(),
           error_at(1, "ScalarDomainMismatch")},
          {"isotropic lift without a volume", typed<R>(real(), wall), unary<expr::IsotropicLift>(),
           error_at(1, "IsotropicLiftRequiresVolume")},
      });
}

TEST(InferenceDispatch, BoundaryOperators) {
  const auto body = volume(kBody, 3);
  const auto wall = boundary(kWall, kBody, 3);
  const auto seam = scene_with_boundaries().domains.at(Ulid{0, 5});
  const auto vec3 = tensor(ScalarDomain::Real, length(), {3});
  check_nodes(
      scene_with_boundaries(),
      {
          {"trace onto a Domain the context has no support for", typed<R>(real(), body),
           on<expr::Trace>(9), error_at(1, "BoundaryOperatorRequiresBoundaryScope")},
          {"trace onto a volume", typed<R>(real(), body), on<expr::Trace>(3),
           error_at(1, "BoundaryOperatorRequiresBoundaryScope")},
          {"normal component onto a volume", typed<R>(vec3, body), on<expr::NormalComponent>(1),
           error_at(1, "BoundaryOperatorRequiresBoundaryScope")},
          {"trace of a Boolean on the parent volume", typed<R>(boolean(), body), on<expr::Trace>(2),
           text(typed<R>(boolean(), wall))},
          {"trace of a channel array keeps its shape",
           typed<R>(shaped(ScalarDomain::Real, none(), {4}, false), body), on<expr::Trace>(2),
           text(typed<R>(shaped(ScalarDomain::Real, none(), {4}, false), wall))},
          {"trace of a value already on the boundary", typed<R>(real(), wall), on<expr::Trace>(2),
           error_at(1, "BoundaryOperandSupportMismatch")},
          {"trace from a volume of another dimension", typed<R>(real(), volume(kBody, 2)),
           on<expr::Trace>(2), error_at(1, "BoundaryOperandSupportMismatch")},
          {"trace of an invariant value", typed<R>(real()), on<expr::Trace>(2),
           error_at(1, "BoundaryOperandSupportMismatch")},
          {"normal component of a vector already on the boundary", typed<R>(vec3, wall),
           on<expr::NormalComponent>(2), text(typed<R>(real(length()), wall))},
          {"normal component of a [2] vector in 3-d",
           typed<R>(tensor(ScalarDomain::Real, none(), {2}), body), on<expr::NormalComponent>(2),
           error_at(1, "NormalRequiresTensor")},
          {"normal component of a scalar", typed<R>(real(), body), on<expr::NormalComponent>(2),
           error_at(1, "NormalRequiresTensor")},
          {"normal component of a [3, 3] tensor on the parent",
           typed<R>(tensor(ScalarDomain::Real, none(), {3, 3}), body), on<expr::NormalComponent>(2),
           text(typed<R>(tensor(ScalarDomain::Real, none(), {3}), wall))},
          {"normal component of a channel array",
           typed<R>(shaped(ScalarDomain::Real, none(), {3}, false), body),
           on<expr::NormalComponent>(2), error_at(1, "IncompatibleFrame")},
          {"normal component of an invariant vector", typed<R>(vec3), on<expr::NormalComponent>(2),
           error_at(1, "BoundaryOperandSupportMismatch")},
          {"trace onto an interface from its first parent", typed<R>(real(), body),
           on<expr::Trace>(5), text(typed<R>(real(), seam))},
          {"trace onto an interface from its second parent", typed<R>(real(), volume(kPlane, 3)),
           on<expr::Trace>(5), text(typed<R>(real(), seam))},
          {"trace onto an interface from a third volume", typed<R>(real(), volume(kOther, 3)),
           on<expr::Trace>(5), error_at(1, "BoundaryOperandSupportMismatch")},
      });

  // Without Domain references every volume of the right dimension is a parent.
  const auto unnamed_seam = ExpressionSupport<U>{support::PhysicalInterface<U>{{}, {}, {}, 3}};
  EXPECT_EQ(type_boundary_operator<U>(typed<U>(real(), volume(U{}, 3)), unnamed_seam, false),
            TypingResult<U>(typed<U>(real(), unnamed_seam)));
}

TEST(InferenceDispatch, FieldDerivativeOrders) {
  const auto body = volume(kBody, 3);
  EXPECT_EQ(type_field_derivative(typed<R>(real(length()), body), 2),
            TypingResult<R>(typed<R>(real(dim(0, 1, -2)), body)));
  EXPECT_EQ(type_field_derivative(typed<R>(complex(), std::nullopt), 1),
            TypingResult<R>(typed<R>(complex(dim(0, 0, -1)))));
  EXPECT_EQ(render_kernel_typing_error(type_field_derivative(typed<R>(integer()), 1).error()),
            "ScalarDomainMismatch");
  // T^(-2147483646) lowered twice falls below -2147483647.
  core::DimExponents low = none();
  low.values[2] = core::DimRatio{-2147483646, 1};
  EXPECT_EQ(type_field_derivative(typed<R>(real(low)), 1).value().value_type.dimension.values[2],
            (core::DimRatio{-2147483647, 1}));
  EXPECT_EQ(fmt_kernel_typing_error(type_field_derivative(typed<R>(real(low)), 2).error()),
            "Field derivative overflows the physical-dimension exponent range");
  core::DimExponents extreme_length = none();
  extreme_length.values[1] = core::DimRatio{-2147483647, 2};
  EXPECT_EQ(fmt_kernel_typing_error(
                type_gradient(typed<R>(real(extreme_length), volume(kBody, 3))).error()),
            "spatial derivative overflows the physical-dimension exponent range");
}

// The dispatch's own checks, and how one fault is reported once.
TEST(InferenceDispatch, OperatorNodes) {
  const auto body = volume(kBody, 3);
  const core::FiniteBasis b = basis(7, 3);
  const auto counts =
      with_meaning(shaped(ScalarDomain::Integer, none(), {3}, false), core::meaning::Counts{b});
  const auto coordinates =
      with_meaning(shaped(ScalarDomain::Real, length(), {3}, false), core::meaning::Coordinates{b});
  const auto linear = with_meaning(shaped(ScalarDomain::Real, none(), {3, 3}, false),
                                   core::meaning::LinearMap{b, b});
  check_nodes(Scene{},
              {
                  {"negating a Boolean", typed<R>(boolean()), unary<expr::Neg>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"negating an Enum value", typed<R>(enum_value()), unary<expr::Neg>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"negating counts", typed<R>(counts), unary<expr::Neg>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"negating an index", typed<R>(index_value(4)), unary<expr::Neg>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"negating coordinates keeps their type", typed<R>(coordinates, body),
                   unary<expr::Neg>(), text(typed<R>(coordinates, body))},
                  {"negating a linear map keeps its type", typed<R>(linear), unary<expr::Neg>(),
                   text(typed<R>(linear))},
                  {"a sample keeps the support", typed<R>(real(length()), body),
                   [](ExprId s) {
                     return ExprNode{expr::Sample{s, Ulid{0, 8}}};
                   },
                   text(typed<R>(real(length()), body))},
                  {"a hold keeps the support", typed<R>(real(length()), body), unary<expr::Hold>(),
                   text(typed<R>(real(length()), body))},
                  {"ToReal of a Real", typed<R>(real()), unary<expr::ToReal>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"ToInteger of an Integer", typed<R>(integer()), unary<expr::ToInteger>(),
                   error_at(1, "ScalarDomainMismatch")},
                  {"a Boolean in a sum is refused before the additive rule", typed<R>(boolean()),
                   [](ExprId s) {
                     return ExprNode{expr::Add{s, s}};
                   },
                   error_at(1, "ScalarDomainMismatch")},
              });

  Scene scene;
  scene.fields[Ulid{0, 2}] = typed<R>(boolean());
  scene.fields[Ulid{0, 3}] = typed<R>(real(length()), body);
  scene.fields[Ulid{0, 4}] = typed<R>(integer());
  const auto pair = [](std::uint64_t left, std::uint64_t right,
                       std::function<ExprNode(ExprId, ExprId)> node) {
    GraphBuilder g;
    const ExprId l = g.field(left);
    const ExprId r = g.field(right);
    return g.finish({g.push(node(l, r))});
  };
  // Kinds that share one rule type alike: each row is (left Field, right
  // Field, expected) for both kinds of a pair.
  using Make = std::function<ExprNode(ExprId, ExprId)>;
  struct Twins {
    Make first;
    Make second;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> rows;
  };
  const std::vector<Twins> twins = {
      // A Boolean beside a length: the dispatch refuses the domain before the
      // additive rule could name the dimensions.
      {[](ExprId l, ExprId r) {
         return ExprNode{expr::Add{l, r}};
       },
       [](ExprId l, ExprId r) {
         return ExprNode{expr::Sub{l, r}};
       },
       {{2, 3, error_at(2, "ScalarDomainMismatch")}, {3, 3, text(typed<R>(real(length()), body))}}},
      {[](ExprId l, ExprId r) {
         return ExprNode{expr::And{l, r}};
       },
       [](ExprId l, ExprId r) {
         return ExprNode{expr::Or{l, r}};
       },
       {{2, 2, text(typed<R>(boolean()))}, {2, 4, error_at(2, "ScalarDomainMismatch")}}},
      {[](ExprId l, ExprId r) {
         return ExprNode{expr::Quotient{l, r}};
       },
       [](ExprId l, ExprId r) {
         return ExprNode{expr::Remainder{l, r}};
       },
       {{4, 4, text(typed<R>(integer()))}, {4, 3, error_at(2, "ScalarDomainMismatch")}}},
  };
  for (const Twins& t : twins) {
    for (const auto& [left, right, expected] : t.rows) {
      EXPECT_EQ(run(pair(left, right, t.first), scene), expected) << left << ", " << right;
      EXPECT_EQ(run(pair(left, right, t.second), scene), expected) << left << ", " << right;
    }
  }
}

TEST(InferenceDispatch, UntypedOperandsReportOnce) {
  Scene scene;
  scene.fields[Ulid{0, 3}] = typed<R>(real(length()), volume(kBody, 3));
  scene.domains[Ulid{0, 2}] = boundary(kWall, kBody, 3);
  const std::string unknown = "[" + refused_field(0, 9) + "]";

  // A constant is typed, without support, whatever fails around it.
  {
    GraphBuilder g;
    const ExprId missing = g.field(9);
    const ExprId constant = g.constant(real(time()));
    g.push(ExprNode{expr::Add{missing, constant}});
    EXPECT_EQ(run(g.finish({constant}), scene), unknown);
  }
  // Chains over an untyped node add nothing: a trace, a gradient, a sum.
  {
    GraphBuilder g;
    const ExprId missing = g.field(9);
    const ExprId trace = g.push(ExprNode{expr::Trace{missing, Ulid{0, 2}}});
    const ExprId gradient = g.push(ExprNode{expr::Gradient{trace}});
    EXPECT_EQ(run(g.finish({g.push(ExprNode{expr::Neg{gradient}})}), scene, RootContract::Numeric),
              unknown);
  }
  // A coordinate partial checks its coordinate node before anything else.
  {
    GraphBuilder g;
    const ExprId missing = g.field(9);
    const ExprId not_a_coordinate = g.field(3);
    EXPECT_EQ(run(g.finish({g.push(ExprNode{expr::CoordinatePartial{missing, not_a_coordinate}})}),
                  scene),
              "[" + refused_field(0, 9) +
                  ", Type { node_index: 2, error: "
                  "CoordinatePartialRequiresCoordinate }]");
  }
  // A pure operator application with one untyped argument stays silent.
  {
    const PureOperatorDefinition sum = pure_test::real_sum_definition();
    ExprDagBuilder builder;
    const ExprId missing =
        push_expr_node(builder, ExprNode{expr::Symbol{ExprSymbol{symbol::Field{Ulid{0, 9}}}}})
            .value();
    const ExprId one =
        push_expr_node(builder,
                       ExprNode{expr::Constant{core::ValueLiteral{real(), core::payload::Zero{}}}})
            .value();
    const std::vector<ExprId> arguments = {missing, one};
    const ExprId application = add_pure_operator_application(builder, sum, arguments).value();
    EXPECT_EQ(run(finish_expr_dag(std::move(builder), application).value(), scene), unknown);
  }
}

// A graph built by the case; its last node is the root.
struct GraphCase {
  std::string name;
  std::function<ExprId(GraphBuilder&)> build;
  std::string expected;
};

void check_graphs(const Scene& scene, const std::vector<GraphCase>& cases) {
  for (const GraphCase& c : cases) {
    GraphBuilder g;
    const ExprId root = c.build(g);
    EXPECT_EQ(run(g.finish({root}), scene), c.expected) << c.name;
  }
}

// Coordinate `axis` of the Domain `domain`, which is its own factor.
ExprId coordinate(GraphBuilder& g, std::uint64_t domain, std::uint64_t axis) {
  return g.symbol(ExprSymbol{symbol::Coordinate{Ulid{0, domain}, Ulid{0, domain}, axis}});
}
ExprId evaluate(GraphBuilder& g, ExprId value, std::vector<ExprIdPair> at,
                std::optional<EvaluationSide> side = {}) {
  return g.push(ExprNode{expr::Evaluate{value, std::move(at), side}});
}

TEST(InferenceDispatch, PointEvaluation) {
  const R line = domain_id(6);
  Scene scene;
  scene.domains[Ulid{0, 1}] = volume(kBody, 3);
  scene.domains[Ulid{0, 4}] = volume(kPlane, 2);
  scene.domains[Ulid{0, 6}] = volume(line, 1);
  const auto vec3 = tensor(ScalarDomain::Real, length(), {3});
  scene.fields[Ulid{0, 1}] = typed<R>(vec3, volume(kBody, 3));
  scene.fields[Ulid{0, 2}] = typed<R>(real(time()), volume(kPlane, 2));
  scene.fields[Ulid{0, 3}] = typed<R>(real(time()), volume(kOther, 2));
  scene.fields[Ulid{0, 4}] = typed<R>(real(time()), volume(line, 1));
  const std::string refused = "PointEvaluationRequiresExactCoordinates";
  // The plane's two coordinates bound to points built by `point`.
  const auto on_plane = [](GraphBuilder& g, ExprId value, const std::function<ExprId()>& point) {
    const ExprId x = coordinate(g, 4, 0);
    const ExprId px = point();
    const ExprId y = coordinate(g, 4, 1);
    const ExprId py = point();
    return evaluate(g, value, {{x, px}, {y, py}});
  };
  const auto metres = [](GraphBuilder& g) { return [&g] { return g.constant(real(length())); }; };

  check_graphs(
      scene, {
                 {"a vector on a volume, bound completely: its value type, no support",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(1);
                    std::vector<ExprIdPair> at;
                    for (std::uint64_t axis = 0; axis < 3; ++axis) {
                      at.emplace_back(coordinate(g, 1, axis), g.constant(real(length())));
                    }
                    return evaluate(g, u, at);
                  },
                  text(typed<R>(vec3))},
                 {"an invariant operand stays invariant",
                  [&](GraphBuilder& g) { return on_plane(g, g.constant(integer()), metres(g)); },
                  text(typed<R>(integer()))},
                 {"no bindings", [](GraphBuilder& g) { return evaluate(g, g.field(2), {}); },
                  error_at(1, refused)},
                 {"65 bindings",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(2);
                    const ExprId x = coordinate(g, 4, 0);
                    const ExprId p = g.constant(real(length()));
                    return evaluate(g, u, std::vector<ExprIdPair>(65, {x, p}));
                  },
                  error_at(3, refused)},
                 {"a side with two bindings, even when they bind the plane completely",
                  [&](GraphBuilder& g) {
                    const ExprId u = g.field(2);
                    const ExprId x = coordinate(g, 4, 0);
                    const ExprId y = coordinate(g, 4, 1);
                    const ExprId p = g.constant(real(length()));
                    return evaluate(g, u, {{x, p}, {y, p}}, EvaluationSide::Lower);
                  },
                  error_at(4, refused)},
                 {"a side on a one-dimensional support",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(4);
                    const ExprId s = coordinate(g, 6, 0);
                    return evaluate(g, u, {{s, g.constant(real(length()))}}, EvaluationSide::Upper);
                  },
                  text(typed<R>(real(time())))},
                 {"one coordinate twice, refused before the untyped second point is looked at",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(2);
                    const ExprId x = coordinate(g, 4, 0);
                    const ExprId p = g.constant(real(length()));
                    const ExprId unknown = g.field(9);
                    return evaluate(g, u, {{x, p}, {x, unknown}});
                  },
                  "[" + refused_field(3, 9) + ", Type { node_index: 4, error: " + refused + " }]"},
                 {"an untyped point otherwise leaves the node silent",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(2);
                    const ExprId x = coordinate(g, 4, 0);
                    const ExprId y = coordinate(g, 4, 1);
                    const ExprId p = g.constant(real(length()));
                    const ExprId unknown = g.field(9);
                    return evaluate(g, u, {{x, p}, {y, unknown}});
                  },
                  "[" + refused_field(4, 9) + "]"},
                 {"a Field symbol in place of a coordinate",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(4);
                    return evaluate(g, u, {{u, g.constant(real(length()))}});
                  },
                  error_at(2, refused)},
                 {"a constant in place of a coordinate",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(4);
                    const ExprId p = g.constant(real(length()));
                    return evaluate(g, u, {{p, p}});
                  },
                  error_at(2, refused)},
                 {"two bindings of a three-dimensional volume",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(1);
                    const ExprId x = coordinate(g, 1, 0);
                    const ExprId y = coordinate(g, 1, 1);
                    const ExprId p = g.constant(real(length()));
                    return evaluate(g, u, {{x, p}, {y, p}});
                  },
                  error_at(4, refused)},
                 {"coordinates of two supports in one node",
                  [](GraphBuilder& g) {
                    const ExprId u = g.field(2);
                    const ExprId x = coordinate(g, 4, 0);
                    const ExprId s = coordinate(g, 6, 0);
                    const ExprId p = g.constant(real(length()));
                    return evaluate(g, u, {{x, p}, {s, p}});
                  },
                  error_at(4, refused)},
                 {"an operand on another Domain than its coordinates",
                  [&](GraphBuilder& g) { return on_plane(g, g.field(3), metres(g)); },
                  error_at(5, refused)},
                 {"a point in seconds for a coordinate in metres",
                  [&](GraphBuilder& g) {
                    return on_plane(g, g.field(2), [&g] { return g.constant(real(time())); });
                  },
                  error_at(5, refused)},
                 {"an Integer point",
                  [&](GraphBuilder& g) {
                    return on_plane(g, g.field(2), [&g] { return g.constant(integer()); });
                  },
                  error_at(5, refused)},
                 {"a Complex point",
                  [&](GraphBuilder& g) {
                    return on_plane(g, g.field(2), [&g] { return g.constant(complex(length())); });
                  },
                  error_at(5, refused)},
                 {"a vector point",
                  [&](GraphBuilder& g) {
                    return on_plane(g, g.field(2), [&g] {
                      return g.constant(tensor(ScalarDomain::Real, length(), {2}));
                    });
                  },
                  error_at(5, refused)},
                 {"a point that lives on a support",
                  [&](GraphBuilder& g) {
                    return on_plane(g, g.field(2), [&g] { return coordinate(g, 4, 0); });
                  },
                  error_at(5, refused)},
             });

  // A coordinate id beyond the graph (only a hand-made node can hold one).
  GraphBuilder g;
  const ExprId u = g.field(4);
  const ExprDag dag = g.finish({u});
  const std::vector<std::optional<ExpressionType<R>>> earlier = {scene.fields.at(Ulid{0, 4})};
  const expr::Evaluate beyond{u, {{7, u}}, std::nullopt};
  EXPECT_EQ(type_point_evaluation<R>(dag, beyond, earlier),
            OperatorNodeOutcome<R>(KernelTypingError<R>(K::PointEvaluationRequiresExactCoordinates)));
  EXPECT_EQ(
      fmt_kernel_typing_error(KernelTypingError<R>(K::PointEvaluationRequiresExactCoordinates)),
      "point evaluation requires every exact coordinate once, lumped real points with "
      "matching units, and a one-dimensional support for a side");
}

// Equation roots: each pair is one predicate, reported at its left root.
TEST(InferenceDispatch, EquationRootPairs) {
  const auto body = volume(kBody, 3);
  Scene scene;
  scene.fields[Ulid{0, 1}] = typed<R>(real(length()), body);
  scene.fields[Ulid{0, 2}] = typed<R>(real(length()), volume(kOther, 3));
  const auto constant = [](core::ValueType type) {
    return [type](GraphBuilder& g) { return g.constant(type); };
  };
  using Side = std::function<ExprId(GraphBuilder&)>;
  const Side field1 = [](GraphBuilder& g) { return g.field(1); };
  const Side field2 = [](GraphBuilder& g) { return g.field(2); };
  const Side unknown = [](GraphBuilder& g) { return g.field(9); };
  struct PairCase {
    std::string name;
    std::vector<Side> roots;
    RootContract contract;
    std::optional<ExpressionSupport<R>> scope;
    std::string expected;
  };
  const std::string body_text =
      "Some(Volume { domain: RawId { kind: Domain, ulid: Ulid(1) }, "
      "dimensions: 3 })";
  const std::string other_text =
      "Some(Volume { domain: RawId { kind: Domain, ulid: Ulid(3) }, "
      "dimensions: 3 })";
  const std::vector<PairCase> cases = {
      {"one root",
       {constant(real())},
       RootContract::EquationPairs,
       {},
       error_at(0, "ScalarDomainMismatch")},
      {"three roots whose first pair also disagrees",
       {constant(real(length())), constant(real(time())), constant(real())},
       RootContract::EquationPairs,
       {},
       error_at(0, "ScalarDomainMismatch")},
      {"a side that failed its own typing adds nothing",
       {constant(real()), unknown},
       RootContract::ScopedEquationPairs,
       body,
       "[" + refused_field(1, 9) + "]"},
      {"without the scope check a residual may live anywhere",
       {field2, constant(real(length()))},
       RootContract::EquationPairs,
       body,
       "typed"},
      {"scoped pairs without a scope: a supported residual",
       {field1, constant(real(length()))},
       RootContract::ScopedEquationPairs,
       {},
       error_at(0, "ResidualSupportMismatch { residual: " + body_text + ", relation: None }")},
      {"scoped pairs without a scope: two invariant sides",
       {constant(real()), constant(real())},
       RootContract::ScopedEquationPairs,
       {},
       "typed"},
      {"two constants under a scope",
       {constant(real()), constant(real())},
       RootContract::ScopedEquationPairs,
       body,
       error_at(0, "ResidualSupportMismatch { residual: None, relation: " + body_text + " }")},
      {"a residual on the scope's volume against a constant",
       {field1, constant(real(length()))},
       RootContract::ScopedEquationPairs,
       body,
       "typed"},
      {"a residual on another volume than the scope",
       {field2, constant(real(length()))},
       RootContract::ScopedEquationPairs,
       body,
       error_at(0, "ResidualSupportMismatch { residual: " + other_text +
                       ", relation: " + body_text + " }")},
      {"sides on two volumes",
       {field1, field2},
       RootContract::EquationPairs,
       {},
       error_at(0, "IncompatibleSupport { left: " + body_text.substr(5, body_text.size() - 6) +
                       ", right: " + other_text.substr(5, other_text.size() - 6) + " }")},
      {"two plain Booleans",
       {constant(boolean()), constant(boolean())},
       RootContract::EquationPairs,
       {},
       "typed"},
      {"an Integer against a Real",
       {constant(integer()), constant(real())},
       RootContract::EquationPairs,
       {},
       error_at(0, "ScalarDomainMismatch")},
      {"a Real against a Complex",
       {constant(real(length())), constant(complex(length()))},
       RootContract::EquationPairs,
       {},
       "typed"},
  };
  for (const PairCase& c : cases) {
    GraphBuilder g;
    std::vector<ExprId> roots;
    for (const Side& side : c.roots) roots.push_back(side(g));
    const std::string result = run(g.finish(roots), scene, c.contract, c.scope);
    EXPECT_EQ(result.starts_with("ExpressionType") ? "typed" : result, c.expected) << c.name;
  }

  // A length against a time: the message names both, and the error sits on
  // the left root even when its id is the larger one.
  GraphBuilder g;
  const ExprId t = g.constant(real(time()));
  const ExprId l = g.constant(real(length()));
  auto outcome = type_expr_dag(g.finish({l, t}), std::nullopt, scene, RootContract::EquationPairs);
  ASSERT_TRUE(outcome && !*outcome);
  ASSERT_EQ(outcome->error().size(), 1u);
  EXPECT_EQ(outcome->error()[0].node_index(), l);
  const auto& error =
      std::get<NodeTypingError<R, EmptySymbolError>::Type>(outcome->error()[0].value);
  EXPECT_EQ(fmt_kernel_typing_error(error.error),
            "addition/subtraction combines incompatible types " + text(typed<R>(real(length()))) +
                " and " + text(typed<R>(real(time()))));
}

}  // namespace
}  // namespace zentar::schema::typing_test
