#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"
#include "schema/kernel/pure_operator/tensor.hpp"

namespace zentar::schema {
namespace {

using pure_test::appended;
using pure_test::make;
using pure_test::real;

using core::DimExponents;
using core::ScalarDomain;
using Kind = PureCalculusErrorKind;
using namespace calculus;

DimExponents base(std::size_t index) {
  DimExponents d;
  d.values[index] = {1, 1};
  return d;
}
const DimExponents kLength = base(1);
const DimExponents kTime = base(2);

TEST(PureDerivative, ConstructionRules) {
  const Rational one{{1, 1}, {}};
  // d/dx x: one pushed Rational 1, then the recorded input and the record.
  PureCalculusBuilder b = make({real(kLength)}, {FormalComponent{0, {}}});
  auto id = differentiate_pure_operator(b, 0, 0);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(appended(b, 1),
            (std::vector<CalculusNode>{one, FormalComponent{0, {}}, Differentiated{1, 0, 2}}));

  // d/dx of a constant or of another formal: zero with dimension source / x.
  b = make({real(kLength), real(kTime)}, {FormalComponent{1, {}}});
  ASSERT_TRUE(differentiate_pure_operator(b, 0, 0));
  const auto t_per_l = core::dim_exponents_quotient(kTime, kLength);
  EXPECT_EQ(b.nodes()[1], CalculusNode(Rational{{0, 1}, *t_per_l}));

  // d/dx (n * n): 1 at n's turn, both product terms, their sum; no simplification.
  b = make({real(kLength)}, {FormalComponent{0, {}}, Mul{0, 0}});
  ASSERT_TRUE(differentiate_pure_operator(b, 1, 0));
  EXPECT_EQ(appended(b, 2),
            (std::vector<CalculusNode>{one, Mul{2, 0}, Mul{0, 2}, Add{3, 4}, FormalComponent{0, {}},
                                       Differentiated{5, 1, 6}}));

  // d/dx Require{c, 5}: the Require is kept around a zero of the right dimension.
  b = make({real(kLength)}, {Boolean{true}, Rational{{5, 1}, kTime}, Require{0, 1}});
  ASSERT_TRUE(differentiate_pure_operator(b, 2, 0));
  EXPECT_EQ(b.nodes()[3], CalculusNode(Rational{{0, 1}, *t_per_l}));
  EXPECT_EQ(b.nodes()[4], CalculusNode(Require{0, 3}));

  // d/dx (-x * t) with t of another formal: Neg, then the one product term.
  b = make({real(kLength), real(kTime)},
           {FormalComponent{0, {}}, FormalComponent{1, {}}, Neg{0}, Mul{2, 1}});
  ASSERT_TRUE(differentiate_pure_operator(b, 3, 0));
  EXPECT_EQ(appended(b, 4),
            (std::vector<CalculusNode>{one, Neg{4}, Mul{5, 1}, FormalComponent{0, {}},
                                       Differentiated{6, 3, 7}}));
}

TEST(PureDerivative, Refusals) {
  const FormalComponent x{0, {}};
  struct Case {
    const char* name;
    std::vector<PureValueClass> formals;
    std::vector<CalculusNode> nodes;
    CalculusNodeId source;
    std::uint16_t formal;
    PureCalculusError expected;
  };
  const std::vector<Case> cases = {
      {"select", {real()}, {Boolean{true}, x, Select{0, 1, 1}}, 2, 0, Kind::FormalTypeMismatch},
      {"select whose branches do not depend on x",
       {real()},
       {Boolean{true}, Rational{}, Select{0, 1, 1}},
       2,
       0,
       Kind::FormalTypeMismatch},
      {"sin", {real()}, {x, UnaryMath{UnaryMathFunction::Sin, 0}}, 1, 0, Kind::FormalTypeMismatch},
      {"formal index equal to the count",
       {real()},
       {x},
       0,
       1,
       PureCalculusError::invalid_formal(1)},
      {"a vector formal elsewhere",
       {real(), PureValueClass{1, std::nullopt, DimExponents{}, ScalarDomain::Real}},
       {x},
       0,
       0,
       Kind::FormalTypeMismatch},
      {"a formal without a fixed dimension",
       {PureValueClass{std::nullopt, std::nullopt, std::nullopt, ScalarDomain::Real}},
       {x},
       0,
       0,
       Kind::FormalTypeMismatch},
      {"a boolean source", {real()}, {Boolean{true}}, 0, 0, Kind::FormalTypeMismatch},
      {"a source beyond the nodes", {real()}, {x}, 1, 0, Kind::InvalidNode},
  };
  for (const Case& c : cases) {
    PureCalculusBuilder b = make(c.formals, c.nodes);
    const auto before = b.nodes();
    EXPECT_EQ(differentiate_pure_operator(b, c.source, c.formal), std::unexpected(c.expected))
        << c.name;
    EXPECT_EQ(b.nodes(), before) << c.name;
  }
}

TEST(PureDerivative, BoundInputsStopTheDerivative) {
  // f = b * x with b = BoundInput(x): with respect to b only the first factor varies.
  PureCalculusBuilder b = make({real(kLength)}, {FormalComponent{0, {}}, BoundInput{0}, Mul{1, 0}});
  auto derivative = pure_operator_derivative(b, 2, BoundInputSelection{1}, kLength, DimExponents{});
  ASSERT_TRUE(derivative.has_value());
  EXPECT_EQ(appended(derivative->builder, 3),
            (std::vector<CalculusNode>{Rational{{1, 1}, {}}, Mul{3, 0}}));
  // The given builder is untouched.
  EXPECT_EQ(b.node_count(), 3u);
  // A record naming the BoundInput as its input is proved against the same rule.
  ASSERT_TRUE(push_calculus_node(b, Rational{{1, 1}, {}}));
  ASSERT_TRUE(push_calculus_node(b, Mul{3, 0}));
  EXPECT_TRUE(push_calculus_node(b, Differentiated{4, 2, 1}));
  // ...and with respect to the formal, the path through the BoundInput counts too.
  EXPECT_EQ(push_calculus_node(b, Differentiated{4, 2, 0}),
            std::unexpected(Kind::DerivativeMismatch));
}

TEST(PureDerivative, StructuralComparison) {
  const std::vector<CalculusNode> nodes{FormalComponent{0, {}},
                                        Rational{{2, 1}, {}},
                                        Add{0, 1},
                                        Add{1, 0},
                                        Rational{{2, 1}, {}},
                                        Add{0, 4}};
  EXPECT_FALSE(derivative_graphs_equal(nodes, 2, nodes, 3, 2));  // operands are not reordered
  EXPECT_TRUE(derivative_graphs_equal(nodes, 2, nodes, 5, 2));   // equal constants at other ids
  EXPECT_TRUE(derivative_graphs_equal(nodes, 1, nodes, 1, 2));   // a shared node
  // Boolean-valued and other kinds never compare equal, even to themselves.
  const std::vector<CalculusNode> logic{Boolean{true}};
  EXPECT_FALSE(derivative_graphs_equal(logic, 0, logic, 0, 0));

  // The comparison gives up after its pair budget, however equal the graphs.
  const auto chain = [](std::size_t length) {
    std::vector<CalculusNode> out{Rational{}};
    for (CalculusNodeId i = 0; i + 1 < length; ++i) out.push_back(Neg{i});
    return out;
  };
  const auto fits = chain(kMaxDerivativeComparisonPairs);
  const auto too_long = chain(kMaxDerivativeComparisonPairs + 1);
  EXPECT_TRUE(derivative_graphs_equal(fits, static_cast<CalculusNodeId>(fits.size() - 1), fits,
                                      static_cast<CalculusNodeId>(fits.size() - 1), 0));
  EXPECT_FALSE(derivative_graphs_equal(too_long, static_cast<CalculusNodeId>(too_long.size() - 1),
                                       too_long, static_cast<CalculusNodeId>(too_long.size() - 1),
                                       0));
}

// Evaluates a real calculus graph without Boolean logic in binary64, at the
// result component `coordinates`. formals[f] holds the components of formal
// f in row-major order, every axis of length `extent`.
double evaluate(const std::vector<CalculusNode>& nodes, CalculusNodeId root,
                const std::vector<std::vector<double>>& formals, std::uint32_t extent = 1,
                const std::vector<std::uint32_t>& coordinates = {}) {
  const auto axis_value = [&](const CalculusAxis& axis) {
    if (const auto* r = std::get_if<ResultAxis>(&axis)) return coordinates.at(r->axis);
    return std::get<FixedAxis>(axis).index;
  };
  std::vector<double> v(root + 1, 0.0);
  for (CalculusNodeId i = 0; i <= root; ++i) {
    const CalculusNode& n = nodes[i];
    if (const auto* r = std::get_if<Rational>(&n))
      v[i] = static_cast<double>(r->value.numerator) / static_cast<double>(r->value.denominator);
    if (const auto* f = std::get_if<FormalComponent>(&n)) {
      std::size_t offset = 0;
      for (const CalculusAxis& axis : f->axes) offset = offset * extent + axis_value(axis);
      v[i] = formals.at(f->formal).at(offset);
    }
    if (const auto* k = std::get_if<KroneckerDelta>(&n))
      v[i] = axis_value(k->first) == axis_value(k->second) ? 1.0 : 0.0;
    if (const auto* b = std::get_if<BoundInput>(&n)) v[i] = v[b->operand];
    if (const auto* d = std::get_if<Differentiated>(&n)) v[i] = v[d->value];
    if (const auto* r = std::get_if<Require>(&n)) v[i] = v[r->value];
    if (const auto* g = std::get_if<Neg>(&n)) v[i] = -v[g->operand];
    if (const auto* a = std::get_if<Add>(&n)) v[i] = v[a->left] + v[a->right];
    if (const auto* m = std::get_if<Mul>(&n)) v[i] = v[m->left] * v[m->right];
  }
  return v[root];
}

double evaluate(const std::vector<CalculusNode>& nodes, CalculusNodeId root,
                const std::vector<double>& inputs) {
  std::vector<std::vector<double>> formals;
  for (const double x : inputs) formals.push_back({x});
  return evaluate(nodes, root, formals);
}

// Random polynomial calculus over three formals; every symbolic partial
// derivative must agree with a central difference at random points.
TEST(PureDerivative, AgreesWithCentralDifferences) {
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> point(-1.5, 1.5);
  constexpr std::uint16_t kFormals = 3;
  for (int trial = 0; trial < 200; ++trial) {
    PureCalculusBuilder b = make(std::vector(kFormals, real()), {}, real());
    std::vector<int> degree;
    const auto push = [&](CalculusNode node, int deg) {
      ASSERT_TRUE(push_calculus_node(b, std::move(node)));
      degree.push_back(deg);
    };
    for (std::uint16_t f = 0; f < kFormals; ++f) push(FormalComponent{f, {}}, 1);
    push(Rational{*new_exact_rational(static_cast<std::int64_t>(rng() % 7) - 3, 1 + rng() % 4), {}},
         0);
    push(Boolean{true}, 0);
    const auto pick = [&] {
      CalculusNodeId id;
      do id = static_cast<CalculusNodeId>(rng() % b.node_count());
      while (std::holds_alternative<Boolean>(b.nodes()[id]));
      return id;
    };
    for (int op = 0; op < 14; ++op) {
      const CalculusNodeId l = pick();
      const CalculusNodeId r = pick();
      switch (rng() % 5) {
        case 0:
          push(Add{l, r}, std::max(degree[l], degree[r]));
          break;
        case 1:
          if (degree[l] + degree[r] <= 6) push(Mul{l, r}, degree[l] + degree[r]);
          break;
        case 2:
          push(Neg{l}, degree[l]);
          break;
        case 3:
          push(BoundInput{l}, degree[l]);
          break;
        default:
          push(Require{kFormals + 1, l}, degree[l]);
          break;
      }
    }
    const auto source = static_cast<CalculusNodeId>(b.node_count() - 1);
    for (std::uint16_t f = 0; f < kFormals; ++f) {
      PureCalculusBuilder work = b;
      const auto recorded = differentiate_pure_operator(work, source, f);
      ASSERT_TRUE(recorded.has_value()) << fmt_pure_calculus_error(recorded.error());
      for (int sample = 0; sample < 3; ++sample) {
        std::vector<double> x{point(rng), point(rng), point(rng)};
        const double h = 1e-5;
        std::vector<double> up = x, down = x;
        up[f] += h;
        down[f] -= h;
        const double numeric =
            (evaluate(b.nodes(), source, up) - evaluate(b.nodes(), source, down)) / (2 * h);
        const double symbolic = evaluate(work.nodes(), *recorded, x);
        EXPECT_NEAR(symbolic, numeric, 1e-6 * (1 + std::abs(numeric)))
            << "trial " << trial << " formal " << f;
      }
      // The result is a valid definition: the record is proved again at finishing time.
      EXPECT_TRUE(finish_pure_operator_definition(work, *recorded));
    }
  }
}

// One result component of a built-in tensor operator, written over one
// real scalar formal per tensor component (formal f of the operator has
// dimension L for f = 0 and T for f = 1), with its Kronecker deltas replaced
// by the constants they take at that component. The differentiation rules
// apply to it; scalar_formal[f][c] is the scalar formal of component c.
struct ScalarizedComponent {
  PureCalculusBuilder builder;
  CalculusNodeId root = 0;
  std::vector<std::vector<std::uint16_t>> scalar_formal;
};

ScalarizedComponent scalarize(const PureOperatorDefinition& definition, std::uint32_t extent,
                              const std::vector<std::uint32_t>& coordinates) {
  std::vector<PureValueClass> formals;
  std::vector<std::vector<std::uint16_t>> scalar_formal;
  for (std::size_t f = 0; f < definition.formals().size(); ++f) {
    std::size_t count = 1;
    for (std::uint16_t r = 0; r < definition.formals()[f].spatial_rank.value_or(0); ++r) {
      count *= extent;
    }
    scalar_formal.emplace_back();
    for (std::size_t c = 0; c < count; ++c) {
      scalar_formal.back().push_back(static_cast<std::uint16_t>(formals.size()));
      formals.push_back(real(f == 0 ? kLength : kTime));
    }
  }
  const auto axis_value = [&](const CalculusAxis& axis) {
    if (const auto* r = std::get_if<ResultAxis>(&axis)) return coordinates.at(r->axis);
    return std::get<FixedAxis>(axis).index;
  };
  PureCalculusBuilder b = make(formals, {});
  std::vector<CalculusNodeId> mapped;
  for (const CalculusNode& node : definition.nodes()) {
    CalculusNode scalar = node;
    if (const auto* f = std::get_if<FormalComponent>(&node)) {
      std::size_t offset = 0;
      for (const CalculusAxis& axis : f->axes) offset = offset * extent + axis_value(axis);
      scalar = FormalComponent{scalar_formal[f->formal].at(offset), {}};
    } else if (const auto* k = std::get_if<KroneckerDelta>(&node)) {
      const bool equal = axis_value(k->first) == axis_value(k->second);
      scalar = Rational{{equal ? 1 : 0, 1}, {}};
    } else if (auto* g = std::get_if<Neg>(&scalar)) {
      g->operand = mapped[g->operand];
    } else if (auto* a = std::get_if<Add>(&scalar)) {
      *a = Add{mapped[a->left], mapped[a->right]};
    } else if (auto* m = std::get_if<Mul>(&scalar)) {
      *m = Mul{mapped[m->left], mapped[m->right]};
    } else {
      EXPECT_TRUE(std::holds_alternative<Rational>(node)) << "unexpected node kind";
    }
    const auto id = push_calculus_node(b, std::move(scalar));
    EXPECT_TRUE(id.has_value());
    mapped.push_back(id.value_or(0));
  }
  return {std::move(b), mapped.at(definition.root()), std::move(scalar_formal)};
}

// Every partial derivative of every component of the built-in operators
// agrees with a central difference of the operator itself at random points.
TEST(PureDerivative, BuiltInTensorOperatorsAgreeWithCentralDifferences) {
  const std::vector<std::uint32_t> component{2, 1};
  const std::vector<std::uint16_t> cycle{1, 2, 0};
  const std::vector<ContractedAxes> matrix_vector{{1, 0}};
  const std::vector<ContractedAxes> double_dot{{0, 0}, {1, 1}};
  struct Case {
    const char* name;
    PureResult<PureOperatorDefinition> definition;
    std::uint32_t extent;
  };
  const std::vector<Case> cases = {
      {"cross product", cross_product_operator(), 3},
      {"rotated gradient", gradient_curl_operator(2, 0), 2},
      {"scalar curl", gradient_curl_operator(2, 1), 2},
      {"vector curl", gradient_curl_operator(3, 1), 3},
      {"skew matrix", levi_civita_operator(3), 3},
      {"trace", matrix_trace_operator(3), 3},
      {"componentwise product", componentwise_product_operator(2, 2), 2},
      {"component", component_operator(3, component), 3},
      {"axis cycle", permutation_operator(2, cycle), 2},
      {"matrix times vector", contraction_operator(3, 2, 1, matrix_vector), 3},
      {"double contraction", contraction_operator(2, 2, 2, double_dot), 2},
      {"outer product", contraction_operator(2, 1, 2, {}), 2},
      {"symmetric part", symmetric_part_operator(), 3},
  };
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> point(-2.0, 2.0);
  for (const Case& c : cases) {
    ASSERT_TRUE(c.definition.has_value()) << c.name;
    const PureOperatorDefinition& def = *c.definition;
    const std::uint16_t result_rank = def.result().spatial_rank.value_or(0);
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<std::uint32_t> coordinates;
      for (std::uint16_t r = 0; r < result_rank; ++r) {
        coordinates.push_back(static_cast<std::uint32_t>(rng() % c.extent));
      }
      const ScalarizedComponent scalar = scalarize(def, c.extent, coordinates);
      std::vector<std::vector<double>> tensors;
      std::vector<double> flat(scalar.builder.formals().size());
      for (const auto& components : scalar.scalar_formal) {
        tensors.emplace_back();
        for (const std::uint16_t s : components) {
          tensors.back().push_back(flat[s] = point(rng));
        }
      }
      // The scalar form computes the same component.
      EXPECT_NEAR(evaluate(scalar.builder.nodes(), scalar.root, flat),
                  evaluate(def.nodes(), def.root(), tensors, c.extent, coordinates), 1e-12)
          << c.name;
      for (std::size_t f = 0; f < tensors.size(); ++f) {
        for (std::size_t k = 0; k < tensors[f].size(); ++k) {
          PureCalculusBuilder work = scalar.builder;
          const auto recorded =
              differentiate_pure_operator(work, scalar.root, scalar.scalar_formal[f][k]);
          ASSERT_TRUE(recorded.has_value())
              << c.name << ": " << fmt_pure_calculus_error(recorded.error());
          const double h = 1e-5;
          auto up = tensors;
          auto down = tensors;
          up[f][k] += h;
          down[f][k] -= h;
          const double numeric = (evaluate(def.nodes(), def.root(), up, c.extent, coordinates) -
                                  evaluate(def.nodes(), def.root(), down, c.extent, coordinates)) /
                                 (2 * h);
          EXPECT_NEAR(evaluate(work.nodes(), *recorded, flat), numeric,
                      1e-6 * (1 + std::abs(numeric)))
              << c.name << " formal " << f << " component " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zentar::schema
