// Lexer throughput on a generated source of about 1 MiB that mixes the token
// kinds of ordinary models: keywords and names, numbers with fractions and
// exponents, operators, comments, documentation and notation islands.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "lang/lexer/lexer.hpp"

namespace {

using namespace zentar::lang;

std::string generated_source(std::size_t target_bytes) {
  std::string source;
  source.reserve(target_bytes + 512);
  for (std::size_t i = 0; source.size() < target_bytes; ++i) {
    const std::string n = std::to_string(i);
    source += "/// Documentation of block " + n + ".\n";
    source += "model Block" + n + " {\n";
    source += "  // state and parameters\n";
    source += "  parameter k_" + n + " @{k_{B}} : Real = 1.380649e-23 * 2.5;\n";
    source += "  field velocity" + n + " @{\\vec{v}} : vector<3>;\n";
    source += "  relation r" + n + ": der(x) == -k_" + n + " * (x - 0.5) / m^2 + f[" + n + "];\n";
    source += "  when x != 0 => y = a -> b, c < d;\n";
    source += "}\n\n";
  }
  return source;
}

void BM_LexGeneratedSource(benchmark::State& state) {
  const std::string source = generated_source(std::size_t{1} << 20);
  std::size_t tokens = 0;
  for (auto _ : state) {
    LexedSource lexed = lex_str("bench.znt", source);
    tokens = lexed.tokens().size();
    benchmark::DoNotOptimize(lexed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["tokens_per_lex"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexGeneratedSource)->Unit(benchmark::kMillisecond);

}  // namespace
