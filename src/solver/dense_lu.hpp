#pragma once
// The reference direct solver for small systems: Gaussian elimination with
// partial pivoting on a dense copy of the captured coefficients. Its answer
// is accepted only after the true residual is recomputed.

#include <cstddef>
#include <string_view>

#include "solver/provider.hpp"

namespace zentar::solver {

// A dense factor needs n^2 doubles; beyond this many unknowns (32 MiB) a
// sparse solver is the right tool.
inline constexpr std::size_t kMaxDenseLuDimension = 2048;

class DenseLuLinearSolver final : public LinearSolverProvider {
 public:
  static constexpr std::string_view kId = "zentar.reference.dense-lu";

  std::string_view id() const override { return kId; }

  // An initial guess (zeros when absent) that already meets the target is
  // returned with zero iterations and no factorization; otherwise the
  // factored solution counts one iteration. Failures: ZT0807 without
  // captured coefficients or when they disagree with the operator; ZT0802
  // above the dimension limit, for a column without a nonzero pivot, and
  // for a non-finite solution; acceptance failures are passed on.
  core::Expected<LinearSolution> solve(const LinearProblem& problem,
                                       const ExecutionContext& context) const override;
};

}  // namespace zentar::solver
