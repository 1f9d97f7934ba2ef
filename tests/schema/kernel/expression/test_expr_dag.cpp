#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::schema {
namespace {

using core::Ulid;

template <class T, class E>
T unwrap(std::expected<T, E> result) {
  EXPECT_TRUE(result.has_value());
  return std::move(result).value();
}

PureValueClass real_scalar() {
  return PureValueClass{std::nullopt, std::nullopt, core::DimExponents{}, core::ScalarDomain::Real};
}

// A definition over `formal_count` real scalars whose calculus is built by
// `body` from the formal components 0 .. formal_count - 1.
PureOperatorDefinition definition(std::size_t formal_count,
                                  const std::function<CalculusNodeId(PureCalculusBuilder&)>& body) {
  const std::vector<PureValueClass> formals(formal_count, real_scalar());
  PureCalculusBuilder builder = unwrap(new_pure_operator_builder(formals, real_scalar()));
  for (std::size_t i = 0; i < formal_count; ++i) {
    unwrap(
        push_calculus_node(builder, calculus::FormalComponent{static_cast<std::uint16_t>(i), {}}));
  }
  const CalculusNodeId root = body(builder);
  return unwrap(finish_pure_operator_definition(std::move(builder), root));
}

PureOperatorDefinition identity_definition() {
  return definition(1, [](PureCalculusBuilder&) { return CalculusNodeId{0}; });
}

PureOperatorDefinition negate_definition() {
  return definition(
      1, [](PureCalculusBuilder& b) { return unwrap(push_calculus_node(b, calculus::Neg{0})); });
}

PureOperatorDefinition sum_definition() {
  return definition(2, [](PureCalculusBuilder& b) {
    return unwrap(push_calculus_node(b, calculus::Add{0, 1}));
  });
}

PureOperatorDigest digest_of(const PureOperatorDefinition& d) {
  return unwrap(pure_operator_definition_digest(d));
}

ExprNode real_constant(double x) {
  core::ValueType type =
      unwrap(core::new_value_type(core::ScalarDomain::Real, core::DimExponents{}, {}, false));
  return ExprNode{expr::Constant{unwrap(core::value_literal_from_real(std::move(type), x))}};
}

ExprNode symbol(std::uint64_t n) {
  return ExprNode{expr::Symbol{ExprSymbol{symbol::Parameter{Ulid{0, n}}}}};
}

std::vector<ExprIdPair> bindings(std::size_t count, ExprId id) {
  return std::vector<ExprIdPair>(count, ExprIdPair{id, id});
}

// Two symbols (ids 0, 1) and one application of the sum (id 2).
ExprDagBuilder fixture() {
  ExprDagBuilder builder;
  unwrap(push_expr_node(builder, symbol(1)));
  unwrap(push_expr_node(builder, symbol(2)));
  const ExprId args[] = {0, 1};
  unwrap(add_pure_operator_application(builder, sum_definition(), args));
  return builder;
}

TEST(ExprDag, RefusalsCarryTheirTextAndPathAndChangeNothing) {
  constexpr std::string_view kNoPath = "";
  constexpr std::string_view kPureOperatorPath = "semantic.expression.pure-operator";
  using Action = std::function<core::Expected<ExprId>(ExprDagBuilder&)>;
  struct Case {
    const char* name;
    bool empty_builder;
    Action action;
    std::string_view message;
    std::string_view path;
  };
  const auto push = [](ExprNode node) {
    return [node](ExprDagBuilder& b) { return push_expr_node(b, node); };
  };
  const auto apply = [](PureOperatorDefinition d, std::vector<ExprId> args) {
    return [d, args](ExprDagBuilder& b) { return add_pure_operator_application(b, d, args); };
  };
  const Case cases[] = {
      {"add on empty", true, push(ExprNode{expr::Add{0, 0}}),
       "expression ID 0 is not defined before use", "semantic.expression.0"},
      {"empty array on empty", true, push(ExprNode{expr::Array{}}),
       "array expressions require at least one element", kNoPath},
      {"empty array helper", false, [](ExprDagBuilder& b) { return push_array_node(b, {}); },
       "array expressions require at least one element", kNoPath},
      {"array element", false,
       [](ExprDagBuilder& b) {
         const ExprId ids[] = {2, 3};
         return push_array_node(b, ids);
       },
       "expression ID 3 is not defined before use", "semantic.expression.3"},
      {"application pushed as node", false,
       push(ExprNode{expr::PureOperatorApplication{digest_of(identity_definition()), {0}}}),
       "pure operator applications must be added with ExprDagBuilder::pure_operator",
       kPureOperatorPath},
      // Operands are checked in field order: the first failing one is named.
      {"select then before else", false, push(ExprNode{expr::Select{0, 5, 3}}),
       "expression ID 5 is not defined before use", "semantic.expression.5"},
      {"evaluate pair second", false,
       push(ExprNode{expr::Evaluate{0, {{1, 2}, {0, 4}, {7, 7}}, std::nullopt}}),
       "expression ID 4 is not defined before use", "semantic.expression.4"},
      {"pullback source before at", false, push(ExprNode{expr::Pullback{0, {1, 7}, {{9, 9}}}}),
       "expression ID 7 is not defined before use", "semantic.expression.7"},
      {"map factor action direction", false,
       push(ExprNode{expr::CoordinateMapFactorAction{2, 1, {0, 3}}}),
       "expression ID 3 is not defined before use", "semantic.expression.3"},
      {"coordinate partial wrt", false, push(ExprNode{expr::CoordinatePartial{1, 3}}),
       "expression ID 3 is not defined before use", "semantic.expression.3"},
      {"trace operand", false, push(ExprNode{expr::Trace{4000000000u, Ulid{0, 1}}}),
       "expression ID 4000000000 is not defined before use", "semantic.expression.4000000000"},
      {"arity two given three", false, apply(sum_definition(), {0, 1, 2}),
       "pure operator requires exactly 2 ordered arguments, received 3", kPureOperatorPath},
      {"arity before operands", false, apply(sum_definition(), {9}),
       "pure operator requires exactly 2 ordered arguments, received 1", kPureOperatorPath},
      {"no arguments", false, apply(identity_definition(), {}),
       "pure operator requires exactly 1 ordered arguments, received 0", kPureOperatorPath},
      {"application argument", false, apply(sum_definition(), {1, 3}),
       "expression ID 3 is not defined before use", "semantic.expression.3"},
      {"application on empty", true, apply(negate_definition(), {0}),
       "expression ID 0 is not defined before use", "semantic.expression.0"},
      {"point evaluation of none", false,
       [](ExprDagBuilder& b) { return push_point_evaluation(b, 0, {}, std::nullopt); },
       "point evaluation requires between one and 64 coordinate bindings", kNoPath},
      // The binding count is refused before the (undefined) ids are looked at.
      {"point evaluation of 65", false,
       [](ExprDagBuilder&
              b) { return push_point_evaluation(b, 9, bindings(65, 9), EvaluationSide::Lower); },
       "point evaluation requires between one and 64 coordinate bindings", kNoPath},
      {"point evaluation binding", false,
       [](ExprDagBuilder& b) { return push_point_evaluation(b, 0, bindings(64, 3), std::nullopt); },
       "expression ID 3 is not defined before use", "semantic.expression.3"},
      {"min of undefined", false, [](ExprDagBuilder& b) { return push_min_node(b, 0, 3); },
       "expression ID 3 is not defined before use", "semantic.expression.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExprDagBuilder builder = c.empty_builder ? ExprDagBuilder{} : fixture();
    const ExprDagBuilder before = builder;
    auto result = c.action(builder);
    ASSERT_FALSE(result.has_value());
    const core::Diagnostic& d = result.error();
    EXPECT_EQ(d.severity, core::Severity::Error);
    EXPECT_EQ(d.code.text(), "ZT0301");
    EXPECT_EQ(d.message, c.message);
    const core::GraphPath* path = d.graph_path();
    EXPECT_EQ(path ? core::display_graph_path(*path) : "", c.path);
    EXPECT_EQ(builder.nodes(), before.nodes());
    EXPECT_EQ(builder.definitions(), before.definitions());
    EXPECT_EQ(builder.properties(), before.properties());
  }
}

TEST(ExprDag, FinishRefusals) {
  struct Case {
    const char* name;
    bool empty_builder;
    std::vector<ExprId> roots;
    std::string_view message;
    std::string_view path;
  };
  const Case cases[] = {
      {"empty builder",
       true,
       {0},
       "expression DAG requires at least one node and one output root",
       ""},
      {"no roots", false, {}, "expression DAG requires at least one node and one output root", ""},
      {"root equal to node count",
       false,
       {0, 3},
       "expression ID 3 is not defined before use",
       "semantic.expression.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = finish_expr_dag(c.empty_builder ? ExprDagBuilder{} : fixture(), c.roots);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0301");
    EXPECT_EQ(result.error().message, c.message);
    const core::GraphPath* path = result.error().graph_path();
    EXPECT_EQ(path ? core::display_graph_path(*path) : "", c.path);
  }
}

TEST(ExprDag, SmallestGraphAndRepeatedRoots) {
  ExprDagBuilder builder;
  EXPECT_EQ(next_expr_id(builder), ExprId{0});
  EXPECT_EQ(push_expr_node(builder, real_constant(2.5)), ExprId{0});
  EXPECT_EQ(next_expr_id(builder), ExprId{1});
  const ExprDag one = unwrap(finish_expr_dag(builder, 0));
  EXPECT_EQ(one.nodes().size(), 1u);
  EXPECT_EQ(one.roots(), std::vector<ExprId>{0});
  EXPECT_TRUE(one.definitions().empty());

  // A node may name the same operand twice; roots keep repeats, in order.
  EXPECT_EQ(push_expr_node(builder, ExprNode{expr::Mul{0, 0}}), ExprId{1});
  const ExprId roots[] = {1, 0, 1};
  const ExprDag dag = unwrap(finish_expr_dag(std::move(builder), roots));
  EXPECT_EQ(dag.roots(), (std::vector<ExprId>{1, 0, 1}));
}

TEST(ExprDag, NumbersAndSemanticIdsAreNotOperands) {
  ExprDagBuilder builder;
  unwrap(push_expr_node(builder, symbol(1)));
  const ExprNode nodes[] = {
      ExprNode{expr::Index{0, 4000000000u}},
      ExprNode{expr::PowI{0, -2147483647 - 1}},
      ExprNode{expr::Sample{0, Ulid{~0ull, ~0ull}}},
      ExprNode{expr::NormalComponent{0, Ulid{0, 99}}},
      ExprNode{expr::FiniteUnary{0, FiniteUnaryOp{FiniteUnaryKind::Permutation, {1, 0}}}},
      ExprNode{expr::UnaryMath{UnaryMathFunction::Arg, 0}},
  };
  for (const ExprNode& node : nodes) {
    EXPECT_TRUE(push_expr_node(builder, node).has_value()) << expr_node_kind_name(node);
  }
  EXPECT_EQ(builder.nodes().size(), 7u);
}

TEST(ExprDag, DefinitionTableInternsByDigestInByteOrder) {
  const PureOperatorDefinition negate = negate_definition();
  const PureOperatorDefinition identity = identity_definition();
  ASSERT_NE(digest_of(negate), digest_of(identity));
  // Apply the definition with the larger digest first.
  const bool negate_first = digest_of(identity) < digest_of(negate);
  const PureOperatorDefinition& first = negate_first ? negate : identity;
  const PureOperatorDefinition& second = negate_first ? identity : negate;

  ExprDagBuilder builder;
  unwrap(push_expr_node(builder, symbol(1)));
  EXPECT_EQ(add_pure_operator_application(builder, first, ExprId{0}), ExprId{1});
  EXPECT_EQ(add_pure_operator_application(builder, second, ExprId{1}), ExprId{2});
  // A separately built but equal definition is the same table entry.
  EXPECT_EQ(add_pure_operator_application(builder, negate_definition(), ExprId{2}), ExprId{3});
  EXPECT_EQ(builder.definitions().size(), 2u);

  const ExprDag dag = unwrap(finish_expr_dag(std::move(builder), 3));
  std::vector<PureOperatorDigest> keys;
  for (const auto& [digest, d] : dag.definitions()) {
    keys.push_back(digest);
    EXPECT_EQ(digest, digest_of(d));
  }
  EXPECT_EQ(keys, (std::vector<PureOperatorDigest>{digest_of(second), digest_of(first)}));
  const auto& application = std::get<expr::PureOperatorApplication>(dag.nodes()[3].kind);
  EXPECT_EQ(application.definition, digest_of(negate));
  EXPECT_EQ(application.arguments, std::vector<ExprId>{2});
  EXPECT_EQ(*unwrap(applied_definition(dag, application)), negate);
  auto unknown = applied_definition(dag, expr::PureOperatorApplication{{}, {0}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code.text(), "ZT0002");
}

TEST(ExprDag, SeededBuilderExtendsWithoutTouchingTheGraph) {
  const ExprDag base = unwrap(finish_expr_dag(fixture(), 2));
  ExprDagBuilder builder = expr_dag_builder_from_dag(base);
  EXPECT_EQ(builder.nodes(), base.nodes());
  EXPECT_EQ(builder.definitions(), base.definitions());

  EXPECT_EQ(push_max_node(builder, 0, 2), ExprId{4});
  EXPECT_EQ(builder.nodes()[3], (ExprNode{expr::Compare{Comparison::GreaterEqual, 0, 2}}));
  EXPECT_EQ(builder.nodes()[4], (ExprNode{expr::Select{3, 0, 2}}));
  EXPECT_EQ(push_min_node(builder, 4, 1), ExprId{6});
  EXPECT_EQ(builder.nodes()[5], (ExprNode{expr::Compare{Comparison::LessEqual, 4, 1}}));
  EXPECT_EQ(push_point_evaluation(builder, 6, bindings(1, 0), EvaluationSide::Upper), ExprId{7});

  // The seeded applications keep the table check satisfied.
  const ExprDag extended = unwrap(finish_expr_dag(std::move(builder), 7, 2));
  EXPECT_EQ(extended.nodes().size(), 8u);
  EXPECT_EQ(extended.definitions(), base.definitions());
  EXPECT_EQ(base.nodes().size(), 3u);
  EXPECT_EQ(base.roots(), std::vector<ExprId>{2});

  // Copies are deep and equal.
  const ExprDag copy = extended;
  EXPECT_EQ(copy, extended);
}

TEST(ExprDag, OperandsInFieldOrder) {
  struct Case {
    ExprNode node;
    std::vector<ExprId> operands;
  };
  const Case cases[] = {
      {ExprNode{expr::CoordinateMapFactorAction{5, 6, {7, 8}}}, {5, 6, 7, 8}},
      {ExprNode{expr::CoordinateMapFactor{CoordinateMapFactorKind::Orientation, {1}, {{2, 3}}}},
       {1, 2, 3}},
      {ExprNode{expr::Pullback{9, {1, 2}, {{3, 4}, {5, 6}}}}, {9, 1, 2, 3, 4, 5, 6}},
      {ExprNode{expr::Select{3, 2, 1}}, {3, 2, 1}},
      {ExprNode{expr::Compare{Comparison::Less, 4, 1}}, {4, 1}},
      {ExprNode{expr::FiniteBinary{2, 1, FiniteBinaryOp::Pair}}, {2, 1}},
      {ExprNode{expr::Sub{8, 3}}, {8, 3}},
      {ExprNode{expr::IsotropicLift{6}}, {6}},
      {ExprNode{expr::PureOperatorApplication{{}, {3, 1, 3}}}, {3, 1, 3}},
      {symbol(4), {}},
      {real_constant(1.0), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expr_node_operands(c.node), c.operands) << expr_node_kind_name(c.node);
  }
}

TEST(ExprDag, SymbolsRenderAndHashByValue) {
  const Ulid a = unwrap(core::parse_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV"));
  const Ulid b{0, 7};
  EXPECT_EQ(debug_expr_symbol(ExprSymbol{symbol::Field{a}}), "Field(01ARZ3NDEKTSV4RRFFQ69G5FAV)");
  EXPECT_EQ(debug_expr_symbol(ExprSymbol{symbol::Derivative{a, 2}}),
            "Derivative(01ARZ3NDEKTSV4RRFFQ69G5FAV, 2)");
  EXPECT_EQ(debug_expr_symbol(ExprSymbol{symbol::Coordinate{a, b, 1}}),
            "Coordinate { support: 01ARZ3NDEKTSV4RRFFQ69G5FAV, factor: 00000000000000000000000007, "
            "axis: 1 }");
  EXPECT_EQ(debug_expr_symbol(ExprSymbol{symbol::Time{}}), "Time");

  // Same id under different variants, and differing fields, are distinct.
  const std::unordered_set<ExprSymbol> set = {
      ExprSymbol{symbol::Pre{a}},
      ExprSymbol{symbol::Next{a}},
      ExprSymbol{symbol::Pre{a}},
      ExprSymbol{symbol::Derivative{a, 1}},
      ExprSymbol{symbol::Derivative{a, 2}},
      ExprSymbol{symbol::Coordinate{a, b, 0}},
      ExprSymbol{symbol::Coordinate{b, a, 0}},
  };
  EXPECT_EQ(set.size(), 6u);
  EXPECT_EQ(ExprSymbol{symbol::Pre{a}}, ExprSymbol{symbol::Pre{a}});
  EXPECT_NE(ExprSymbol{symbol::Pre{a}}, ExprSymbol{symbol::Next{a}});
}

TEST(ExprDag, EnvelopeNames) {
  EXPECT_EQ(comparison_name(Comparison::NotEqual), "not-equal");
  EXPECT_EQ(comparison_name(Comparison::GreaterEqual), "greater-equal");
  EXPECT_EQ(evaluation_side_name(EvaluationSide::Upper), "upper");
  EXPECT_EQ(coordinate_map_factor_kind_name(CoordinateMapFactorKind::SignedJacobian),
            "signed_jacobian");
  EXPECT_EQ(finite_unary_op_name(FiniteUnaryOp{FiniteUnaryKind::MatrixTrace, {}}),
            "finite-matrix-trace");
  EXPECT_EQ(finite_binary_op_name(FiniteBinaryOp::TensorProduct), "finite-tensor-product");
  // A permutation's slot order counts; the other kinds carry none.
  EXPECT_NE((FiniteUnaryOp{FiniteUnaryKind::Permutation, {0, 1}}),
            (FiniteUnaryOp{FiniteUnaryKind::Permutation, {1, 0}}));
  EXPECT_EQ((FiniteUnaryOp{FiniteUnaryKind::Inverse, {0, 1}}),
            (FiniteUnaryOp{FiniteUnaryKind::Inverse, {1, 0}}));
}

}  // namespace
}  // namespace zentar::schema
