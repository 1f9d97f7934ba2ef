#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/number_text.hpp"
#include "solver/reduction.hpp"

namespace zentar::solver {
namespace {

std::string failure(const core::Expected<double>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

// Values whose sum depends on the order of addition.
std::vector<double> uneven(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = (i % 3 == 0 ? 1e16 : 1.0) * ((i % 2) ? -1.0 : 1.0) + 0.1 * i;
  return v;
}

TEST(Reduction, ChunkCountFollowsTheLength) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {3000, 3}};
  for (const auto& [length, chunks] : cases) {
    const std::vector<double> v(length, 1.0);
    auto pair = check_inner_product_sizes(v, v);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->chunk_count(), chunks) << length;
    EXPECT_EQ(reduce_in_fixed_chunks(*pair), static_cast<double>(length)) << length;
  }
  // The second chunk of 1025 entries holds the last product alone.
  std::vector<double> v(1025, 1.0);
  v.back() = 5.0;
  auto pair = check_inner_product_sizes(v, v);
  EXPECT_EQ(inner_product_partial(*pair, 1), 25.0);
}

TEST(Reduction, SameBitsWhateverOrderThePartialsAreComputedIn) {
  const std::vector<double> x = uneven(5000);
  const std::vector<double> y = uneven(5000);
  auto pair = check_inner_product_sizes(x, y);
  ASSERT_TRUE(pair.has_value());
  const double serial = *reduce_in_fixed_chunks(*pair);

  // A caller that computes the partials last chunk first, as another worker
  // split would, combines them into the same bits.
  std::vector<double> partials(pair->chunk_count());
  for (std::size_t k = partials.size(); k-- > 0;) partials[k] = *inner_product_partial(*pair, k);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*combine_inner_product_partials(*pair, partials)),
            std::bit_cast<std::uint64_t>(serial));

  // The chunking is fixed: a plain left-to-right sum is a different number.
  double plain = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) plain += x[i] * y[i];
  EXPECT_NE(plain, serial);
}

TEST(Reduction, Failures) {
  const std::vector<double> three(3, 1.0);
  const std::vector<double> four(4, 1.0);
  auto mismatch = check_inner_product_sizes(three, four);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(core::display_diagnostic(mismatch.error()),
            "error[ZT0802]: inner product received vector sizes 3 and 4");

  // An overflow inside a chunk is refused although the next term would
  // bring the sum back.
  const std::vector<double> big = {1e200, 1.0, -1e200};
  const std::vector<double> ones = {1e200, 1.0, 1e200};
  auto pair = check_inner_product_sizes(big, ones);
  EXPECT_EQ(failure(reduce_in_fixed_chunks(*pair)), "error[ZT0802]: linear reduction overflowed");
  EXPECT_EQ(failure(inner_product_partial(*pair, 1)),
            "error[ZT0802]: inner-product partial 1 is outside 1 partial(s)");
  const std::vector<double> two_partials = {1.0, 2.0};
  EXPECT_EQ(failure(combine_inner_product_partials(*pair, two_partials)),
            "error[ZT0802]: inner product requires 1 partial(s), but received 2");
}

TEST(NumberText, ShortestPositionalDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {2.0, "2"},
      {0.1, "0.1"},
      {1e-10, "0.0000000001"},
      {1e21, "1000000000000000000000"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_decimal_text(value), text);
}

}  // namespace
}  // namespace zentar::solver
