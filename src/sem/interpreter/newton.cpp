#include "sem/interpreter/newton.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/number_text.hpp"

namespace zentar::sem {

using core::Expected;

namespace {

constexpr double kEpsilon = 0x1p-52;
constexpr double kDifferenceStep = 0x1p-26;

core::Diagnostic with_path(core::Diagnostic diagnostic, const core::GraphPath& path) {
  return core::diagnostic_with_graph_path(std::move(diagnostic), path);
}

// The largest magnitude; NaN entries never replace the running maximum.
double infinity_norm(std::span<const double> values) {
  double norm = 0.0;
  for (double v : values) {
    if (std::fabs(v) > norm) norm = std::fabs(v);
  }
  return norm;
}

// |a| >= |b| under the total order of magnitudes, NaN above every number.
bool magnitude_at_least(double a, double b) {
  if (std::isnan(a)) return true;
  if (std::isnan(b)) return false;
  return std::fabs(a) >= std::fabs(b);
}

bool usable_pivot(double pivot, double tolerance) {
  return std::isfinite(pivot) && std::fabs(pivot) > tolerance;
}

Expected<void> check_residual_count(std::size_t count, std::size_t unknowns,
                                    const core::GraphPath& path) {
  if (count == unknowns) return {};
  return std::unexpected(
      with_path(core::new_error_diagnostic(
                    "ZT0503", "residual equation count changed during nonlinear evaluation"),
                path));
}

}  // namespace

ReferenceNewtonControls newton_controls(const ReferenceConfig& config) {
  return {config.newton_absolute_tolerance, config.newton_relative_tolerance,
          config.newton_iteration_limit};
}

Expected<void> check_square_residual_system(std::size_t equations, std::size_t unknowns,
                                            const core::GraphPath& path) {
  if (equations == unknowns) return {};
  const std::string message = "executable-kernel v0 requires a square implicit system; found " +
                              std::to_string(equations) + " equations and " +
                              std::to_string(unknowns) + " unknowns";
  return std::unexpected(with_path(core::new_error_diagnostic("ZT0503", message), path));
}

Expected<void> check_finite_newton_values(std::span<const double> unknowns,
                                          std::span<const double> residuals,
                                          const core::GraphPath& path) {
  const auto finite = [](double v) { return std::isfinite(v); };
  if (std::all_of(unknowns.begin(), unknowns.end(), finite) &&
      std::all_of(residuals.begin(), residuals.end(), finite))
    return {};
  return std::unexpected(with_path(
      core::new_error_diagnostic("ZT0505", "reference evaluation produced NaN or infinity"), path));
}

Expected<std::vector<double>> evaluate_perturbed_residual(const PerturbedResidualContext& context,
                                                          double sign) {
  std::vector<double> moved(context.unknowns.begin(), context.unknowns.end());
  moved[context.column] = sign * context.step + moved[context.column];
  std::vector<double> residual = ZT_TRY(context.residuals->evaluate(moved));
  ZT_TRY_VOID(check_residual_count(residual.size(), context.count, *context.path));
  ZT_TRY_VOID(check_finite_newton_values(moved, residual, *context.path));
  return residual;
}

std::optional<std::vector<double>> solve_dense_linear_system(std::vector<std::vector<double>> rows,
                                                             std::vector<double> rhs) {
  const std::size_t n = rhs.size();
  if (rows.size() != n) return std::nullopt;
  for (const auto& row : rows) {
    if (row.size() != n) return std::nullopt;
  }
  double scale = 0.0;
  for (const auto& row : rows) scale = std::max(scale, infinity_norm(row));
  if (!(std::isfinite(scale) && scale > 0.0)) return std::nullopt;
  const double tolerance = scale * kEpsilon * static_cast<double>(std::max<std::size_t>(n, 1));

  for (std::size_t d = 0; d < n; ++d) {
    std::size_t best = d;
    for (std::size_t c = d + 1; c < n; ++c) {
      if (magnitude_at_least(rows[c][d], rows[best][d])) best = c;
    }
    if (!usable_pivot(rows[best][d], tolerance)) return std::nullopt;
    std::swap(rows[best], rows[d]);
    std::swap(rhs[best], rhs[d]);
    const std::vector<double> pivot = rows[d];
    for (std::size_t t = d + 1; t < n; ++t) {
      const double l = rows[t][d] / pivot[d];
      rows[t][d] = 0.0;
      for (std::size_t i = d + 1; i < n; ++i) rows[t][i] = rows[t][i] - pivot[i] * l;
      rhs[t] = rhs[t] - l * rhs[d];
    }
  }
  std::vector<double> x(n, 0.0);
  for (std::size_t row = n; row-- > 0;) {
    double sum = -0.0;
    for (std::size_t i = row + 1; i < n; ++i) sum += rows[row][i] * x[i];
    if (!usable_pivot(rows[row][row], tolerance)) return std::nullopt;
    x[row] = (rhs[row] - sum) / rows[row][row];
  }
  // Pivots above the tolerance can still give a solution beyond the double
  // range (a tiny pivot under a huge right-hand side); such a system is
  // singular for every caller, not a step to a non-finite iterate.
  for (const double value : x) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return x;
}

Expected<std::vector<double>> reference_newton(std::vector<double> x,
                                               const ReferenceNewtonControls& controls,
                                               core::GraphPath path, ResidualFunction& residuals,
                                               bool require_regular_jacobian) {
  std::vector<double> r = ZT_TRY(residuals.evaluate(x));
  ZT_TRY_VOID(check_square_residual_system(r.size(), x.size(), path));
  ZT_TRY_VOID(check_finite_newton_values(x, r, path));
  const std::size_t n = x.size();
  if (n == 0) return x;

  const auto not_converged = [&]() {
    const std::string message = "reference Newton solve did not converge in " +
                                std::to_string(controls.maximum_iterations) +
                                " iterations; residual infinity norm is " +
                                solver::shortest_decimal_text(infinity_norm(r));
    return std::unexpected(with_path(core::new_error_diagnostic("ZT0504", message), path));
  };
  if (controls.maximum_iterations == 0) return not_converged();
  // Fixed from the first residual so that the goal cannot drift with the
  // iterates.
  const double target =
      std::max(infinity_norm(r), 1.0) * controls.relative_tolerance + controls.absolute_tolerance;

  for (std::uint64_t k = 0; k < controls.maximum_iterations; ++k) {
    if (!require_regular_jacobian && target >= infinity_norm(r)) return x;

    std::vector<std::vector<double>> jacobian(n, std::vector<double>(n, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
      const double h = std::max(std::fabs(x[j]), 1.0) * kDifferenceStep;
      const PerturbedResidualContext context{x, j, h, &residuals, n, &path};
      double step = h;
      auto perturbed = evaluate_perturbed_residual(context, 1.0);
      if (!perturbed && perturbed.error().code == core::Code("ZT0505")) {
        // The forward point left the domain of the residuals: difference
        // backwards instead.
        perturbed = evaluate_perturbed_residual(context, -1.0);
        step = -h;
      }
      if (!perturbed) return std::unexpected(std::move(perturbed.error()));
      for (std::size_t i = 0; i < n; ++i) jacobian[i][j] = ((*perturbed)[i] - r[i]) / step;
    }

    std::vector<double> rhs(n);
    for (std::size_t i = 0; i < n; ++i) rhs[i] = -r[i];
    const auto delta = solve_dense_linear_system(std::move(jacobian), std::move(rhs));
    if (!delta) {
      return std::unexpected(with_path(
          core::new_error_diagnostic("ZT0504", "reference Newton Jacobian is singular"), path));
    }
    if (target >= infinity_norm(r)) return x;

    for (std::size_t i = 0; i < n; ++i) x[i] = (*delta)[i] + x[i];
    r = ZT_TRY(residuals.evaluate(x));
    ZT_TRY_VOID(check_residual_count(r.size(), n, path));
    ZT_TRY_VOID(check_finite_newton_values(x, r, path));
  }
  return not_converged();
}

}  // namespace zentar::sem
