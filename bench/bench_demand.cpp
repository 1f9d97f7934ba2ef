// Throughput of the reference evaluator: every node of a graph of real
// arithmetic over sixteen Parameters (with one pure-operator application in
// eight nodes) evaluated once, on demand from the last node. The values stay
// bounded (each step averages with a Parameter), so the whole graph is
// computed; the one-million component budget (which also counts the work
// inside pure applications) caps the graph size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/value_literal.hpp"
#include "kernel_graphs.hpp"
#include "sem/interpreter/demand.hpp"

namespace {

using namespace zentar;
using namespace zentar::schema;

core::ValueLiteral real(double x) {
  return *core::value_literal_from_real(core::plain_real_type({}), x);
}

class ParameterValues final : public sem::SymbolValueSource {
 public:
  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const ExprSymbol& symbol) override {
    const auto& parameter = std::get<symbol::Parameter>(symbol.value);
    return real(0.25 + static_cast<double>(parameter.id.low) / 16.0);
  }
};

// x(n) = (x(n-1) + p) / 2, with every eighth step negated through a pure
// operator; the last node is the root.
ExprDag averaging_graph(std::uint32_t nodes, const PureOperatorDefinition& negate) {
  ExprDagBuilder builder;
  for (std::uint64_t i = 0; i < 16; ++i) {
    (void)push_expr_node(builder,
                         ExprNode{expr::Symbol{ExprSymbol{symbol::Parameter{core::Ulid{0, i}}}}});
  }
  const ExprId half = *push_expr_node(builder, ExprNode{expr::Constant{real(0.5)}});
  for (ExprId id = 17; id < nodes; ++id) {
    const ExprId previous = id - 1;
    if (id % 8 == 0) {
      (void)add_pure_operator_application(builder, negate, previous);
    } else if (id % 2 == 1) {
      (void)push_expr_node(builder, ExprNode{expr::Add{previous, id % 16}});
    } else {
      (void)push_expr_node(builder, ExprNode{expr::Mul{previous, half}});
    }
  }
  return *finish_expr_dag(std::move(builder), nodes - 1);
}

void BM_EvaluateDemand(benchmark::State& state) {
  const auto nodes = static_cast<std::uint32_t>(state.range(0));
  const ExprDag graph = averaging_graph(nodes, zentar::bench::small_definition(false));
  const auto values = std::make_shared<ParameterValues>();
  const core::RawId owner{core::OntologyKind::Observable, core::Ulid{0, 1}};
  for (auto _ : state) {
    auto result = sem::evaluate_with_reference_source(owner, graph, graph.roots(), values);
    if (!result) {
      state.SkipWithError(result.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_EvaluateDemand)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
