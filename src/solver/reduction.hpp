#pragma once
// The reproducible inner product of the solver layer: products are summed in
// fixed chunks of 1024 entries in index order, then the chunk partials in
// order, so the result never depends on who computed which partial.

#include <cstddef>
#include <span>

#include "core/expected.hpp"

namespace zentar::solver {

inline constexpr std::size_t kReductionChunk = 1024;

// Two borrowed vectors of one length; made only by check_inner_product_sizes.
class InnerProductPair {
 public:
  std::span<const double> x() const { return x_; }
  std::span<const double> y() const { return y_; }
  // The number of fixed chunks, ceil(length / 1024).
  std::size_t chunk_count() const { return (x_.size() + kReductionChunk - 1) / kReductionChunk; }

 private:
  friend core::Expected<InnerProductPair> check_inner_product_sizes(std::span<const double> x,
                                                                    std::span<const double> y);
  InnerProductPair(std::span<const double> x, std::span<const double> y) : x_(x), y_(y) {}
  std::span<const double> x_;
  std::span<const double> y_;
};

// ZT0802 when the lengths differ.
core::Expected<InnerProductPair> check_inner_product_sizes(std::span<const double> x,
                                                           std::span<const double> y);

// The sum of the products of chunk `chunk`; ZT0802 for a chunk beyond the
// pair or a running sum that stops being finite.
core::Expected<double> inner_product_partial(const InnerProductPair& pair, std::size_t chunk);

// The ordered sum of exactly chunk_count() partials.
core::Expected<double> combine_inner_product_partials(const InnerProductPair& pair,
                                                      std::span<const double> partials);

// Every partial in order, then their combination.
core::Expected<double> reduce_in_fixed_chunks(const InnerProductPair& pair);

// The square root of the reproducible inner product of `v` with itself.
core::Expected<double> reproducible_norm(std::span<const double> v);

}  // namespace zentar::solver
