#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;

const std::string kLengthType =
    "ExpressionType { value_type: ValueType { scalar_domain: Real, dimension: DimExponents { "
    "values: [(0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }, shape: ValueShape { "
    "extents: [] }, frame: Invariant, array_rank: 0, meaning: Ordinary }, support: None }";
const std::string kTimeType =
    "ExpressionType { value_type: ValueType { scalar_domain: Real, dimension: DimExponents { "
    "values: [(0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }, shape: ValueShape { "
    "extents: [] }, frame: Invariant, array_rank: 0, meaning: Ordinary }, support: None }";

// The rendered error list of a run, or "typed".
template <class C>
std::string run(ExprDag dag, const C& context, RootContract contract,
                std::optional<ExpressionSupport<typename C::Domain>> relation = {}) {
  auto outcome = type_expr_dag(std::move(dag), std::move(relation), context, contract);
  if (!outcome) return "internal: " + outcome.error().message;
  if (*outcome) return "typed";
  return render_node_typing_errors(outcome->error());
}

// A graph and the exact rendering of its errors.
struct GraphCase {
  std::string name;
  std::function<ExprDag()> graph;
  RootContract contract;
  std::string errors;
};

core::ValueType with_extents(core::ValueType type, std::vector<std::uint32_t> extents) {
  type.shape.extents = std::move(extents);
  return type;
}

