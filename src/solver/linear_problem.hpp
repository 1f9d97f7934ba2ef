#pragma once
// A checked linear problem as a provider receives it, and the context a
// solve runs under.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/operator_property.hpp"
#include "solver/csr.hpp"

namespace zentar::solver {

// The acceptance tolerances of a solve. Built by new_solver_plan.
struct SolverPlan {
  double relative_tolerance = 0.0;
  double absolute_tolerance = 0.0;
};

// Both tolerances finite and not negative, at least one positive; else ZT0807.
core::Expected<SolverPlan> new_solver_plan(double relative_tolerance, double absolute_tolerance);

// What a solve runs under besides its problem. Vector work always runs on
// the calling thread with the fixed-chunk reduction, so the plan is all a
// caller chooses.
struct ExecutionContext {
  SolverPlan plan;
};

// Borrows the operator, the right-hand side, the captured system and the
// initial guess; all must outlive the problem.
struct LinearProblem {
  const LinearOperator* op = nullptr;
  std::span<const double> rhs;
  core::OperatorProperty properties = core::OperatorProperty::General;
  const CanonicalCsrSystem* captured = nullptr;  // the coefficients behind `op`
  std::optional<std::span<const double>> initial_guess;
};

// The problem of a captured system over its own right-hand side, validated
// like any linear problem; no initial guess.
core::Expected<LinearProblem> csr_linear_problem(const CanonicalCsrSystem& system);

// The guess needs one finite entry per operator column; else ZT0802.
core::Expected<LinearProblem> with_initial_guess(LinearProblem problem,
                                                 std::span<const double> initial_guess);

// max(absolute, relative x norm) for a finite, non-negative right-hand-side
// norm; ZT0802 otherwise or when the target is not finite.
core::Expected<double> linear_residual_target(const SolverPlan& plan, double rhs_norm);

// `count` zeros; ZT0802 "could not reserve " label " workspace" when the
// memory is not there.
core::Expected<std::vector<double>> reserve_workspace(std::size_t count, std::string_view label);

// ||b - A x|| with the reproducible reduction; `work` has one entry per
// operator row and is left holding the residual vector.
core::Expected<double> residual_norm(const LinearProblem& problem, std::span<const double> x,
                                     std::span<double> work);

}  // namespace zentar::solver
