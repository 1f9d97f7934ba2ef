#pragma once
// The one validation of a linear system before it reaches a linear-solver
// provider: the operator and the right-hand side are checked together and
// wrapped, so a provider never sees a ragged, empty or non-finite system.

#include <cstddef>
#include <span>

#include "core/expected.hpp"
#include "core/operator_property.hpp"

namespace zentar::lang {

// What the validation reads of a dynamic linear operator; the operators of
// the solver layer implement the rest.
class DynLinearOperator {
 public:
  virtual ~DynLinearOperator() = default;
  virtual std::size_t row_count() const = 0;
  virtual std::size_t column_count() const = 0;
};

// What the oriented validation reads of a captured canonical CSR system.
class CapturedCsrSource {
 public:
  virtual ~CapturedCsrSource() = default;
  virtual std::size_t row_count() const = 0;
  virtual std::size_t column_count() const = 0;
  virtual core::OperatorProperty property() const = 0;
};

// Borrows the operator and the right-hand side; both must outlive it.
struct LinearProblem {
  const DynLinearOperator* op = nullptr;
  std::span<const double> rhs;
  core::OperatorProperty property = core::OperatorProperty::General;
};

// A problem whose operator acts on `source` and agrees with it in shape.
struct OrientedLinearProblem {
  LinearProblem problem;
  const CapturedCsrSource* source = nullptr;
};

// Real-scalar property (ZT0807), nonempty square operator, one finite
// right-hand-side value per row (ZT0802), in that order.
core::Expected<LinearProblem> new_linear_problem(const DynLinearOperator& op,
                                                 std::span<const double> rhs,
                                                 core::OperatorProperty property);

// The operator's shape must be the source's; then new_linear_problem with the
// source's property.
core::Expected<OrientedLinearProblem> new_oriented_linear_problem(const DynLinearOperator& op,
                                                                  const CapturedCsrSource& source,
                                                                  std::span<const double> rhs);

}  // namespace zentar::lang