TEST(TypingDriver, GraphsAndTheirErrors) {
  TableContext context;
  context.fields[core::Ulid{0, 2}] = typed<U>(boolean(), volume(U{}, 2));
  context.fields[core::Ulid{0, 3}] = typed<U>(real(length()), volume(U{}, 2));
  core::ValueType dimensioned_boolean = boolean();
  dimensioned_boolean.dimension = length();

  const std::vector<GraphCase> cases = {
      {"adding a length and a time",
       [] {
         GraphBuilder g;
         const ExprId l = g.constant(real(length()));
         const ExprId t = g.constant(real(time()));
         return g.finish({g.push(ExprNode{expr::Add{l, t}})});
       },
       RootContract::Unchecked,
       "[Type { node_index: 2, error: AdditiveTypeMismatch { left: " + kLengthType +
           ", right: " + kTimeType + " } }]"},
      {"one refused leaf with three dependents reports once",
       [] {
         GraphBuilder g;
         const ExprId unknown = g.field(1);
         const ExprId one = g.constant(real());
         const ExprId sum = g.push(ExprNode{expr::Add{unknown, one}});
         const ExprId product = g.push(ExprNode{expr::Mul{sum, one}});
         return g.finish({g.push(ExprNode{expr::Neg{product}})});
       },
       RootContract::Numeric,
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: () }]"},
      {"a dimensioned Boolean fails the value-type check",
       [&] {
         GraphBuilder g;
         return g.finish({g.constant(dimensioned_boolean)});
       },
       RootContract::Unchecked, "[Type { node_index: 0, error: ScalarDomainMismatch }]"},
      {"a Boolean array fails the value-type check",
       [] {
         GraphBuilder g;
         return g.finish({g.constant(with_extents(boolean(), {2}))});
       },
       RootContract::Unchecked, "[Type { node_index: 0, error: ScalarDomainMismatch }]"},
      {"a plain Boolean on a support passes",
       [] {
         GraphBuilder g;
         return g.finish({g.push(ExprNode{expr::Not{g.field(2)}})});
       },
       RootContract::Unchecked, "typed"},
      {"node errors in id order, then root errors",
       [] {
         GraphBuilder g;
         const ExprId i = g.constant(integer());
         const ExprId bad = g.push(ExprNode{expr::Div{i, i}});
         const ExprId l = g.constant(real(length()));
         const ExprId sqrt_l = g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Sin, l}});
         return g.finish({i, bad, sqrt_l});
       },
       RootContract::Numeric,
       "[Type { node_index: 1, error: ScalarDomainMismatch }, Type { node_index: 3, error: "
       "MathRequiresDimensionlessScalar }, Type { node_index: 0, error: ScalarDomainMismatch }]"},
      {"three equation roots: one error on the first root",
       [] {
         GraphBuilder g;
         const ExprId x = g.constant(real());
         return g.finish({x, x, x});
       },
       RootContract::EquationPairs, "[Type { node_index: 0, error: ScalarDomainMismatch }]"},
      {"an equation pair of a length and a time",
       [] {
         GraphBuilder g;
         const ExprId l = g.constant(real(length()));
         const ExprId t = g.constant(real(time()));
         return g.finish({t, l});
       },
       RootContract::EquationPairs,
       "[Type { node_index: 1, error: AdditiveTypeMismatch { left: " + kTimeType +
           ", right: " + kLengthType + " } }]"},
      {"a supported residual against no Relation scope",
       [] {
         GraphBuilder g;
         return g.finish({g.field(3)});
       },
       RootContract::ScopedNumericResiduals,
       "[Type { node_index: 0, error: ResidualSupportMismatch { residual: Some(Volume { "
       "domain: (), dimensions: 2 }), relation: None } }]"},
      {"an invariant residual against no Relation scope",
       [] {
         GraphBuilder g;
         return g.finish({g.constant(real())});
       },
       RootContract::ScopedNumericResiduals, "typed"},
      {"a complex root under the real-scalar contract",
       [] {
         GraphBuilder g;
         return g.finish({g.constant(complex())});
       },
       RootContract::ScopedRealScalarResiduals,
       "[Type { node_index: 0, error: RootRequiresRealScalar }]"},
      {"a trace where the context knows no boundary",
       [] {
         GraphBuilder g;
         return g.finish({g.push(ExprNode{expr::Trace{g.field(3), core::Ulid{0, 8}}})});
       },
       RootContract::Unchecked,
       "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]"},
      {"ordering two complex values",
       [] {
         GraphBuilder g;
         const ExprId z = g.constant(complex());
         return g.finish({g.push(ExprNode{expr::Compare{Comparison::Less, z, z}})});
       },
       RootContract::Unchecked, "[Type { node_index: 1, error: ScalarDomainMismatch }]"},
      {"indexing past the extent, then a complex of an integer",
       [] {
         GraphBuilder g;
         const ExprId v = g.constant(shaped(core::ScalarDomain::Real, none(), {2}, false));
         const ExprId past = g.push(ExprNode{expr::Index{v, 2}});
         const ExprId i = g.constant(integer());
         const ExprId z = g.push(ExprNode{expr::Complex{i, i}});
         return g.finish({past, z});
       },
       RootContract::Unchecked,
       "[Type { node_index: 1, error: IndexOutOfBounds }, Type { node_index: 3, error: "
       "ComplexRequiresRealScalars }]"},
      {"the determinant of a complex map",
       [] {
         GraphBuilder g;
         const ExprId m =
             g.constant(core::linear_map_value_type(basis(1, 2), basis(1, 2),
                                                    core::ScalarDomain::Complex, none())
                            .value());
         return g.finish({g.push(
             ExprNode{expr::FiniteUnary{m, FiniteUnaryOp{FiniteUnaryKind::Determinant, {}}}})});
       },
       RootContract::Unchecked, "[Type { node_index: 1, error: ScalarDomainMismatch }]"},
      {"the gradient of an invariant value",
       [] {
         GraphBuilder g;
         return g.finish({g.push(ExprNode{expr::Gradient{g.constant(real())}})});
       },
       RootContract::Unchecked, "[Type { node_index: 1, error: GradientRequiresSpatialSupport }]"},
      {"a coordinate partial by a non-coordinate, with an untyped operand",
       [] {
         GraphBuilder g;
         const ExprId unknown = g.field(1);
         return g.finish({g.push(ExprNode{expr::CoordinatePartial{unknown, unknown}})});
       },
       RootContract::Unchecked,
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: () }, Type { "
       "node_index: 1, error: CoordinatePartialRequiresCoordinate }]"},
  };
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.graph(), context, c.contract), c.errors);
  }
}

