#include "assembly/csr.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/diagnostic.hpp"
#include "solver/csr_structure.hpp"

namespace zentar::assembly {
namespace {

template <AssemblyScalar S>
core::Diagnostic product_size_error(const CsrMatrix<S>& matrix, std::size_t x_length,
                                    std::size_t y_length) {
  return core::new_error_diagnostic(
      "ZT0802", fmt::format("sparse matrix is {}x{} but input/output have {}/{} values",
                            matrix.rows(), matrix.columns(), x_length, y_length));
}

}  // namespace

template <AssemblyScalar S>
core::Expected<CsrMatrix<S>> csr_matrix_new(std::size_t rows, std::size_t columns,
                                            std::vector<std::size_t> row_offsets,
                                            std::vector<std::size_t> column_indices,
                                            std::vector<S> values) {
  ZT_TRY_VOID(solver::check_csr_structure(
      solver::CsrPattern{rows, columns, row_offsets, column_indices, values.size()},
      solver::CsrWording::Storage));
  if (!std::ranges::all_of(values, [](S v) { return is_finite_scalar(v); })) {
    return std::unexpected(core::new_error_diagnostic("ZT0806", "CSR values must all be finite"));
  }
  return CsrMatrix<S>(rows, columns,
                      std::make_shared<const std::vector<std::size_t>>(std::move(row_offsets)),
                      std::make_shared<const std::vector<std::size_t>>(std::move(column_indices)),
                      std::move(values));
}

template <AssemblyScalar S>
std::optional<S> sparse_matrix_entry(const CsrMatrix<S>& matrix, std::size_t row,
                                     std::size_t column) {
  if (row >= matrix.rows() || column >= matrix.columns()) return std::nullopt;
  const auto offsets = matrix.row_offsets();
  const auto row_columns =
      matrix.column_indices().subspan(offsets[row], offsets[row + 1] - offsets[row]);
  const auto found = std::ranges::lower_bound(row_columns, column);
  if (found == row_columns.end() || *found != column) return S{};
  return matrix.values()[offsets[row] + static_cast<std::size_t>(found - row_columns.begin())];
}

template <AssemblyScalar S>
core::Expected<void> sparse_row_action(const CsrMatrix<S>& matrix, std::size_t first_row,
                                       std::size_t end_row, std::span<const S> x, std::span<S> y) {
  if (end_row < first_row) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", "sparse row action requires a nondecreasing row range"));
  }
  if (y.size() != end_row - first_row || end_row > matrix.rows() || x.size() != matrix.columns()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802",
        fmt::format("sparse row action for {}..{} of {}x{} has input/output sizes {}/{}", first_row,
                    end_row, matrix.rows(), matrix.columns(), x.size(), y.size())));
  }
  const auto offsets = matrix.row_offsets();
  const auto columns = matrix.column_indices();
  const auto values = matrix.values();
  bool finite = true;
  for (std::size_t r = first_row; r < end_row; ++r) {
    S sum{};
    for (std::size_t k = offsets[r]; k < offsets[r + 1]; ++k) {
      sum += multiply_scalar(values[k], x[columns[k]]);
    }
    y[r - first_row] = sum;
    finite = finite && is_finite_scalar(sum);
  }
  if (!finite) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", "sparse matrix-vector product produced a non-finite value"));
  }
  return {};
}

template <AssemblyScalar S>
core::Expected<void> sparse_matrix_apply_into(const CsrMatrix<S>& matrix, std::span<const S> x,
                                              std::span<S> y) {
  if (x.size() != matrix.columns() || y.size() != matrix.rows()) {
    return std::unexpected(product_size_error(matrix, x.size(), y.size()));
  }
  return sparse_row_action(matrix, 0, matrix.rows(), x, y);
}

template <AssemblyScalar S>
core::Expected<std::vector<S>> sparse_matrix_apply(const CsrMatrix<S>& matrix,
                                                   std::span<const S> x) {
  if (x.size() != matrix.columns()) {
    return std::unexpected(product_size_error(matrix, x.size(), matrix.rows()));
  }
  std::vector<S> y(matrix.rows());
  ZT_TRY_VOID(sparse_row_action(matrix, 0, matrix.rows(), x, std::span<S>(y)));
  return y;
}

template <AssemblyScalar S>
core::Expected<void> sparse_matrix_diagonal_into(const CsrMatrix<S>& matrix, std::span<S> d) {
  if (d.size() != matrix.rows() || matrix.rows() != matrix.columns()) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", "CSR diagonal output must match a square matrix"));
  }
  for (std::size_t i = 0; i < d.size(); ++i) {
    const S value = *sparse_matrix_entry(matrix, i, i);
    if (!is_finite_scalar(value)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0802", "CSR diagonal contains a non-finite value"));
    }
    d[i] = value;
  }
  return {};
}

void debug_write(core::DebugOut& out, const CsrMatrix<double>& matrix) {
  const auto list = [&out](auto values) {
    debug_write(out, std::vector(values.begin(), values.end()));
  };
  out.begin_record("CsrMatrix");
  out.field("rows");
  debug_write(out, static_cast<std::uint64_t>(matrix.rows()));
  out.field("columns");
  debug_write(out, static_cast<std::uint64_t>(matrix.columns()));
  out.field("row_offsets");
  list(matrix.row_offsets());
  out.field("column_indices");
  list(matrix.column_indices());
  out.field("values");
  list(matrix.values());
  out.end_record();
}

namespace detail {

std::size_t CsrOperatorFacet<double>::row_count() const {
  return static_cast<const CsrMatrix<double>&>(*this).rows();
}

std::size_t CsrOperatorFacet<double>::column_count() const {
  return static_cast<const CsrMatrix<double>&>(*this).columns();
}

core::Expected<void> CsrOperatorFacet<double>::apply(std::span<const double> x,
                                                     std::span<double> y) const {
  return sparse_matrix_apply_into(static_cast<const CsrMatrix<double>&>(*this), x, y);
}

}  // namespace detail

#define ZT_ASSEMBLY_INSTANTIATE_CSR(S)                                                             \
  template core::Expected<CsrMatrix<S>> csr_matrix_new<S>(                                         \
      std::size_t, std::size_t, std::vector<std::size_t>, std::vector<std::size_t>,                \
      std::vector<S>);                                                                             \
  template std::optional<S> sparse_matrix_entry<S>(const CsrMatrix<S>&, std::size_t, std::size_t); \
  template core::Expected<std::vector<S>> sparse_matrix_apply<S>(const CsrMatrix<S>&,              \
                                                                 std::span<const S>);              \
  template core::Expected<void> sparse_matrix_apply_into<S>(const CsrMatrix<S>&,                   \
                                                            std::span<const S>, std::span<S>);     \
  template core::Expected<void> sparse_row_action<S>(                                              \
      const CsrMatrix<S>&, std::size_t, std::size_t, std::span<const S>, std::span<S>);            \
  template core::Expected<void> sparse_matrix_diagonal_into<S>(const CsrMatrix<S>&, std::span<S>);

ZT_ASSEMBLY_INSTANTIATE_CSR(double)
ZT_ASSEMBLY_INSTANTIATE_CSR(Complex)

}  // namespace zentar::assembly
