#include "api/evaluation_map/evaluation_map_storage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"

namespace zentar::api {

namespace {

// Per point: 24 bytes per input and 1416 bytes whatever the program.
constexpr std::uint64_t kBytesPerInput = 24;
constexpr std::uint64_t kFixedBytesPerPoint = 48 + 1368;
// Per concurrently held linear-point copy.
constexpr std::uint64_t kBookkeepingBytesPerCopy = 56;

// Unwraps a checked step or leaves with the overflow refusal.
#define ZT_CHECKED(...)                                                  \
  ({                                                                     \
    const std::optional<std::uint64_t> zt_checked_ = (__VA_ARGS__);      \
    if (!zt_checked_) [[unlikely]]                                       \
      return std::unexpected(core::new_error_diagnostic(                 \
          "ZT0704", "evaluation map storage estimate overflows usize")); \
    *zt_checked_;                                                        \
  })

}  // namespace

core::Expected<std::uint64_t> estimate_evaluation_map_storage(std::uint64_t points,
                                                              std::uint64_t input_count,
                                                              const ProgramStorageSizes& sizes,
                                                              const EvaluationMapOptions& options,
                                                              std::uint64_t base_bytes) {
  using core::checked_add;
  using core::checked_mul;
  const std::uint64_t input_bytes = ZT_CHECKED(checked_mul(kBytesPerInput, input_count));
  const std::uint64_t per_point = ZT_CHECKED(checked_add(input_bytes, kFixedBytesPerPoint));
  const std::uint64_t point_bytes = ZT_CHECKED(checked_mul(per_point, points));
  const std::uint64_t copies = std::min({options.concurrency, options.result_window, points});
  std::uint64_t held_results = 0;
  if (!options.streaming) {
    held_results = ZT_CHECKED(checked_add(points, copies));
  } else if (points > 0) {
    held_results =
        ZT_CHECKED(checked_add(std::min(options.result_window, points), std::uint64_t{1}));
  }
  const std::uint64_t per_evaluation = ZT_TRY(sizes.evaluation_retained_bytes());
  const std::uint64_t result_bytes = ZT_CHECKED(checked_mul(held_results, per_evaluation));
  std::uint64_t linear_bytes = 0;
  if (points > 0) {
    auto bytes = ZT_TRY(sizes.linear_point_bytes());
    linear_bytes = ZT_CHECKED(checked_mul(copies, std::move(bytes)));
  }
  const std::uint64_t bookkeeping = ZT_CHECKED(checked_mul(kBookkeepingBytesPerCopy, copies));
  std::uint64_t estimate = point_bytes;
  for (const std::uint64_t term : {result_bytes, linear_bytes, bookkeeping, base_bytes}) {
    estimate = ZT_CHECKED(checked_add(estimate, term));
  }
  if (estimate > options.retained_bytes_limit || estimate > kMaxAddressableBytes) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0704", fmt::format("evaluation map storage estimate {} exceeds limit {} or "
                              "addressable storage",
                              estimate, options.retained_bytes_limit)));
  }
  return estimate;
}

#undef ZT_CHECKED

}  // namespace zentar::api
