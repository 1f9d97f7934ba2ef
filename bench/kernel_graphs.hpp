#pragma once
// The kernel expression graphs the benchmarks build and type: sums, products
// and pure-operator applications over sixteen Parameter symbols, each node
// reaching back to recent and far operands so the graph is not a chain.

#include <cstdint>
#include <utility>
#include <vector>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::bench {

inline schema::PureValueClass real_scalar_class() {
  return schema::PureValueClass{std::nullopt, std::nullopt, core::DimExponents{},
                                core::ScalarDomain::Real};
}

// a*b + c over three real scalars, or -a over one.
inline schema::PureOperatorDefinition small_definition(bool ternary) {
  using namespace schema;
  const std::vector<PureValueClass> formals(ternary ? 3 : 1, real_scalar_class());
  PureCalculusBuilder builder = *new_pure_operator_builder(formals, real_scalar_class());
  for (std::uint16_t i = 0; i < formals.size(); ++i) {
    (void)push_calculus_node(builder, calculus::FormalComponent{i, {}});
  }
  CalculusNodeId root = 0;
  if (ternary) {
    const CalculusNodeId product = *push_calculus_node(builder, calculus::Mul{0, 1});
    root = *push_calculus_node(builder, calculus::Add{product, 2});
  } else {
    root = *push_calculus_node(builder, calculus::Neg{0});
  }
  return *finish_pure_operator_definition(std::move(builder), root);
}

// `nodes` nodes, a quarter of them pure-operator applications of two
// definitions interned by digest; the last node is the root.
inline schema::ExprDag mixed_graph(std::uint32_t nodes, const schema::PureOperatorDefinition& fused,
                                   const schema::PureOperatorDefinition& negate) {
  using namespace schema;
  ExprDagBuilder builder;
  for (std::uint64_t i = 0; i < 16; ++i) {
    (void)push_expr_node(builder,
                         ExprNode{expr::Symbol{ExprSymbol{symbol::Parameter{core::Ulid{0, i}}}}});
  }
  for (ExprId id = 16; id < nodes; ++id) {
    const ExprId a = id - 1, b = id / 2, c = id - 16;
    switch (id % 8) {
      case 0: {
        const ExprId args[] = {a, b, c};
        (void)add_pure_operator_application(builder, fused, args);
        break;
      }
      case 4:
        (void)add_pure_operator_application(builder, negate, a);
        break;
      case 1:
      case 5:
        (void)push_expr_node(builder, ExprNode{expr::Mul{a, b}});
        break;
      default:
        (void)push_expr_node(builder, ExprNode{expr::Add{a, c}});
        break;
    }
  }
  return *finish_expr_dag(std::move(builder), nodes - 1);
}

}  // namespace zentar::bench
