// Parser throughput: lex and parse a generated source of about 1 MiB made of
// many small Components and Models, with comments and documentation to
// attach.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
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

// Hostile sources at n and 10n: one syntax error per byte, and far more
// top-level declarations than a unit may hold. Both stop early (at the
// diagnostic bound and at the declaration limit), so time and memory stay
// flat past the bound instead of growing with the source.
void BM_ParseErrorFlood(benchmark::State& state) {
  const std::string source =
      "model A() {" + std::string(static_cast<std::size_t>(state.range(0)), ';') + "}";
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    ParsedSource parsed = parse_source("bench.znt", source);
    diagnostics = parsed.diagnostics.size();
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_ParseErrorFlood)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

void BM_ParseDeclarationFlood(benchmark::State& state) {
  std::string source;
  for (std::int64_t i = 0; i < state.range(0); ++i) source += "model A() { }\n";
  std::size_t models = 0;
  for (auto _ : state) {
    ParsedSource parsed = parse_source("bench.znt", source);
    models = parsed.document ? parsed.document->models.size() : 0;
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["models"] = static_cast<double>(models);
}
BENCHMARK(BM_ParseDeclarationFlood)->Arg(40'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

}  // namespace
