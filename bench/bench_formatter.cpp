// Formatter throughput: format the tree of the generated source of about
// 1 MiB that the parser benchmark reads, comments and documentation
// included, so the comment pass (re-lexing and shape matching) is timed
// with the printers.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "generated_source.hpp"
#include "lang/formatter/format.hpp"
#include "lang/parser/parse_source.hpp"

namespace {

using namespace zentar::lang;
using zentar::bench::generated_declarations;

void BM_FormatGeneratedSource(benchmark::State& state) {
  const std::string source = generated_declarations(std::size_t{1} << 20);
  ParsedSource parsed = parse_source("bench.znt", source);
  if (!parsed.document || !parsed.diagnostics.empty()) {
    state.SkipWithError("the generated source does not parse cleanly");
    return;
  }
  std::size_t output = 0;
  for (auto _ : state) {
    zentar::core::Expected<std::string> text = format_document(*parsed.document);
    if (!text) {
      state.SkipWithError("formatting failed");
      return;
    }
    output = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["output_bytes"] = static_cast<double>(output);
}
BENCHMARK(BM_FormatGeneratedSource)->Unit(benchmark::kMillisecond);

}  // namespace
