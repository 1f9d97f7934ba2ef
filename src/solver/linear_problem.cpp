#include "solver/linear_problem.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "solver/problem_validation.hpp"
#include "solver/reduction.hpp"

namespace zentar::solver {

core::Expected<SolverPlan> new_solver_plan(double relative_tolerance, double absolute_tolerance) {
  const auto usable = [](double t) { return std::isfinite(t) && t >= 0.0; };
  if (!usable(relative_tolerance) || !usable(absolute_tolerance) ||
      (relative_tolerance == 0.0 && absolute_tolerance == 0.0)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0807", "solver tolerances must be finite and non-negative, with at least one positive"));
  }
  return SolverPlan{relative_tolerance, absolute_tolerance};
}

core::Expected<LinearProblem> csr_linear_problem(const CanonicalCsrSystem& system) {
  LinearProblem problem =
      ZT_TRY(new_linear_problem(system, system.right_hand_side(), system.properties()));
  problem.captured = &system;
  return problem;
}

core::Expected<LinearProblem> with_initial_guess(LinearProblem problem,
                                                 std::span<const double> initial_guess) {
  if (initial_guess.size() != problem.op->column_count() ||
      !std::ranges::all_of(initial_guess, [](double v) { return std::isfinite(v); })) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", "initial guess must match the operator and contain finite values"));
  }
  problem.initial_guess = initial_guess;
  return problem;
}

core::Expected<double> linear_residual_target(const SolverPlan& plan, double rhs_norm) {
  if (!std::isfinite(rhs_norm) || rhs_norm < 0.0) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", "right-hand-side norm must be finite and non-negative"));
  }
  const double target = std::max(plan.absolute_tolerance, plan.relative_tolerance * rhs_norm);
  if (!std::isfinite(target)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", "linear residual target overflowed"));
  }
  return target;
}

core::Expected<std::vector<double>> reserve_workspace(std::size_t count, std::string_view label) {
  std::vector<double> work;
  if (!core::try_reserve(work, count, label)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", fmt::format("could not reserve {} workspace", label)));
  }
  work.resize(count, 0.0);
  return work;
}

core::Expected<double> residual_norm(const LinearProblem& problem, std::span<const double> x,
                                     std::span<double> work) {
  ZT_TRY_VOID(problem.op->apply(x, work));
  const std::size_t n = std::min(work.size(), problem.rhs.size());
  for (std::size_t i = 0; i < n; ++i) work[i] = problem.rhs[i] - work[i];
  return reproducible_norm(work);
}

}  // namespace zentar::solver
