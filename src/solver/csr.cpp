#include "solver/csr.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/diagnostic.hpp"

namespace zentar::solver {
namespace {

core::Diagnostic capture_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0807", message);
}

bool consistent_shape(const CsrArrays& a) {
  if (a.row_offsets.size() != a.rows + 1 || a.row_offsets.front() != 0 ||
      a.row_offsets.back() != a.column_indices.size() ||
      a.column_indices.size() != a.values.size() || a.right_hand_side.size() != a.rows) {
    return false;
  }
  return std::ranges::is_sorted(a.row_offsets);
}

// The stored value at (row, column), or zero when the entry is absent.
double entry_or_zero(const CsrArrays& a, std::size_t row, std::size_t column) {
  const auto first = a.column_indices.begin() + static_cast<std::ptrdiff_t>(a.row_offsets[row]);
  const auto last = a.column_indices.begin() + static_cast<std::ptrdiff_t>(a.row_offsets[row + 1]);
  const auto found = std::lower_bound(first, last, column);
  if (found == last || *found != column) return 0.0;
  return a.values[static_cast<std::size_t>(found - a.column_indices.begin())];
}

// Only a Symmetric declaration is checked for real systems; the definite and
// indefinite declarations are taken as given.
core::Expected<void> check_declared_symmetry(const CsrArrays& a,
                                             core::OperatorProperty properties) {
  if (properties != core::OperatorProperty::Symmetric) return {};
  for (std::size_t r = 0; r < a.rows; ++r) {
    for (std::size_t k = a.row_offsets[r]; k < a.row_offsets[r + 1]; ++k) {
      const std::size_t c = a.column_indices[k];
      if (a.values[k] != entry_or_zero(a, c, r)) {
        return std::unexpected(capture_error(
            fmt::format("canonical CSR coefficients violate declared {} symmetry at ({}, {})",
                        core::display_operator_property(properties), r, c)));
      }
    }
  }
  return {};
}

}  // namespace

core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrArrays arrays,
                                                         core::OperatorProperty properties) {
  if (!core::admissible_for_real_scalars(properties)) {
    return std::unexpected(
        capture_error("canonical CSR property is incompatible with its scalar domain"));
  }
  if (arrays.rows == 0 || arrays.rows != arrays.columns) {
    return std::unexpected(capture_error("canonical CSR requires a nonempty square matrix"));
  }
  if (arrays.rows == std::numeric_limits<std::size_t>::max()) {
    return std::unexpected(capture_error("canonical CSR row-offset extent overflowed"));
  }
  if (!consistent_shape(arrays)) {
    return std::unexpected(
        capture_error("canonical CSR offsets, columns, values, and RHS have inconsistent shape"));
  }
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!std::ranges::all_of(arrays.values, finite) ||
      !std::ranges::all_of(arrays.right_hand_side, finite)) {
    return std::unexpected(capture_error("canonical CSR values and RHS must be finite"));
  }
  for (std::size_t r = 0; r < arrays.rows; ++r) {
    for (std::size_t k = arrays.row_offsets[r]; k < arrays.row_offsets[r + 1]; ++k) {
      const bool ordered =
          k == arrays.row_offsets[r] || arrays.column_indices[k - 1] < arrays.column_indices[k];
      if (arrays.column_indices[k] >= arrays.rows || !ordered) {
        return std::unexpected(capture_error(
            fmt::format("canonical CSR row {} columns must be in range and strictly ordered", r)));
      }
    }
  }
  ZT_TRY_VOID(check_declared_symmetry(arrays, properties));
  return CanonicalCsrSystem(std::move(arrays), properties);
}

core::Expected<void> CanonicalCsrSystem::apply(std::span<const double> x,
                                               std::span<double> y) const {
  const std::size_t rows = arrays_.rows;
  if (x.size() != arrays_.columns || y.size() != rows) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("canonical CSR row action for 0..{} of {}x{} has input/output "
                              "sizes {}/{}",
                              rows, rows, arrays_.columns, x.size(), y.size())));
  }
  if (!std::ranges::all_of(x, [](double v) { return std::isfinite(v); })) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", "canonical CSR input must be finite"));
  }
  for (std::size_t r = 0; r < rows; ++r) {
    double s = 0.0;
    for (std::size_t k = arrays_.row_offsets[r]; k < arrays_.row_offsets[r + 1]; ++k) {
      s = s + arrays_.values[k] * x[arrays_.column_indices[k]];
    }
    if (!std::isfinite(s)) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0802", fmt::format("canonical CSR row {} produced a non-finite value", r)));
    }
    y[r] = s;
  }
  return {};
}

}  // namespace zentar::solver
