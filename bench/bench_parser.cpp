// Parser throughput: lex and parse a generated source of about 1 MiB made of
// many small Components and Models, with comments and documentation to
// attach.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "generated_source.hpp"
#include "lang/parser/parse_source.hpp"

namespace {

using namespace zentar::lang;
using zentar::bench::generated_declarations;

void BM_ParseGeneratedSource(benchmark::State& state) {
  const std::string source = generated_declarations(std::size_t{1} << 20);
  std::size_t tokens = 0;
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    ParsedSource parsed = parse_source("bench.znt", source);
    tokens = parsed.tokens.size();
    diagnostics = parsed.diagnostics.size();
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_ParseGeneratedSource)->Unit(benchmark::kMillisecond);

}  // namespace
