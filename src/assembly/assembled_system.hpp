#pragma once
// An assembled linear system: a square CsrMatrix without explicit zeros and
// without empty rows, with one finite right-hand-side value per row. This is
// what every sparse assembly hands to the solvers.

#include <span>
#include <vector>

#include "assembly/csr.hpp"
#include "core/expected.hpp"
#include "core/operator_property.hpp"
#include "solver/csr.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
class AssembledSystem;

// Square matrix, right-hand side of `rows` finite values, no stored zero, no
// empty row; checked in that order, ZT0806. Takes both over.
template <AssemblyScalar S>
core::Expected<AssembledSystem<S>> assembled_system_new(CsrMatrix<S> matrix, std::vector<S> rhs);

template <AssemblyScalar S>
class AssembledSystem {
 public:
  const CsrMatrix<S>& matrix() const { return matrix_; }
  std::span<const S> rhs() const { return rhs_; }

 private:
  friend core::Expected<AssembledSystem> assembled_system_new<S>(CsrMatrix<S>, std::vector<S>);
  AssembledSystem(CsrMatrix<S> matrix, std::vector<S> rhs)
      : matrix_(std::move(matrix)), rhs_(std::move(rhs)) {}

  CsrMatrix<S> matrix_;
  std::vector<S> rhs_;
};

// The one conversion into the solvers' captured form: captures a view of the
// system's arrays under `property` (the solvers' ZT0807 refusals, e.g. for a
// property that does not suit real scalars or an unmet symmetry claim). The
// captured system borrows them: `system` must outlive it.
core::Expected<solver::CanonicalCsrSystem> capture_assembled_system(
    const AssembledSystem<double>& system, core::OperatorProperty property);

}  // namespace zentar::assembly
