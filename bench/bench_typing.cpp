// Throughput of the typing driver: one million nodes (sums, products and
// pure-operator applications over a few real symbols), typed in one pass.
// Typing is linear in the node count; the per-node rate should not fall as
// the graph grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "kernel_graphs.hpp"
#include "schema/kernel/typing/expression_type_access.hpp"
#include "schema/kernel/typing/driver.hpp"

namespace {

using namespace zentar;
using namespace zentar::schema;

struct NoSymbolError {};

// Every Parameter is a dimensionless real scalar on no support.
struct RealParameters {
  using Domain = UnnamedDomain;
  using SymbolError = NoSymbolError;
  std::expected<ExpressionType<UnnamedDomain>, NoSymbolError> type_symbol(const ExprSymbol&) const {
    return ExpressionType<UnnamedDomain>{core::ValueType{}, std::nullopt};
  }
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }
};

void BM_TypeExprDag(benchmark::State& state) {
  const auto nodes = static_cast<std::uint32_t>(state.range(0));
  const ExprDag dag = zentar::bench::mixed_graph(nodes, zentar::bench::small_definition(true),
                                                 zentar::bench::small_definition(false));
  const RealParameters context;
  for (auto _ : state) {
    // Typing takes the graph over; the copy it consumes is not typing work.
    state.PauseTiming();
    ExprDag copy = dag;
    state.ResumeTiming();
    auto typed = type_expr_dag(std::move(copy), std::nullopt, context, RootContract::Unchecked);
    if (!typed || !*typed) state.SkipWithError("typing failed");
    benchmark::DoNotOptimize(typed);
  }
  state.counters["nodes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * nodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeExprDag)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