TEST(TypingDriver, AdditiveMismatchMessageShowsBothTypes) {
  GraphBuilder g;
  const ExprId l = g.constant(real(length()));
  const ExprId t = g.constant(real(time()));
  auto outcome = type_expr_dag(g.finish({g.push(ExprNode{expr::Sub{l, t}})}), {}, TableContext{},
                               RootContract::Unchecked);
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  const auto& error =
      std::get<NodeTypingError<U, EmptySymbolError>::Type>(outcome->error()[0].value);
  EXPECT_EQ(
      fmt_kernel_typing_error(error.error),
      "addition/subtraction combines incompatible types " + kLengthType + " and " + kTimeType);
}

TEST(TypingDriver, SuccessReturnsOneTypePerNodeAndTheGraph) {
  TableContext context;
  context.fields[core::Ulid{0, 3}] = typed<U>(real(length()), volume(U{}, 2));
  GraphBuilder g;
  const ExprId x = g.field(3);
  const ExprId two = g.constant(real());
  const ExprId area = g.push(ExprNode{expr::PowI{x, 2}});
  const ExprId scaled = g.push(ExprNode{expr::Mul{two, area}});
  const ExprId side = g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Sqrt, scaled}});
  const ExprDag dag = g.finish({side, x});
  const ExprDag copy = dag;

  auto first = type_expr_dag(dag, {}, context, RootContract::EquationPairs);
  ASSERT_TRUE(first && *first);
  const TypedExprDag<U>& result = **first;
  EXPECT_EQ(result.dag, copy);
  ASSERT_EQ(result.types.size(), 5u);
  EXPECT_EQ(result.types[area], typed<U>(real(dim(0, 2, 0)), volume(U{}, 2)));
  EXPECT_EQ(result.types[side], typed<U>(real(length()), volume(U{}, 2)));
  // Typing keeps no state: a second run gives the same result.
  auto second = type_expr_dag(dag, {}, context, RootContract::EquationPairs);
  EXPECT_EQ((*second)->types, result.types);
}

TEST(TypingDriver, ResidualSupportsInTheIdentityForm) {
  const R a = domain_id(1);
  const R p = domain_id(2);
  IdentityContext context;
  context.fields[core::Ulid{0, 1}] = typed<R>(real(), boundary(a, p, 3));
  context.fields[core::Ulid{0, 2}] = typed<R>(real(), volume(a, 3));
  const auto graph = [](std::uint64_t field) {
    GraphBuilder g;
    return g.finish({g.field(field)});
  };
  // A root on Boundary {A, P} is anchored on A.
  EXPECT_EQ(run(graph(1), context, RootContract::ScopedNumericResiduals, volume(a, 3)), "typed");
  EXPECT_EQ(run(graph(1), context, RootContract::ScopedNumericResiduals, volume(p, 3)),
            "[Type { node_index: 0, error: ResidualSupportMismatch { residual: Some(Boundary { "
            "domain: RawId { kind: Domain, ulid: Ulid(1) }, parent: RawId { kind: Domain, ulid: "
            "Ulid(2) }, dimensions: 3 }), relation: Some(Volume { domain: RawId { kind: Domain, "
            "ulid: Ulid(2) }, dimensions: 3 }) } }]");
  EXPECT_EQ(run(graph(2), context, RootContract::ScopedRealScalarResiduals, volume(p, 3)),
            "[Type { node_index: 0, error: ResidualSupportMismatch { residual: Some(Volume { "
            "domain: RawId { kind: Domain, ulid: Ulid(1) }, dimensions: 3 }), relation: "
            "Some(Volume { domain: RawId { kind: Domain, ulid: Ulid(2) }, dimensions: 3 }) } }]");
}

