#include "solver/problem_validation.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/diagnostic.hpp"

namespace zentar::solver {
core::Expected<LinearProblem> new_linear_problem(const LinearOperator& op,
                                                 std::span<const double> rhs,
                                                 core::OperatorProperty property) {
  if (!core::admissible_for_real_scalars(property)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0807", "operator property is incompatible with the mathematical scalar domain"));
  }
  const std::size_t rows = op.row_count();
  if (rows == 0 || op.column_count() != rows) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0802", "a linear solve requires a nonempty square operator"));
  }
  if (rhs.size() != rows) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802", fmt::format("operator has {} rows but the right-hand side has {} values", rows,
                              rhs.size())));
  }
  for (const double value : rhs) {
    if (!std::isfinite(value)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0802", "right-hand side must contain finite values"));
    }
  }
  return LinearProblem{&op, rhs, property, nullptr, std::nullopt};
}

core::Expected<LinearProblem> new_oriented_linear_problem(const LinearOperator& op,
                                                          const CanonicalCsrSystem& source,
                                                          std::span<const double> rhs) {
  if (op.row_count() != source.row_count() || op.column_count() != source.column_count()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0802",
        "oriented canonical action and captured CSR source must have identical dimensions"));
  }
  LinearProblem problem = ZT_TRY(new_linear_problem(op, rhs, source.properties()));
  problem.captured = &source;
  return problem;
}

}  // namespace zentar::solver
