#pragma once
// Compressed sparse row matrices: the one storage every sparse assembly hands
// to the solvers. A CsrMatrix that exists satisfies its invariants (positive
// counts, offsets from 0 to the entry count, columns in range and strictly
// increasing per row, finite values); nothing changes it afterwards, so it
// may be read from several threads. The pattern arrays are shared between
// copies; each copy owns its values.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assembly/scalar.hpp"
#include "core/debug.hpp"
#include "core/expected.hpp"
#include "solver/csr.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
class CsrMatrix;

// The structural check (solver::check_csr_structure, Storage wording: every
// failure ZT0806), then every value finite (ZT0806 "CSR values must all be
// finite"). Takes the three lists over.
template <AssemblyScalar S>
core::Expected<CsrMatrix<S>> csr_matrix_new(std::size_t rows, std::size_t columns,
                                            std::vector<std::size_t> row_offsets,
                                            std::vector<std::size_t> column_indices,
                                            std::vector<S> values);

namespace detail {

// A real matrix is also the solvers' linear operator; a complex one is not.
template <class S>
class CsrOperatorFacet {};

template <>
class CsrOperatorFacet<double> : public solver::LinearOperator {
 public:
  std::size_t row_count() const override;
  std::size_t column_count() const override;
  // sparse_matrix_apply_into.
  core::Expected<void> apply(std::span<const double> x, std::span<double> y) const override;
};

}  // namespace detail

template <AssemblyScalar S>
class CsrMatrix : public detail::CsrOperatorFacet<S> {
 public:
  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  std::span<const std::size_t> row_offsets() const { return *row_offsets_; }
  std::span<const std::size_t> column_indices() const { return *column_indices_; }
  std::span<const S> values() const { return values_; }

 private:
  friend core::Expected<CsrMatrix> csr_matrix_new<S>(std::size_t, std::size_t,
                                                     std::vector<std::size_t>,
                                                     std::vector<std::size_t>, std::vector<S>);
  CsrMatrix(std::size_t rows, std::size_t columns,
            std::shared_ptr<const std::vector<std::size_t>> row_offsets,
            std::shared_ptr<const std::vector<std::size_t>> column_indices, std::vector<S> values)
      : rows_(rows),
        columns_(columns),
        row_offsets_(std::move(row_offsets)),
        column_indices_(std::move(column_indices)),
        values_(std::move(values)) {}

  std::size_t rows_;
  std::size_t columns_;
  std::shared_ptr<const std::vector<std::size_t>> row_offsets_;
  std::shared_ptr<const std::vector<std::size_t>> column_indices_;
  std::vector<S> values_;
};

// None outside the matrix; the stored value inside the pattern; 0.0 at an
// unstored position inside the matrix. Allocates nothing.
template <AssemblyScalar S>
std::optional<S> sparse_matrix_entry(const CsrMatrix<S>& matrix, std::size_t row,
                                     std::size_t column);

// y = A x into a fresh list of `rows` values. ZT0802 when x does not have
// `columns` values or a result is not finite.
template <AssemblyScalar S>
core::Expected<std::vector<S>> sparse_matrix_apply(const CsrMatrix<S>& matrix,
                                                   std::span<const S> x);

// y = A x into a caller's list of `rows` values; ZT0802 as above.
template <AssemblyScalar S>
core::Expected<void> sparse_matrix_apply_into(const CsrMatrix<S>& matrix, std::span<const S> x,
                                              std::span<S> y);

// Rows first..end (end excluded) of A x into y, which has end - first values.
// Each row is summed from 0.0 in stored order, so any split of the rows into
// ranges gives the bits of one call over all rows. A non-finite result is
// reported (ZT0802) after y has been written.
template <AssemblyScalar S>
core::Expected<void> sparse_row_action(const CsrMatrix<S>& matrix, std::size_t first_row,
                                       std::size_t end_row, std::span<const S> x, std::span<S> y);

// d[i] = A(i, i) for a square matrix and a list of `rows` values; ZT0802.
template <AssemblyScalar S>
core::Expected<void> sparse_matrix_diagonal_into(const CsrMatrix<S>& matrix, std::span<S> d);

// "CsrMatrix { rows: ..., columns: ..., row_offsets: [...], column_indices:
// [...], values: [...] }".
void debug_write(core::DebugOut& out, const CsrMatrix<double>& matrix);

}  // namespace zentar::assembly
