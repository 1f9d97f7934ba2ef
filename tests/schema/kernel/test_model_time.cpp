#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "schema/kernel/time.hpp"

namespace zentar::schema {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
constexpr std::string_view kOverflow =
    "exact model-time arithmetic exceeds the u64 rational representation";

void expect_clock_refusal(const core::Expected<ModelTime>& result, std::string_view message) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.text(), "ZT0305");
  EXPECT_EQ(result.error().message, message);
  ASSERT_NE(result.error().graph_path(), nullptr);
  EXPECT_EQ(core::display_graph_path(*result.error().graph_path()), "semantic.clock-domain");
}

TEST(ModelTime, ConstructionReduces) {
  struct Case {
    std::uint64_t n, d, want_n, want_d;
  };
  for (const Case& c : {Case{0, 5, 0, 1}, Case{6, 4, 3, 2}, Case{7, 1, 7, 1},
                        Case{kMax, kMax, 1, 1}, Case{k2To63, 2, k2To63 / 2, 1}}) {
    auto t = new_model_time(c.n, c.d);
    ASSERT_TRUE(t.has_value()) << c.n << "/" << c.d;
    EXPECT_EQ(*t, (ModelTime{c.want_n, c.want_d})) << c.n << "/" << c.d;
  }
  expect_clock_refusal(new_model_time(1, 0), "rational model time denominator must be non-zero");
  expect_clock_refusal(new_model_time(0, 0), "rational model time denominator must be non-zero");
}

TEST(ModelTime, Addition) {
  struct Case {
    ModelTime a, b, sum;
  };
  const Case cases[] = {
      {{1, 3}, {1, 6}, {1, 2}},
      {{0, 1}, {0, 1}, {0, 1}},
      {{0, 1}, {5, 7}, {5, 7}},
      // The unreduced terms need 128 bits; the reduced sum fits.
      {{1, k2To63}, {1, k2To63}, {1, k2To63 / 2}},
      {{kMax, kMax - 1}, {1, kMax - 1}, {kMax / 2 + 1, (kMax - 1) / 2}},
  };
  for (const Case& c : cases) {
    auto sum = model_time_add(c.a, c.b);
    ASSERT_TRUE(sum.has_value()) << sum.error().message;
    EXPECT_EQ(*sum, c.sum);
    EXPECT_EQ(model_time_add(c.b, c.a), sum);
  }
}

TEST(ModelTime, AdditionOverflow) {
  expect_clock_refusal(model_time_add({kMax, 1}, {1, 1}), kOverflow);
  // Reduced denominator beyond 64 bits.
  expect_clock_refusal(model_time_add({1, kMax}, {1, kMax - 1}), kOverflow);
  // The 128-bit numerator itself overflows: (2^64-1)^2 * 2.
  expect_clock_refusal(model_time_add({kMax, kMax - 1}, {kMax, kMax - 2}), kOverflow);
}

}  // namespace
}  // namespace zentar::schema
