// Throughput of building kernel expression graphs: one million nodes, a
// quarter of them pure-operator applications interned by digest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace {

using namespace zentar;
using namespace zentar::schema;

constexpr std::uint32_t kNodes = 1'000'000;

PureValueClass real_scalar() {
  return PureValueClass{std::nullopt, std::nullopt, core::DimExponents{}, core::ScalarDomain::Real};
}

// a*b + c over three real scalars, or -a over one.
PureOperatorDefinition make_definition(bool ternary) {
  const std::vector<PureValueClass> formals(ternary ? 3 : 1, real_scalar());
  PureCalculusBuilder builder = *new_pure_operator_builder(formals, real_scalar());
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

void BM_ExprDagBuild(benchmark::State& state) {
  const PureOperatorDefinition fused = make_definition(true);
  const PureOperatorDefinition negate = make_definition(false);
  for (auto _ : state) {
    ExprDagBuilder builder;
    for (std::uint64_t i = 0; i < 16; ++i) {
      (void)push_expr_node(builder,
                           ExprNode{expr::Symbol{ExprSymbol{symbol::Parameter{core::Ulid{0, i}}}}});
    }
    for (ExprId id = 16; id < kNodes; ++id) {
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
    auto dag = finish_expr_dag(std::move(builder), kNodes - 1);
    benchmark::DoNotOptimize(dag);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNodes);
  state.counters["nodes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kNodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExprDagBuild)->Unit(benchmark::kMillisecond);

}  // namespace
