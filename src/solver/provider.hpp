#pragma once
// The one interface of every linear solve.

#include <string_view>

#include "core/expected.hpp"
#include "solver/linear_problem.hpp"
#include "solver/report.hpp"

namespace zentar::solver {

// Stateless: one provider may serve any number of solves on any thread.
class LinearSolverProvider {
 public:
  virtual ~LinearSolverProvider() = default;
  virtual std::string_view id() const = 0;
  // The solution with its checked report, or the first failure.
  virtual core::Expected<LinearSolution> solve(const LinearProblem& problem,
                                               const ExecutionContext& context) const = 0;
};

}  // namespace zentar::solver
