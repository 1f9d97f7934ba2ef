#include "solver/reduction.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/diagnostic.hpp"

namespace zentar::solver {
namespace {

core::Diagnostic overflowed() {
  return core::new_error_diagnostic("ZT0802", "linear reduction overflowed");
}

}  // namespace

core::Expected<InnerProductPair> check_inner_product_sizes(std::span<const double> x,
                                                           std::span<const double> y) {
  if (x.size() != y.size()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802",
        fmt::format("inner product received vector sizes {} and {}", x.size(), y.size())));
  }
  return InnerProductPair(x, y);
}

core::Expected<double> inner_product_partial(const InnerProductPair& pair, std::size_t chunk) {
  const std::size_t count = pair.chunk_count();
  if (chunk >= count) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("inner-product partial {} is outside {} partial(s)", chunk, count)));
  }
  const std::size_t begin = chunk * kReductionChunk;
  const std::size_t end = std::min(pair.x().size(), begin + kReductionChunk);
  double s = 0.0;
  for (std::size_t i = begin; i < end; ++i) {
    s = s + pair.x()[i] * pair.y()[i];
    if (!std::isfinite(s)) return std::unexpected(overflowed());
  }
  return s;
}

core::Expected<double> combine_inner_product_partials(const InnerProductPair& pair,
                                                      std::span<const double> partials) {
  const std::size_t count = pair.chunk_count();
  if (partials.size() != count) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("inner product requires {} partial(s), but received {}", count,
                              partials.size())));
  }
  double t = 0.0;
  for (const double p : partials) {
    t = t + p;
    if (!std::isfinite(t)) return std::unexpected(overflowed());
  }
  return t;
}

core::Expected<double> reduce_in_fixed_chunks(const InnerProductPair& pair) {
  // The partials are folded as they come, which is the same ordered sum as
  // collecting them first.
  double t = 0.0;
  for (std::size_t k = 0; k < pair.chunk_count(); ++k) {
    auto partial = ZT_TRY(inner_product_partial(pair, k));
    t = t + partial;
    if (!std::isfinite(t)) return std::unexpected(overflowed());
  }
  return t;
}

core::Expected<double> reproducible_norm(std::span<const double> v) {
  const InnerProductPair pair = ZT_TRY(check_inner_product_sizes(v, v));
  auto sum_of_squares = ZT_TRY(reduce_in_fixed_chunks(pair));
  return std::sqrt(sum_of_squares);
}

}  // namespace zentar::solver
