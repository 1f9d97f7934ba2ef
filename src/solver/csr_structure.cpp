#include "solver/csr_structure.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"

namespace zentar::solver {
namespace {

core::Diagnostic storage_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0806", message);
}

core::Diagnostic capture_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0807", message);
}

constexpr std::string_view kCaptureShape =
    "canonical CSR offsets, columns, values, and RHS have inconsistent shape";

}  // namespace

core::Expected<void> check_csr_extents(const CsrPattern& p, CsrWording wording) {
  const bool storage = wording == CsrWording::Storage;
  if (p.rows == 0 || p.columns == 0) {
    return std::unexpected(
        storage ? storage_error("CSR storage requires positive row and column counts")
                : capture_error("canonical CSR requires a nonempty square matrix"));
  }
  const auto offset_count = core::checked_add<std::size_t>(p.rows, 1);
  if (!offset_count) {
    return std::unexpected(storage ? storage_error("CSR row count overflows its offset table")
                                   : capture_error("canonical CSR row-offset extent overflowed"));
  }
  if (p.row_offsets.size() != *offset_count) {
    return std::unexpected(
        storage ? storage_error(fmt::format("CSR with {} rows requires {} row offsets, found {}",
                                            p.rows, *offset_count, p.row_offsets.size()))
                : capture_error(kCaptureShape));
  }
  if (p.column_indices.size() != p.value_count) {
    return std::unexpected(
        storage ? storage_error(fmt::format("CSR column/value lengths differ: {} versus {}",
                                            p.column_indices.size(), p.value_count))
                : capture_error(kCaptureShape));
  }
  if (p.row_offsets.front() != 0 || p.row_offsets.back() != p.column_indices.size()) {
    return std::unexpected(
        storage ? storage_error("CSR row offsets must start at zero and end at the nonzero count")
                : capture_error(kCaptureShape));
  }
  // Storage reports a decreasing offset at its row, in check_csr_rows.
  if (!storage && !std::ranges::is_sorted(p.row_offsets)) {
    return std::unexpected(capture_error(kCaptureShape));
  }
  return {};
}

core::Expected<void> check_csr_rows(const CsrPattern& p, CsrWording wording) {
  const bool storage = wording == CsrWording::Storage;
  const std::size_t entries = p.column_indices.size();
  for (std::size_t r = 0; r < p.rows; ++r) {
    const std::size_t start = p.row_offsets[r];
    const std::size_t end = p.row_offsets[r + 1];
    // Never under Capture: its offsets were checked nondecreasing.
    if (end < start || end > entries) {
      return std::unexpected(
          storage_error(fmt::format("CSR row {} has invalid offset range {}..{}", r, start, end)));
    }
    for (std::size_t k = start; k < end; ++k) {
      const std::size_t c = p.column_indices[k];
      const bool in_range = c < p.columns;
      const bool increasing = k == start || p.column_indices[k - 1] < c;
      if (in_range && increasing) continue;
      if (!storage) {
        return std::unexpected(capture_error(
            fmt::format("canonical CSR row {} columns must be in range and strictly ordered", r)));
      }
      if (!in_range) {
        return std::unexpected(storage_error(
            fmt::format("CSR row {} contains column {} outside 0..{}", r, c, p.columns)));
      }
      return std::unexpected(
          storage_error(fmt::format("CSR row {} columns must be strictly increasing", r)));
    }
  }
  return {};
}

core::Expected<void> check_csr_structure(const CsrPattern& pattern, CsrWording wording) {
  ZT_TRY_VOID(check_csr_extents(pattern, wording));
  return check_csr_rows(pattern, wording);
}

}  // namespace zentar::solver
