#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/dense_lu.hpp"
#include "solver/report.hpp"

namespace zentar::solver {
namespace {

using core::OperatorProperty;

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

ExecutionContext context(double relative = 1e-12, double absolute = 1e-14) {
  return ExecutionContext{*new_solver_plan(relative, absolute)};
}

TEST(SolveReport, FiguresMustAgree) {
  using R = ConvergenceReason;
  const double target = 1e-8;
  const double above = std::nextafter(target, 1.0);
  struct Case {
    const char* name;
    R reason;
    std::uint64_t iterations;
    SolveFigures figures;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"initial residual on the target",
       R::InitialResidualSatisfied,
       0,
       {target, target, target, target},
       "ok"},
      {"initial residual one ulp above",
       R::InitialResidualSatisfied,
       0,
       {above, 0, 0, target},
       "error[ZT0802]: initial-residual convergence requires the initial residual to satisfy the "
       "target"},
      {"initial convergence after work",
       R::InitialResidualSatisfied,
       1,
       {0, 0, 0, target},
       "error[ZT0802]: initial-residual convergence requires zero completed iterations"},
      {"post-work convergence without work",
       R::ResidualToleranceSatisfied,
       0,
       {1, 0, 0, target},
       "error[ZT0802]: post-work residual convergence requires at least one completed "
       "iteration"},
      {"NaN reported norm",
       R::ResidualToleranceSatisfied,
       1,
       {1, std::nan(""), 0, target},
       "error[ZT0802]: solve report residual values must be finite and non-negative"},
      {"negative target",
       R::ResidualToleranceSatisfied,
       1,
       {1, 0, 0, -1.0},
       "error[ZT0802]: solve report residual values must be finite and non-negative"},
      {"true residual equal to the target",
       R::ResidualToleranceSatisfied,
       1,
       {1, 0, target, target},
       "ok"},
      {"true residual above the target",
       R::ResidualToleranceSatisfied,
       1,
       {1, 0, 0.25, 0.125},
       "error[ZT0802]: backend reported convergence but true residual 0.25 exceeds target "
       "0.125"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(new_linear_solve_report("p", c.reason, c.iterations, c.figures)), c.outcome)
        << c.name;
  }
}

// Row 0 has a zero diagonal, so the elimination must pivot:
// [[0, 2, 1], [1, 1, 0], [4, 0, 1]] x = [3, 2, 5] has x = [1, 1, 1].
CanonicalCsrSystem pivoting_system() {
  auto system = capture_canonical_csr(
      CsrArrays{3, 3, {0, 2, 4, 6}, {1, 2, 0, 1, 0, 2}, {2, 1, 1, 1, 4, 1}, {3, 2, 5}},
      OperatorProperty::General);
  EXPECT_TRUE(system.has_value()) << failure(system);
  return *system;
}

TEST(DenseLu, SolvesAndReportsTheAcceptedResidual) {
  const CanonicalCsrSystem system = pivoting_system();
  auto problem = csr_linear_problem(system);
  ASSERT_TRUE(problem.has_value());
  const DenseLuLinearSolver solver;
  auto solved = solver.solve(*problem, context());
  ASSERT_TRUE(solved.has_value()) << failure(solved);
  for (double v : solved->solution) EXPECT_NEAR(v, 1.0, 1e-15);
  const LinearSolveReport& report = solved->report;
  EXPECT_EQ(report.solver, "zentar.reference.dense-lu");
  EXPECT_EQ(report.reason, ConvergenceReason::ResidualToleranceSatisfied);
  EXPECT_EQ(report.completed_iterations, 1u);
  EXPECT_EQ(report.initial_residual_norm, std::sqrt(9.0 + 4.0 + 25.0));
  EXPECT_EQ(report.reported_residual_norm, report.true_residual_norm);
  EXPECT_EQ(report.residual_target, std::max(1e-14, 1e-12 * std::sqrt(38.0)));
  EXPECT_LE(report.true_residual_norm, report.residual_target);
}

TEST(DenseLu, AGuessThatMeetsTheTargetIsReturnedWithoutWork) {
  const CanonicalCsrSystem system = pivoting_system();
  const std::vector<double> guess = {1.0, 1.0, 1.0};
  auto problem = with_initial_guess(*csr_linear_problem(system), guess);
  ASSERT_TRUE(problem.has_value());
  auto solved = DenseLuLinearSolver().solve(*problem, context());
  ASSERT_TRUE(solved.has_value()) << failure(solved);
  EXPECT_EQ(solved->solution, guess);
  EXPECT_EQ(solved->report.reason, ConvergenceReason::InitialResidualSatisfied);
  EXPECT_EQ(solved->report.completed_iterations, 0u);
  EXPECT_EQ(solved->report.initial_residual_norm, 0.0);
}

TEST(DenseLu, Failures) {
  // Column 1 is zero below the first pivot: [[1, 1], [1, 1]].
  auto singular = capture_canonical_csr(
      CsrArrays{2, 2, {0, 2, 4}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 2}}, OperatorProperty::General);
  ASSERT_TRUE(singular.has_value());
  EXPECT_EQ(failure(DenseLuLinearSolver().solve(*csr_linear_problem(*singular), context())),
            "error[ZT0802]: dense LU found no nonzero pivot in column 1");

  const CanonicalCsrSystem system = pivoting_system();
  LinearProblem problem = *csr_linear_problem(system);
  problem.captured = nullptr;
  EXPECT_EQ(failure(DenseLuLinearSolver().solve(problem, context())),
            "error[ZT0807]: dense LU requires an exact canonical CSR coefficient source");
  problem.captured = &system;
  problem.properties = OperatorProperty::SymmetricIndefinite;
  EXPECT_EQ(failure(DenseLuLinearSolver().solve(problem, context())),
            "error[ZT0807]: dense LU action, properties, and canonical CSR source disagree");
}

TEST(Acceptance, RecomputesResidualsInsteadOfTrustingTheBackend) {
  const CanonicalCsrSystem system = pivoting_system();
  const LinearProblem problem = *csr_linear_problem(system);
  const SolverPlan plan = *new_solver_plan(0.0, 0.5);
  // A wrong answer claimed as converged with a tiny reported residual.
  EXPECT_EQ(failure(accept_backend_solution(problem, plan, "claims",
                                            ConvergenceReason::ResidualToleranceSatisfied, 1, 0.0,
                                            {1.0, 1.0, 0.0})),
            "error[ZT0802]: backend reported convergence but true residual 1.4142135623730951 "
            "exceeds target 0.5");
  EXPECT_EQ(failure(accept_backend_solution(problem, plan, "short",
                                            ConvergenceReason::ResidualToleranceSatisfied, 1, 0.0,
                                            {1.0, 1.0})),
            "error[ZT0802]: backend returned 2 values for operator dimension 3");
}

}  // namespace
}  // namespace zentar::solver
