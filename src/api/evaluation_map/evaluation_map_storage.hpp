#pragma once
// The memory an evaluation map retains for a whole batch of parameter
// points, estimated before any point is evaluated, so that a batch either
// fits its limit or never starts.

#include <cstdint>

#include "core/expected.hpp"

namespace zentar::api {

struct EvaluationMapOptions {
  std::uint64_t result_window = 1;  // with `streaming`, the results held at once
  std::uint64_t concurrency = 1;    // bounds the linear-point copies held at once
  std::uint64_t retained_bytes_limit = 67108864;
  bool streaming = false;  // results held in a bounded window, not all at once
};

// The largest size an allocation may have on a 64-bit platform.
inline constexpr std::uint64_t kMaxAddressableBytes = 9223372036854775807;

// What the estimate needs of one differentiable program; the evaluation-map
// code implements it. Either size may fail with its own diagnostic.
class ProgramStorageSizes {
 public:
  virtual ~ProgramStorageSizes() = default;
  // Bytes retained by one evaluation.
  virtual core::Expected<std::uint64_t> evaluation_retained_bytes() const = 0;
  // Bytes of one copy of the accepted linear point; fails when the program
  // has none.
  virtual core::Expected<std::uint64_t> linear_point_bytes() const = 0;
};

// For P points of a program with n inputs:
//   P (24 n + 1416) + m R + c L + 56 c + base,
// with c = min(concurrency, window, P) copies of the linear point (of L
// bytes; not asked for when P is 0), and m held results of R bytes each
// (P + c, or min(window, P) + 1 when streaming a non-empty batch). Every
// step is checked: an overflow is ZT0704 "evaluation map storage estimate
// overflows usize"; an estimate above the limit or kMaxAddressableBytes is
// ZT0704 naming both numbers; a failing size passes through unchanged.
core::Expected<std::uint64_t> estimate_evaluation_map_storage(std::uint64_t points,
                                                              std::uint64_t input_count,
                                                              const ProgramStorageSizes& sizes,
                                                              const EvaluationMapOptions& options,
                                                              std::uint64_t base_bytes);

}  // namespace zentar::api
