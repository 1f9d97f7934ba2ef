#include "solver/report.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/diagnostic.hpp"
#include "solver/number_text.hpp"
#include "solver/reduction.hpp"

namespace zentar::solver {
namespace {

core::Diagnostic solve_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0802", message);
}

}  // namespace

core::Expected<LinearSolveReport> new_linear_solve_report(std::string solver,
                                                          ConvergenceReason reason,
                                                          std::uint64_t completed_iterations,
                                                          const SolveFigures& figures) {
  for (const double figure : {figures.initial_residual_norm, figures.reported_residual_norm,
                              figures.true_residual_norm, figures.residual_target}) {
    if (!std::isfinite(figure) || figure < 0.0) {
      return std::unexpected(
          solve_error("solve report residual values must be finite and non-negative"));
    }
  }
  if (reason == ConvergenceReason::ResidualToleranceSatisfied && completed_iterations == 0) {
    return std::unexpected(
        solve_error("post-work residual convergence requires at least one completed iteration"));
  }
  if (reason == ConvergenceReason::InitialResidualSatisfied) {
    if (completed_iterations != 0) {
      return std::unexpected(
          solve_error("initial-residual convergence requires zero completed iterations"));
    }
    if (!(figures.initial_residual_norm <= figures.residual_target)) {
      return std::unexpected(solve_error(
          "initial-residual convergence requires the initial residual to satisfy the target"));
    }
  }
  if (!(figures.true_residual_norm <= figures.residual_target)) {
    return std::unexpected(solve_error(
        fmt::format("backend reported convergence but true residual {} exceeds target {}",
                    shortest_decimal_text(figures.true_residual_norm),
                    shortest_decimal_text(figures.residual_target))));
  }
  return LinearSolveReport{std::move(solver),
                           reason,
                           completed_iterations,
                           figures.initial_residual_norm,
                           figures.reported_residual_norm,
                           figures.true_residual_norm,
                           figures.residual_target};
}

core::Expected<LinearSolution> finish_linear_solution(std::vector<double> solution,
                                                      LinearSolveReport report) {
  if (!std::ranges::all_of(solution, [](double v) { return std::isfinite(v); })) {
    return std::unexpected(solve_error("linear solution contains a non-finite value"));
  }
  return LinearSolution{std::move(solution), std::move(report)};
}

core::Expected<LinearSolution> accept_backend_solution(const LinearProblem& problem,
                                                       const SolverPlan& plan, std::string solver,
                                                       ConvergenceReason reason,
                                                       std::uint64_t completed_iterations,
                                                       double reported_residual_norm,
                                                       std::vector<double> solution) {
  const std::size_t columns = problem.op->column_count();
  std::vector<double> action =
      ZT_TRY(reserve_workspace(problem.op->row_count(), "acceptance action"));
  const std::vector<double> zeros = ZT_TRY(reserve_workspace(columns, "acceptance initial guess"));
  if (solution.size() != columns) {
    return std::unexpected(solve_error(fmt::format(
        "backend returned {} values for operator dimension {}", solution.size(), columns)));
  }
  SolveFigures figures;
  figures.initial_residual_norm =
      ZT_TRY(residual_norm(problem, problem.initial_guess.value_or(zeros), action));
  figures.true_residual_norm = ZT_TRY(residual_norm(problem, solution, action));
  const double rhs_norm = ZT_TRY(reproducible_norm(problem.rhs));
  figures.residual_target = ZT_TRY(linear_residual_target(plan, rhs_norm));
  figures.reported_residual_norm = reported_residual_norm;
  LinearSolveReport report =
      ZT_TRY(new_linear_solve_report(std::move(solver), reason, completed_iterations, figures));
  return finish_linear_solution(std::move(solution), std::move(report));
}

}  // namespace zentar::solver
