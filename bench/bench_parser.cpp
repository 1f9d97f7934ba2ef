// Parser throughput: lex and parse a generated source of about 1 MiB made of
// many small Components and Models, with comments and documentation to
// attach.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "lang/parser/parse_source.hpp"

namespace {

using namespace zentar::lang;

std::string generated_declarations(std::size_t target_bytes) {
  // Components must precede Models, so the two halves are written apart.
  std::string components;
  std::string models;
  components.reserve(target_bytes / 2 + 512);
  models.reserve(target_bytes / 2 + 512);
  for (std::size_t i = 0; components.size() + models.size() < target_bytes; ++i) {
    const std::string n = std::to_string(i);
    components += "/// A heating element.\ncomponent Heater" + n + " @{H} (parameter r: V) {\n";
    components += "  variable q: V;\n  // the heat flow\n";
    components += "  form w for r { finite S(q); q = r * (1.5e-3 + q) / (2 - r); }\n}\n\n";
    models += "model Room" + n + " (parameter t: 1) {\n  parameter c: 1 = 4;\n  let a = c ^ 2;\n";
    models += "  domain D = box(0, 1);\n  variable u: V on D;\n  initial { u = 0; }\n}\n\n";
  }
  return "space Colour = orthonormal(red, green, blue);\n\n" + components + models;
}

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
