// Throughput of building kernel expression graphs: one million nodes, a
// quarter of them pure-operator applications interned by digest.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "kernel_graphs.hpp"

namespace {

constexpr std::uint32_t kNodes = 1'000'000;

void BM_ExprDagBuild(benchmark::State& state) {
  const auto fused = zentar::bench::small_definition(true);
  const auto negate = zentar::bench::small_definition(false);
  for (auto _ : state) {
    auto dag = zentar::bench::mixed_graph(kNodes, fused, negate);
    benchmark::DoNotOptimize(dag);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNodes);
  state.counters["nodes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kNodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExprDagBuild)->Unit(benchmark::kMillisecond);

}  // namespace