TEST(TypingDriver, RootContractsOfNumericAndPairedRoots) {
  const auto single = [](core::ValueType type) {
    GraphBuilder g;
    return g.finish({g.constant(std::move(type))});
  };
  const TableContext context;
  for (const RootContract code : {RootContract::Numeric, RootContract::NumericAlternate}) {
    EXPECT_EQ(run(single(integer()), context, code),
              "[Type { node_index: 0, error: ScalarDomainMismatch }]");
    EXPECT_EQ(run(single(real()), context, code), "typed");
    EXPECT_EQ(run(single(complex()), context, code), "typed");
  }
  for (const RootContract code : {RootContract::Unchecked, RootContract::UncheckedAlternate}) {
    EXPECT_EQ(run(single(integer()), context, code), "typed");
  }

  // Four roots whose first pair has an untyped member: only the second pair
  // is examined, and its common support must match the scope.
  IdentityContext identity;
  identity.fields[core::Ulid{0, 2}] = typed<R>(real(), volume(domain_id(5), 2));
  GraphBuilder g;
  const ExprId unknown = g.field(1);
  const ExprId x = g.constant(real());
  const ExprId on_five = g.field(2);
  const ExprDag dag = g.finish({unknown, x, x, on_five});
  EXPECT_EQ(run(dag, identity, RootContract::ScopedEquationPairs, volume(domain_id(5), 2)),
            "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: "
            "Diagnostic { severity: Error, code: \"ZT0301\", message: \"closed pure application "
            "contains a symbol\", details: None } }]");
  const std::string scoped_elsewhere =
      run(dag, identity, RootContract::ScopedEquationPairs, volume(domain_id(6), 2));
  EXPECT_TRUE(scoped_elsewhere.ends_with(
      "Type { node_index: 1, error: ResidualSupportMismatch { residual: Some(Volume { domain: "
      "RawId { kind: Domain, ulid: Ulid(5) }, dimensions: 2 }), relation: Some(Volume { domain: "
      "RawId { kind: Domain, ulid: Ulid(6) }, dimensions: 2 }) } }]"))
      << scoped_elsewhere;
}

TEST(TypingDriver, BoundaryOperatorsAndPureApplications) {
  const R body = domain_id(1);
  const R wall = domain_id(2);
  IdentityContext context;
  context.fields[core::Ulid{0, 1}] = typed<R>(real(), volume(body, 3));
  context.fields[core::Ulid{0, 2}] = typed<R>(real(), volume(domain_id(9), 3));
  context.domains[core::Ulid{0, 2}] = boundary(wall, body, 3);

  GraphBuilder g;
  const ExprId u = g.field(1);
  const ExprId trace = g.push(ExprNode{expr::Trace{u, core::Ulid{0, 2}}});
  auto typed_trace = type_expr_dag(g.finish({trace}), {}, context, RootContract::Unchecked);
  ASSERT_TRUE(typed_trace && *typed_trace);
  EXPECT_EQ((*typed_trace)->types[trace], typed<R>(real(), boundary(wall, body, 3)));

  // The sum of two real scalars as a pure operator, applied to values on two
  // different Domains.
  const PureOperatorDefinition sum = pure_test::real_sum_definition();

  ExprDagBuilder builder;
  const ExprId a =
      push_expr_node(builder, ExprNode{expr::Symbol{ExprSymbol{symbol::Field{core::Ulid{0, 1}}}}})
          .value();
  const ExprId b =
      push_expr_node(builder, ExprNode{expr::Symbol{ExprSymbol{symbol::Field{core::Ulid{0, 2}}}}})
          .value();
  const std::vector<ExprId> arguments = {a, b};
  const ExprId application = add_pure_operator_application(builder, sum, arguments).value();
  EXPECT_EQ(run(finish_expr_dag(std::move(builder), application).value(), context,
                RootContract::Unchecked),
            "[Type { node_index: 2, error: PureOperatorApplication(CommonSupportMismatch) }]");

  ExprDagBuilder same;
  const ExprId c =
      push_expr_node(same, ExprNode{expr::Symbol{ExprSymbol{symbol::Field{core::Ulid{0, 1}}}}})
          .value();
  const std::vector<ExprId> twice = {c, c};
  const ExprId doubled = add_pure_operator_application(same, sum, twice).value();
  auto typed_sum = type_expr_dag(finish_expr_dag(std::move(same), doubled).value(), {}, context,
                                 RootContract::Numeric);
  ASSERT_TRUE(typed_sum && *typed_sum);
  EXPECT_EQ((*typed_sum)->types[doubled], typed<R>(real(), volume(body, 3)));
}

}  // namespace
}  // namespace zentar::schema::typing_test
