#pragma once
// The one checked form of a real sparse linear system before it reaches a
// solver: a square, nonempty matrix in compressed rows with strictly ordered
// in-range columns, finite values and a finite right-hand side, whose
// declared symmetry has been verified. Solvers rely on these invariants
// without checking them again.

#include <cstddef>
#include <span>
#include <vector>

#include "core/expected.hpp"
#include "core/operator_property.hpp"
#include "lang/parser/linear_problem.hpp"

namespace zentar::solver {

// A real linear operator a solver can apply.
class LinearOperator : public lang::DynLinearOperator {
 public:
  // y = A x; x has column_count() entries and y row_count().
  virtual core::Expected<void> apply(std::span<const double> x, std::span<double> y) const = 0;
};

// The raw arrays of a system, as an assembler hands them over.
struct CsrArrays {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<std::size_t> row_offsets;
  std::vector<std::size_t> column_indices;
  std::vector<double> values;
  std::vector<double> right_hand_side;
};

// Immutable after capture; copying copies every list.
class CanonicalCsrSystem final : public LinearOperator {
 public:
  std::size_t row_count() const override { return arrays_.rows; }
  std::size_t column_count() const override { return arrays_.columns; }
  core::Expected<void> apply(std::span<const double> x, std::span<double> y) const override;

  std::span<const std::size_t> row_offsets() const { return arrays_.row_offsets; }
  std::span<const std::size_t> column_indices() const { return arrays_.column_indices; }
  std::span<const double> values() const { return arrays_.values; }
  std::span<const double> right_hand_side() const { return arrays_.right_hand_side; }
  core::OperatorProperty properties() const { return properties_; }

 private:
  friend core::Expected<CanonicalCsrSystem> capture_canonical_csr(
      CsrArrays arrays, core::OperatorProperty properties);
  CanonicalCsrSystem(CsrArrays arrays, core::OperatorProperty properties)
      : arrays_(std::move(arrays)), properties_(properties) {}

  CsrArrays arrays_;
  core::OperatorProperty properties_;
};

// Every failure is ZT0807: the property must suit real scalars; the matrix
// must be square and nonempty, the four lists of consistent shape, every
// value finite, each row's columns in range and strictly increasing, and a
// Symmetric declaration must hold entry by entry.
core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrArrays arrays,
                                                         core::OperatorProperty properties);

}  // namespace zentar::solver
