#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/value_type.hpp"
#include "schema/kernel/expression/time_derivative/transport.hpp"
#include "time_derivative_graph.hpp"

namespace zentar::schema {
namespace {

using testing::TimeDerivativeGraph;
using Error = TimeDerivativeProofError;
using MapKind = CoordinateMapFactorKind;

constexpr std::uint64_t kU = 1;       // the conserved Field
constexpr std::uint64_t kOther = 2;   // another Field
constexpr std::uint64_t kRho = 10;    // capacity Parameter
constexpr std::uint64_t kShift = 11;  // translation speed of the map
constexpr std::uint64_t kKappa = 12;  // diffusivity
constexpr std::uint64_t kVx = 20;     // material velocities
constexpr std::uint64_t kVy = 21;
constexpr std::uint64_t kVx2 = 22;
constexpr std::uint64_t kReference = 900;  // support of the reference coordinates
constexpr std::uint64_t kCurrent = 901;    // support of the mapped coordinates

enum class Storage { JuRho, URho, JUU };

// The map points c·X0 + s·t and y_scale·c·X1, with c = t.
struct Scene {
  std::int32_t y_scale = 1;
  bool x_point_uses_X1 = false;
  MapKind map_kind = MapKind::VolumeScale;
  bool same_axis_sources = false;
  bool split_source_supports = false;
  Storage storage = Storage::JuRho;
  bool mesh_first = false;
  bool field_velocity = false;
  bool second_x_velocity = false;
  bool foreign_gradient = false;
  bool other_field_gradient = false;
  int wrapping_negations = 0;
};

struct Built {
  ExprDag dag;
  std::vector<bool> candidates;
  MovingTransportInputs inputs;
  ExprId vx = 0;
  ExprId vy = 0;
};

Built build(const Scene& scene) {
  TimeDerivativeGraph g;
  const ExprId X0 = g.coordinate(0, kReference, kReference);
  const ExprId X1 =
      g.coordinate(scene.same_axis_sources ? 0 : 1, scene.split_source_supports ? 902 : kReference,
                   scene.split_source_supports ? 902 : kReference);
  const ExprId x0 = g.coordinate(0, kCurrent, kCurrent);
  const ExprId x1 = g.coordinate(1, kCurrent, kCurrent);
  const ExprId t = g.time();
  const ExprId shift = g.parameter(kShift);
  ExprId p0 = g.add(g.mul(t, X0), g.mul(shift, t));
  if (scene.x_point_uses_X1) p0 = g.add(p0, X1);
  ExprId p1 = g.mul(t, X1);
  if (scene.y_scale != 1) p1 = g.mul(g.constant(scene.y_scale), p1);
  const ExprId J = g.map_factor(scene.map_kind, {X0, X1}, {{x0, p0}, {x1, p1}});

  const ExprId u = g.field(kU);
  const ExprId rho = g.parameter(kRho);
  ExprId storage = 0;
  switch (scene.storage) {
    case Storage::JuRho:
      storage = g.mul(J, u, rho);
      break;
    case Storage::URho:
      storage = g.mul(u, rho);
      break;
    case Storage::JUU:
      storage = g.mul(J, u, u);
      break;
  }

  std::vector<bool> candidates;
  const auto velocity = [&](ExprId id) {
    if (candidates.size() <= id) candidates.resize(id + 1, false);
    candidates[id] = true;
    return id;
  };
  const ExprId vx = velocity(scene.field_velocity ? g.field(kOther) : g.parameter(kVx));
  const ExprId vy = velocity(g.parameter(kVy));
  const ExprId wx = g.add(X0, shift);  // d/dt (t·X0 + s·t)
  const ExprId wy = scene.y_scale == 1 ? X1 : g.mul(g.constant(scene.y_scale), X1);
  const ExprId relative_x = scene.mesh_first ? g.sub(wx, vx) : g.sub(vx, wx);
  const ExprId advect_x = g.mul(g.mul(rho, u, t), relative_x);
  const ExprId advect_y = g.mul(g.mul(rho, u, t), g.sub(vy, wy));
  ExprId flux = g.add(g.mul(advect_x, g.gradient(X0)), g.mul(g.gradient(X1), advect_y));
  if (scene.second_x_velocity) {
    const ExprId vx2 = velocity(g.parameter(kVx2));
    flux = g.add(flux, g.mul(g.mul(g.mul(rho, u, t), g.sub(vx2, wx)), g.gradient(X0)));
    flux = g.sub(flux, g.mul(g.mul(g.mul(rho, u, t), g.sub(vx2, wx)), g.gradient(X0)));
  }
  if (scene.foreign_gradient) flux = g.add(flux, g.gradient(x0));
  if (scene.other_field_gradient) flux = g.add(flux, g.gradient(g.field(kOther)));
  flux = g.add(flux, g.mul(g.parameter(kKappa), g.gradient(u)));
  for (int i = 0; i < scene.wrapping_negations; ++i) flux = g.neg(g.neg(flux));

  Built built{g.finish(), {}, {J, storage, flux, TimeDerivativeGraph::id(kU)}, vx, vy};
  candidates.resize(built.dag.nodes().size(), false);
  built.candidates = std::move(candidates);
  return built;
}

std::uint16_t refusal(const Scene& scene) {
  const Built built = build(scene);
  const auto proved = prove_moving_transport(built.dag, built.candidates, built.inputs);
  return proved ? 0 : proved.error().kind;
}

TEST(MovingTransport, ProvesTheTransportFormAndFindsTheVelocities) {
  const Built built = build({});
  const auto proved = prove_moving_transport(built.dag, built.candidates, built.inputs);
  ASSERT_TRUE(proved.has_value()) << proved.error().kind;
  EXPECT_EQ(*proved, (MovingTransportVelocities{built.vx, built.vy}));

  // The same through node types: only the velocity-typed nodes are candidates.
  const core::ValueType velocity =
      *core::new_value_type(core::ScalarDomain::Real,
                            *core::dim_exponents_from_integers({0, 1, -1, 0, 0, 0, 0}), {}, false);
  const core::ValueType plain =
      *core::new_value_type(core::ScalarDomain::Real, core::DimExponents{}, {}, false);
  std::vector<ExpressionType<UnnamedDomain>> types;
  for (const bool candidate : built.candidates) {
    types.push_back({candidate ? velocity : plain, std::nullopt});
  }
  const auto typed = prove_moving_transport(
      built.dag, std::span<const ExpressionType<UnnamedDomain>>(types), built.inputs);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(*typed, *proved);

  types.pop_back();
  EXPECT_EQ(prove_moving_transport(built.dag, std::span<const ExpressionType<UnnamedDomain>>(types),
                                   built.inputs)
                .error()
                .kind,
            Error::kInvalidExpression);
}

TEST(MovingTransport, Refusals) {
  struct Case {
    const char* name;
    Scene scene;
    std::uint16_t kind;
  };
  const std::vector<Case> cases = {
      {"different scaling per axis", {.y_scale = 2}, Error::kNotTimeDerivative},
      {"axis 0 point depends on X1", {.x_point_uses_X1 = true}, Error::kNotRealScalarPolynomial},
      {"not a volume scale",
       {.map_kind = MapKind::SignedJacobian},
       Error::kNotRealScalarPolynomial},
      {"two sources on one axis", {.same_axis_sources = true}, Error::kNotTimeDerivative},
      {"sources on two supports", {.split_source_supports = true}, Error::kNotTimeDerivative},
      {"storage without the volume scale", {.storage = Storage::URho}, Error::kNotTimeDerivative},
      {"capacity holding the Field", {.storage = Storage::JUU}, Error::kNotRealScalarPolynomial},
      {"mesh velocity written first", {.mesh_first = true}, Error::kNotTimeDerivative},
      {"material velocity of a Field", {.field_velocity = true}, Error::kNotRealScalarPolynomial},
      {"two velocities on one axis", {.second_x_velocity = true}, Error::kNotTimeDerivative},
      {"gradient of a mapped coordinate", {.foreign_gradient = true}, Error::kNotTimeDerivative},
      {"gradient of another Field",
       {.other_field_gradient = true},
       Error::kNotRealScalarPolynomial},
      {"flux nested deeper than 128", {.wrapping_negations = 65}, Error::kWorkBoundExceeded},
      {"flux nested just within 128", {.wrapping_negations = 60}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.scene), c.kind) << c.name;
}

TEST(MovingTransport, InvalidInputs) {
  Built built = build({});
  MovingTransportInputs inputs = built.inputs;
  inputs.map = static_cast<ExprId>(built.dag.nodes().size());
  EXPECT_EQ(prove_moving_transport(built.dag, built.candidates, inputs).error().kind,
            Error::kNotRealScalarPolynomial);
  inputs = built.inputs;
  inputs.flux = inputs.storage;  // J·u·rho is no flux form
  EXPECT_EQ(prove_moving_transport(built.dag, built.candidates, inputs).error().kind,
            Error::kNotRealScalarPolynomial);
}

TEST(MovingTransport, LinearCoordinateCoefficient) {
  const TimeDerivativeAtom x = coordinate_atom(symbol::Coordinate{{0, 1}, {0, 1}, 0});
  const TimeDerivativeAtom y = coordinate_atom(symbol::Coordinate{{0, 1}, {0, 1}, 1});
  const TimeDerivativeAtom p = parameter_atom({0, 5});
  TimeDerivativePolynomial point;  // 3·p·t·x + p
  ASSERT_TRUE(point.add_term({p, time_atom(), x}, ExactRational{3, 1}).has_value());
  ASSERT_TRUE(point.add_term({p}, ExactRational{1, 1}).has_value());
  TimeDerivativePolynomial expected;
  ASSERT_TRUE(expected.add_term({p, time_atom()}, ExactRational{3, 1}).has_value());
  EXPECT_EQ(linear_coordinate_coefficient(point, x), expected);
  // x is foreign to a point along y.
  EXPECT_EQ(linear_coordinate_coefficient(point, y).error().kind, Error::kNotRealScalarPolynomial);
  // A pure translation has no coefficient.
  EXPECT_EQ(linear_coordinate_coefficient(variable_polynomial(p), x), TimeDerivativePolynomial{});

  TimeDerivativePolynomial square;
  ASSERT_TRUE(square.add_term({x, x}, ExactRational{1, 1}).has_value());
  EXPECT_EQ(linear_coordinate_coefficient(square, x).error().kind, Error::kNotRealScalarPolynomial);
  EXPECT_FALSE(has_non_explicit_atom(point));
  EXPECT_TRUE(has_non_explicit_atom(variable_polynomial(state_atom({0, 1}))));
}

}  // namespace
}  // namespace zentar::schema
