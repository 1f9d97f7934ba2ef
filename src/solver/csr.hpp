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

namespace zentar::solver {

// A real linear operator a solver can apply.
class LinearOperator {
 public:
  virtual ~LinearOperator() = default;
  virtual std::size_t row_count() const = 0;
  virtual std::size_t column_count() const = 0;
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

// The arrays of a system borrowed from their owner, as an assembler that
// keeps its system hands it over; nothing is copied.
struct CsrView {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::span<const std::size_t> row_offsets;
  std::span<const std::size_t> column_indices;
  std::span<const double> values;
  std::span<const double> right_hand_side;
};

// Immutable after capture. A system captured from CsrArrays owns them and
// copying it copies every list; one captured from a CsrView borrows the
// viewed arrays, which must outlive it and its copies.
class CanonicalCsrSystem final : public LinearOperator {
 public:
  CanonicalCsrSystem(const CanonicalCsrSystem& other);
  CanonicalCsrSystem(CanonicalCsrSystem&& other) noexcept;
  CanonicalCsrSystem& operator=(const CanonicalCsrSystem& other);
  CanonicalCsrSystem& operator=(CanonicalCsrSystem&& other) noexcept;
  ~CanonicalCsrSystem() override = default;

  std::size_t row_count() const override { return view_.rows; }
  std::size_t column_count() const override { return view_.columns; }
  core::Expected<void> apply(std::span<const double> x, std::span<double> y) const override;

  std::span<const std::size_t> row_offsets() const { return view_.row_offsets; }
  std::span<const std::size_t> column_indices() const { return view_.column_indices; }
  std::span<const double> values() const { return view_.values; }
  std::span<const double> right_hand_side() const { return view_.right_hand_side; }
  core::OperatorProperty properties() const { return properties_; }

 private:
  friend core::Expected<CanonicalCsrSystem> capture_canonical_csr(
      CsrArrays arrays, core::OperatorProperty properties);
  friend core::Expected<CanonicalCsrSystem> capture_canonical_csr(
      CsrView view, core::OperatorProperty properties);
  CanonicalCsrSystem(CsrArrays arrays, core::OperatorProperty properties);
  CanonicalCsrSystem(CsrView view, core::OperatorProperty properties);
  // Points view_ at owned_ when the system owns its arrays.
  void view_owned();

  CsrArrays owned_;  // empty when borrowed
  CsrView view_;     // what every reader reads
  bool borrowed_ = false;
  core::OperatorProperty properties_;
};

// Every failure is ZT0807: the property must suit real scalars; the matrix
// must be square and nonempty, the four lists of consistent shape, every
// value finite, each row's columns in range and strictly increasing, and a
// Symmetric declaration must hold entry by entry.
core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrArrays arrays,
                                                         core::OperatorProperty properties);
// The same checks on borrowed arrays; the system borrows them.
core::Expected<CanonicalCsrSystem> capture_canonical_csr(CsrView view,
                                                         core::OperatorProperty properties);

}  // namespace zentar::solver
