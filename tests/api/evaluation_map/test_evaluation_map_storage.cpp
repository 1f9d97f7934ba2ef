#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "api/evaluation_map/evaluation_map_storage.hpp"
#include "core/diagnostic.hpp"

namespace zentar::api {
namespace {

// Fixed sizes, or failures; counts how often each is asked for.
class FakeSizes final : public ProgramStorageSizes {
 public:
  FakeSizes(std::optional<std::uint64_t> retained, std::optional<std::uint64_t> linear)
      : retained_(retained), linear_(linear) {}
  core::Expected<std::uint64_t> evaluation_retained_bytes() const override {
    ++retained_calls;
    if (retained_) return *retained_;
    return std::unexpected(core::new_error_diagnostic(
        "ZT0704", "evaluation map retained numerical storage estimate overflows usize"));
  }
  core::Expected<std::uint64_t> linear_point_bytes() const override {
    ++linear_calls;
    if (linear_) return *linear_;
    return std::unexpected(
        core::new_error_diagnostic("ZT0704", "bounded maps require an accepted linear point"));
  }
  mutable int retained_calls = 0;
  mutable int linear_calls = 0;

 private:
  std::optional<std::uint64_t> retained_;
  std::optional<std::uint64_t> linear_;
};

constexpr std::uint64_t R = 1000;
constexpr std::uint64_t L = 64;
const EvaluationMapOptions kCallers{};  // window 1, concurrency 1, not streaming

TEST(EvaluationMapStorage, Formula) {
  const FakeSizes sizes(R, L);
  EXPECT_EQ(*estimate_evaluation_map_storage(1, 3, sizes, kCallers, 0), 1488 + 2 * R + L + 56);
  // P (24 n + 1416) + (P + 1) R + L + 56 for the callers' options.
  EXPECT_EQ(*estimate_evaluation_map_storage(10, 2, sizes, kCallers, 7),
            10 * (48 + 1416) + 11 * R + L + 56 + 7);

  // Concurrency 4 and window 3: c = 3 copies; all results held without
  // streaming, min(window, P) + 1 with it.
  EvaluationMapOptions wide{3, 4, kMaxAddressableBytes, false};
  EXPECT_EQ(*estimate_evaluation_map_storage(5, 1, sizes, wide, 0),
            5 * 1440 + 8 * R + 3 * L + 3 * 56);
  wide.streaming = true;
  EXPECT_EQ(*estimate_evaluation_map_storage(5, 1, sizes, wide, 0),
            5 * 1440 + 4 * R + 3 * L + 3 * 56);
  EXPECT_EQ(*estimate_evaluation_map_storage(2, 1, sizes, wide, 0),
            2 * 1440 + 3 * R + 2 * L + 2 * 56);
}

TEST(EvaluationMapStorage, EmptyBatch) {
  // The linear point is not asked for: a program without one plans an
  // empty batch. The per-evaluation size still is, and its failure counts.
  const FakeSizes no_linear(R, std::nullopt);
  EXPECT_EQ(*estimate_evaluation_map_storage(0, 3, no_linear, kCallers, 0), 0u);
  EXPECT_EQ(*estimate_evaluation_map_storage(0, 3, no_linear, kCallers, 9), 9u);
  EXPECT_EQ(no_linear.linear_calls, 0);
  EXPECT_EQ(no_linear.retained_calls, 2);
  EvaluationMapOptions streaming = kCallers;
  streaming.streaming = true;
  EXPECT_EQ(*estimate_evaluation_map_storage(0, 3, no_linear, streaming, 0), 0u);

  const FakeSizes no_retained(std::nullopt, L);
  EXPECT_EQ(estimate_evaluation_map_storage(0, 3, no_retained, kCallers, 0).error().message,
            "evaluation map retained numerical storage estimate overflows usize");
  EXPECT_EQ(estimate_evaluation_map_storage(1, 3, no_linear, kCallers, 0).error().message,
            "bounded maps require an accepted linear point");
}

TEST(EvaluationMapStorage, LimitsAndOverflow) {
  const FakeSizes sizes(R, L);
  const std::uint64_t exact = 1488 + 2 * R + L + 56;
  EvaluationMapOptions options = kCallers;
  options.retained_bytes_limit = exact;
  EXPECT_EQ(*estimate_evaluation_map_storage(1, 3, sizes, options, 0), exact);
  auto over = estimate_evaluation_map_storage(1, 3, sizes, options, 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code.text(), "ZT0704");
  EXPECT_EQ(over.error().message, "evaluation map storage estimate " + std::to_string(exact + 1) +
                                      " exceeds limit " + std::to_string(exact) +
                                      " or addressable storage");
  EXPECT_EQ(over.error().details, nullptr);

  // Above the addressable size even under an unbounded limit.
  options.retained_bytes_limit = std::numeric_limits<std::uint64_t>::max();
  auto huge = estimate_evaluation_map_storage(1, 3, sizes, options, kMaxAddressableBytes);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message, "evaluation map storage estimate " +
                                      std::to_string(kMaxAddressableBytes + exact) +
                                      " exceeds limit 18446744073709551615 or addressable storage");

  const std::string kOverflow = "evaluation map storage estimate overflows usize";
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const FakeSizes failing(std::nullopt, std::nullopt);
  // The point bytes overflow before any size is asked for.
  EXPECT_EQ(estimate_evaluation_map_storage(max - 1, 3, failing, kCallers, 0).error().message,
            kOverflow);
  EXPECT_EQ(estimate_evaluation_map_storage(1, max / 8, failing, kCallers, 0).error().message,
            kOverflow);
  EXPECT_EQ(failing.retained_calls, 0);
  const FakeSizes big_results(max / 2, L);
  EXPECT_EQ(estimate_evaluation_map_storage(1, 3, big_results, kCallers, 0).error().message,
            kOverflow);
  const FakeSizes big_linear(R, max - 10);
  EXPECT_EQ(estimate_evaluation_map_storage(1, 3, big_linear, kCallers, 0).error().message,
            kOverflow);
  EXPECT_EQ(estimate_evaluation_map_storage(1, 3, sizes, kCallers, max).error().message, kOverflow);
}

}  // namespace
}  // namespace zentar::api
