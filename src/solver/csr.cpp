#include "solver/csr.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/diagnostic.hpp"
#include "solver/csr_structure.hpp"

namespace zentar::solver {
namespace {

core::Diagnostic capture_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0807", message);
}

// The stored value at (row, column), or zero when the entry is absent.
double entry_or_zero(const CsrView& a, std::size_t row, std::size_t column) {
  const auto first = a.column_indices.begin() + static_cast<std::ptrdiff_t>(a.row_offsets[row]);
  const auto last = a.column_indices.begin() + static_cast<std::ptrdiff_t>(a.row_offsets[row + 1]);
  const auto found = std::lower_bound(first, last, column);
  if (found == last || *found != column) return 0.0;
  return a.values[static_cast<std::size_t>(found - a.column_indices.begin())];
}

// Only a Symmetric declaration is checked for real systems; the definite and
// indefinite declarations are taken as given.
core::Expected<void> check_declared_symmetry(const CsrView& a, core::OperatorProperty properties) {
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

// Everything but the ownership of the arrays.
core::Expected<void> check_capture(const CsrView& view, core::OperatorProperty properties) {
  if (!core::admissible_for_real_scalars(properties)) {
    return std::unexpected(
        capture_error("canonical CSR property is incompatible with its scalar domain"));
  }
  if (view.rows == 0 || view.rows != view.columns) {
    return std::unexpected(capture_error("canonical CSR requires a nonempty square matrix"));
  }
  const CsrPattern pattern{view.rows, view.columns, view.row_offsets, view.column_indices,
                           view.values.size()};
  ZT_TRY_VOID(check_csr_extents(pattern, CsrWording::Capture));
  if (view.right_hand_side.size() != view.rows) {
    return std::unexpected(
        capture_error("canonical CSR offsets, columns, values, and RHS have inconsistent shape"));
  }
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!std::ranges::all_of(view.values, finite) ||
      !std::ranges::all_of(view.right_hand_side, finite)) {
    return std::unexpected(capture_error("canonical CSR values and RHS must be finite"));
  }
  ZT_TRY_VOID(check_csr_rows(pattern, CsrWording::Capture));
  return check_declared_symmetry(view, properties);
}

CsrView view_of(const CsrArrays& a) {
  return CsrView{a.rows, a.columns, a.row_offsets, a.column_indices, a.values, a.right_hand_side};
}

}  // namespace

CanonicalCsrSystem::CanonicalCsrSystem(CsrArrays arrays, core::OperatorProperty properties)
    : owned_(std::move(arrays)), properties_(properties) {
  view_owned();
}

CanonicalCsrSystem::CanonicalCsrSystem(CsrView view, core::OperatorProperty properties)
    : view_(view), borrowed_(true), properties_(properties) {}

CanonicalCsrSystem::CanonicalCsrSystem(const CanonicalCsrSystem& other)
    : owned_(other.owned_),
      view_(other.view_),
      borrowed_(other.borrowed_),
      properties_(other.properties_) {
  if (!borrowed_) view_owned();
}

CanonicalCsrSystem::CanonicalCsrSystem(CanonicalCsrSystem&& other) noexcept
    : owned_(std::move(other.owned_)),
      view_(other.view_),
      borrowed_(other.borrowed_),
      properties_(other.properties_) {
  if (!borrowed_) view_owned();
}

CanonicalCsrSystem& CanonicalCsrSystem::operator=(const CanonicalCsrSystem& other) {
  if (this != &other) *this = CanonicalCsrSystem(other);
  return *this;
}

CanonicalCsrSystem& CanonicalCsrSystem::operator=(CanonicalCsrSystem&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    view_ = other.view_;
    borrowed_ = other.borrowed_;
    properties_ = other.properties_;
    if (!borrowed_) view_owned();
  }
  return *this;
}

void CanonicalCsrSystem::view_owned() {
  view_ = view_of(owned_);
}

core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrArrays arrays,
                                                         core::OperatorProperty properties) {
  ZT_TRY_VOID(check_capture(view_of(arrays), properties));
  return CanonicalCsrSystem(std::move(arrays), properties);
}

core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrView view,
                                                         core::OperatorProperty properties) {
  ZT_TRY_VOID(check_capture(view, properties));
  return CanonicalCsrSystem(view, properties);
}

core::Expected<void> CanonicalCsrSystem::apply(std::span<const double> x,
                                               std::span<double> y) const {
  const std::size_t rows = view_.rows;
  if (x.size() != view_.columns || y.size() != rows) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("canonical CSR row action for 0..{} of {}x{} has input/output "
                              "sizes {}/{}",
                              rows, rows, view_.columns, x.size(), y.size())));
  }
  if (!std::ranges::all_of(x, [](double v) { return std::isfinite(v); })) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", "canonical CSR input must be finite"));
  }
  for (std::size_t r = 0; r < rows; ++r) {
    double s = 0.0;
    for (std::size_t k = view_.row_offsets[r]; k < view_.row_offsets[r + 1]; ++k) {
      s = s + view_.values[k] * x[view_.column_indices[k]];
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
