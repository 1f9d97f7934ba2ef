#pragma once
// The one validation of a linear system before it reaches a linear-solver
// provider: the operator and the right-hand side are checked together and
// wrapped, so a provider never sees a ragged, empty or non-finite system.

#include <span>

#include "core/expected.hpp"
#include "core/operator_property.hpp"
#include "solver/csr.hpp"
#include "solver/linear_problem.hpp"

namespace zentar::solver {

// Real-scalar property (ZT0807), nonempty square operator, one finite
// right-hand-side value per row (ZT0802), in that order. The problem borrows
// the operator and the right-hand side and has no captured system.
core::Expected<LinearProblem> new_linear_problem(const LinearOperator& op,
                                                 std::span<const double> rhs,
                                                 core::OperatorProperty property);

// A problem whose operator acts on the captured system `source`: the
// operator's shape must be the source's; then new_linear_problem with the
// source's property. The problem's captured system is `source`.
core::Expected<LinearProblem> new_oriented_linear_problem(const LinearOperator& op,
                                                          const CanonicalCsrSystem& source,
                                                          std::span<const double> rhs);

}  // namespace zentar::solver
