#pragma once
// The reference Newton: a full-step Newton iteration on double unknowns with
// forward-difference Jacobians and dense Gaussian elimination with partial
// pivoting. It knows nothing of models; the caller's residual function maps
// candidate unknowns to residual values. Every unknown and residual is
// checked for finiteness, the system must be square, and every way the
// iteration can fail ends in a coded diagnostic.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "sem/interpreter/plan.hpp"

namespace zentar::sem {

struct ReferenceNewtonControls {
  double absolute_tolerance = 1e-10;  // finite, > 0
  double relative_tolerance = 1e-10;  // finite, >= 0
  std::uint64_t maximum_iterations = 32;
};

// The Newton fields of a validated configuration.
ReferenceNewtonControls newton_controls(const ReferenceConfig& config);

class ResidualFunction {
 public:
  virtual ~ResidualFunction() = default;
  virtual core::Expected<std::vector<double>> evaluate(std::span<const double> unknowns) = 0;
};

// With `require_regular_jacobian` a point is accepted only after its
// Jacobian has been assembled and found regular. Diagnostics of the residual
// function pass through unchanged; the solver's own carry `path`.
core::Expected<std::vector<double>> reference_newton(std::vector<double> unknowns,
                                                     const ReferenceNewtonControls& controls,
                                                     core::GraphPath path,
                                                     ResidualFunction& residuals,
                                                     bool require_regular_jacobian);

struct PerturbedResidualContext {
  std::span<const double> unknowns;
  std::size_t column = 0;
  double step = 0.0;
  ResidualFunction* residuals = nullptr;
  std::size_t count = 0;
  const core::GraphPath* path = nullptr;
};

// The residual at the unknowns with one column moved by sign x step.
core::Expected<std::vector<double>> evaluate_perturbed_residual(
    const PerturbedResidualContext& context, double sign);

// ZT0503 unless m equals n.
core::Expected<void> check_square_residual_system(std::size_t equations, std::size_t unknowns,
                                                  const core::GraphPath& path);
// ZT0505 when an unknown or a residual is NaN or infinite.
core::Expected<void> check_finite_newton_values(std::span<const double> unknowns,
                                                std::span<const double> residuals,
                                                const core::GraphPath& path);

// Gaussian elimination with partial pivoting (the last of equal pivots
// wins); none when a pivot is not finite or within 2^-52 x max(N, 1) x the
// largest entry magnitude, which also refuses an all-zero or non-finite scale,
// and none when a component of the solution is not finite.
std::optional<std::vector<double>> solve_dense_linear_system(std::vector<std::vector<double>> rows,
                                                             std::vector<double> rhs);

}  // namespace zentar::sem
