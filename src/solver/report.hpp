#pragma once
// A solve is never trusted on the solver's word: every solution comes with a
// report whose residual figures were checked against each other and against
// the acceptance target, and providers that do not measure residuals
// themselves hand their raw solution to accept_backend_solution.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/expected.hpp"
#include "solver/linear_problem.hpp"

namespace zentar::solver {

enum class ConvergenceReason : std::uint8_t {
  InitialResidualSatisfied = 0,
  ResidualToleranceSatisfied = 1,
};

// Built only by new_linear_solve_report.
struct LinearSolveReport {
  std::string solver;  // the provider id
  ConvergenceReason reason = ConvergenceReason::ResidualToleranceSatisfied;
  std::uint64_t completed_iterations = 0;
  double initial_residual_norm = 0.0;   // ||b - A x0||
  double reported_residual_norm = 0.0;  // the solver's own figure
  double true_residual_norm = 0.0;      // ||b - A x||, recomputed
  double residual_target = 0.0;         // the CSR acceptance target
  friend bool operator==(const LinearSolveReport&, const LinearSolveReport&) = default;
};

struct LinearSolution {
  std::vector<double> solution;
  LinearSolveReport report;
};

struct SolveFigures {
  double initial_residual_norm = 0.0;
  double reported_residual_norm = 0.0;
  double true_residual_norm = 0.0;
  double residual_target = 0.0;
};

// ZT0802 when a figure is negative or not finite, when the reason and the
// iteration count contradict each other, or when the true residual exceeds
// the target.
core::Expected<LinearSolveReport> new_linear_solve_report(std::string solver,
                                                          ConvergenceReason reason,
                                                          std::uint64_t completed_iterations,
                                                          const SolveFigures& figures);

// ZT0802 for a non-finite entry.
core::Expected<LinearSolution> finish_linear_solution(std::vector<double> solution,
                                                      LinearSolveReport report);

// Recomputes the initial and the true residual of `solution` and the target
// of `plan`, then builds the report.
core::Expected<LinearSolution> accept_backend_solution(const LinearProblem& problem,
                                                       const SolverPlan& plan, std::string solver,
                                                       ConvergenceReason reason,
                                                       std::uint64_t completed_iterations,
                                                       double reported_residual_norm,
                                                       std::vector<double> solution);

}  // namespace zentar::solver
