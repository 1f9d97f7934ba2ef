// Throughput of the typing driver: one million nodes (sums, products,
// negations and pure-operator applications over a few real symbols), typed
// in one pass. Typing is linear in the node count; the per-node rate should
// not fall as the graph grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/expression_type_access.hpp"
#include "schema/kernel/typing/driver.hpp"

namespace {

using namespace zentar;
using namespace zentar::schema;

struct NoSymbolError {};

// Every Parameter is a dimensionless real scalar on no support.
struct RealParameters {
  using Domain = UnnamedDomain;
  using SymbolError = NoSymbolError;
  std::expected<ExpressionType<UnnamedDomain>, NoSymbolError> type_symbol(
      const ExprSymbol&) const {
    return ExpressionType<UnnamedDomain>{core::ValueType{}, std::nullopt};
  }
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }
};

PureValueClass real_scalar() {
  return PureValueClass{std::nullopt, std::nullopt, core::DimExponents{}, core::ScalarDomain::Real};
}

// a*b + c over three real scalars.
PureOperatorDefinition fused_multiply_add() {
  const std::vector<PureValueClass> formals(3, real_scalar());
  PureCalculusBuilder builder = *new_pure_operator_builder(formals, real_scalar());
  for (std::uint16_t i = 0; i < 3; ++i) {
    (void)push_calculus_node(builder, calculus::FormalComponent{i, {}});
  }
  const CalculusNodeId product = *push_calculus_node(builder, calculus::Mul{0, 1});
  const CalculusNodeId root = *push_calculus_node(builder, calculus::Add{product, 2});
  return *finish_pure_operator_definition(std::move(builder), root);
}

ExprDag make_graph(std::uint32_t nodes) {
  const PureOperatorDefinition fused = fused_multiply_add();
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
        (void)push_expr_node(builder, ExprNode{expr::Neg{a}});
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

void BM_TypeExprDag(benchmark::State& state) {
  const auto nodes = static_cast<std::uint32_t>(state.range(0));
  const ExprDag dag = make_graph(nodes);
  const RealParameters context;
  for (auto _ : state) {
    auto typed = type_expr_dag(dag, std::nullopt, context, RootContract::Unchecked);
    if (!typed || !*typed) state.SkipWithError("typing failed");
    benchmark::DoNotOptimize(typed);
  }
  state.counters["nodes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * nodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeExprDag)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
