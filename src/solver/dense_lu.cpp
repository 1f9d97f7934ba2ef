#include "solver/dense_lu.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/reduction.hpp"

namespace zentar::solver {
namespace {

// Solves A x = b in place of a row-major dense copy of A; `x` enters as b.
core::Expected<void> factor_and_solve(std::vector<double>& a, std::size_t n,
                                      std::vector<double>& x) {
  for (std::size_t k = 0; k < n; ++k) {
    // The largest magnitude below the diagonal; the first one on ties, so the
    // elimination is the same on every run.
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < n; ++r) {
      if (std::fabs(a[r * n + k]) > std::fabs(a[pivot * n + k])) pivot = r;
    }
    if (a[pivot * n + k] == 0.0) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0802", fmt::format("dense LU found no nonzero pivot in column {}", k)));
    }
    if (pivot != k) {
      for (std::size_t c = 0; c < n; ++c) std::swap(a[k * n + c], a[pivot * n + c]);
      std::swap(x[k], x[pivot]);
    }
    for (std::size_t r = k + 1; r < n; ++r) {
      const double factor = a[r * n + k] / a[k * n + k];
      if (factor == 0.0) continue;
      for (std::size_t c = k + 1; c < n; ++c) a[r * n + c] = a[r * n + c] - factor * a[k * n + c];
      x[r] = x[r] - factor * x[k];
    }
  }
  for (std::size_t k = n; k-- > 0;) {
    double s = x[k];
    for (std::size_t c = k + 1; c < n; ++c) s = s - a[k * n + c] * x[c];
    x[k] = s / a[k * n + k];
  }
  return {};
}

}  // namespace

core::Expected<LinearSolution> DenseLuLinearSolver::solve(const LinearProblem& problem,
                                                          const ExecutionContext& context) const {
  const CanonicalCsrSystem* source = problem.captured;
  if (source == nullptr) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0807", "dense LU requires an exact canonical CSR coefficient source"));
  }
  if (problem.op->row_count() != source->row_count() ||
      problem.op->column_count() != source->column_count() ||
      problem.properties != source->properties()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0807", "dense LU action, properties, and canonical CSR source disagree"));
  }
  const std::size_t n = source->row_count();
  std::vector<double> work = ZT_TRY(reserve_workspace(n, "dense LU residual"));
  std::vector<double> x0 = ZT_TRY(reserve_workspace(n, "dense LU initial guess"));
  if (problem.initial_guess)
    x0.assign(problem.initial_guess->begin(), problem.initial_guess->end());
  const double r0 = ZT_TRY(residual_norm(problem, x0, work));
  const double rhs_norm = ZT_TRY(reproducible_norm(problem.rhs));
  const double target = ZT_TRY(linear_residual_target(context.plan, rhs_norm));
  if (r0 <= target) {
    return accept_backend_solution(problem, context.plan, std::string(kId),
                                   ConvergenceReason::InitialResidualSatisfied, 0, r0,
                                   std::move(x0));
  }
  if (n > kMaxDenseLuDimension) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("dense LU supports at most {} unknowns, the operator has {}",
                              kMaxDenseLuDimension, n)));
  }
  std::vector<double> dense = ZT_TRY(reserve_workspace(n * n, "dense LU factor"));
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t k = source->row_offsets()[r]; k < source->row_offsets()[r + 1]; ++k) {
      dense[r * n + source->column_indices()[k]] = source->values()[k];
    }
  }
  std::vector<double> x = ZT_TRY(reserve_workspace(n, "dense LU solution"));
  x.assign(problem.rhs.begin(), problem.rhs.end());
  ZT_TRY_VOID(factor_and_solve(dense, n, x));
  for (const double v : x) {
    if (!std::isfinite(v)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0802", "linear solution contains a non-finite value"));
    }
  }
  const double r1 = ZT_TRY(residual_norm(problem, x, work));
  return accept_backend_solution(problem, context.plan, std::string(kId),
                                 ConvergenceReason::ResidualToleranceSatisfied, 1, r1,
                                 std::move(x));
}

}  // namespace zentar::solver
