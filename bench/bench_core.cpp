// Throughput of the core values that every later layer leans on.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/dimension.hpp"
#include "core/sha256.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"

namespace {

using namespace zentar::core;

void BM_DimensionProductChain(benchmark::State& state) {
  const DimExponents force = *dim_exponents_from_integers({1, 1, -2, 0, 0, 0, 0});
  const DimExponents root =
      *dim_exponents_from_ratios({{{0, 1}, {1, 2}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}});
  for (auto _ : state) {
    auto d = dim_exponents_product(force, root);
    d = dim_exponents_quotient(*d, root);
    d = dim_exponents_power(*d, -1, 2);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DimensionProductChain);

void BM_RealLiteralFromComponents(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<double> values(n);
  for (std::uint32_t i = 0; i < n; ++i) values[i] = 0.5 + i;
  const ValueType type = *new_value_type(ScalarDomain::Real, DimExponents{}, {n}, false);
  for (auto _ : state) {
    auto literal = value_literal_from_components(type, std::span<const double>(values));
    benchmark::DoNotOptimize(literal);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_RealLiteralFromComponents)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_Sha256(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'z');
  for (auto _ : state) benchmark::DoNotOptimize(sha256(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(1 << 20);

void BM_UlidTextRoundTrip(benchmark::State& state) {
  const Ulid ulid = Ulid::from_u128((static_cast<unsigned __int128>(0x0123456789abcdefULL) << 64) |
                                    0xfedcba9876543210ULL);
  for (auto _ : state) benchmark::DoNotOptimize(parse_ulid(ulid_text(ulid)));
}
BENCHMARK(BM_UlidTextRoundTrip);

}  // namespace
