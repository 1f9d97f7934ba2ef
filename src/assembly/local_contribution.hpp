#pragma once
// A dense local block of one cell or packet: `rows` x `columns` matrix
// values (row-major) and one right-hand-side value per row, every value
// finite. Only new_local_contribution makes one, so projection may index it
// by its shape without checking again.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "assembly/scalar.hpp"
#include "core/expected.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
class LocalContribution;

// ZT0805, in this order: no row; rows x columns overflowing a count; list
// lengths other than the shape; a non-finite value (matrix first, then rhs).
template <AssemblyScalar S>
core::Expected<LocalContribution<S>> new_local_contribution(std::size_t rows, std::size_t columns,
                                                            std::vector<S> matrix,
                                                            std::vector<S> rhs);

template <AssemblyScalar S>
class LocalContribution {
 public:
  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return columns_; }
  std::span<const S> matrix() const { return matrix_; }
  std::span<const S> rhs() const { return rhs_; }
  // Entry (row, column); the caller keeps both inside the shape.
  S at(std::size_t row, std::size_t column) const { return matrix_[row * columns_ + column]; }

 private:
  friend core::Expected<LocalContribution> new_local_contribution<S>(std::size_t, std::size_t,
                                                                     std::vector<S>,
                                                                     std::vector<S>);
  LocalContribution(std::size_t rows, std::size_t columns, std::vector<S> matrix,
                    std::vector<S> rhs)
      : rows_(rows), columns_(columns), matrix_(std::move(matrix)), rhs_(std::move(rhs)) {}

  std::size_t rows_;
  std::size_t columns_;
  std::vector<S> matrix_;
  std::vector<S> rhs_;
};

}  // namespace zentar::assembly
