#pragma once
// The reference semantics of a lumped physical network: the residual of
// every Relation equation and every Kirchhoff law at given unknown and
// Parameter values, evaluated on the network's own expression graphs. A
// linear solution of a realized network is accepted only when this witness
// agrees with the linear solver's acceptance.

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "solver/csr.hpp"
#include "solver/provider.hpp"
#include "solver/report.hpp"

namespace zentar::sem {

// ZT0502 with the path "semantic", "scalar-physical", "inputs".
core::Diagnostic physical_input_error(std::string_view message);
// ZT0505 with the same path.
core::Diagnostic physical_input_value_error(std::string_view message);
// ZT0802 with the path "evidence", "scalar-physical", "reference-residual".
core::Diagnostic reference_residual_error(std::string_view message);

// The values bound for one evaluation: Across and Through of every unknown,
// every Parameter, and Time for a time-dependent network.
using PhysicalInputs = std::unordered_map<schema::ExprSymbol, core::ValueLiteral>;

// A copy of the bound literal, or nothing for a symbol that is not bound.
std::optional<core::ValueLiteral> lookup_physical_input(const PhysicalInputs& inputs,
                                                        const schema::ExprSymbol& symbol);

// One value per entry of `unknowns` and of `parameters`, in their order; a
// model time exactly when the network is time-dependent. Returns the
// Relation residuals (Relations and roots in order), then the junction
// residuals, or the first failure.
core::Expected<std::vector<double>> evaluate_scalar_physical_residuals(
    const PhysicalSubsystem& subsystem, std::span<const double> unknowns,
    std::span<const double> parameters, double model_time, bool has_time);

// An affine network made ready for a linear solve.
struct RealizedScalarPhysicalNetwork {
  PhysicalSubsystem subsystem;
  std::vector<double> parameter_values;  // parallel to `subsystem.parameters`
  bool has_time = false;
  double model_time = 0.0;            // seconds
  solver::CanonicalCsrSystem system;  // one row and column per unknown
};

struct VerifiedPhysicalSolution {
  std::vector<PhysicalUnknown> unknowns;
  std::vector<double> values;  // parallel to `unknowns`
  solver::LinearSolveReport report;
  double target = 0.0;
  double semantic_residual_norm = 0.0;
};

// Solves the network's linear system, then evaluates the semantic residuals
// at the solution: a solution whose residual norm is not finite or exceeds
// the solver's acceptance target is refused with ZT0802.
core::Expected<VerifiedPhysicalSolution> solve_physical_network(
    const RealizedScalarPhysicalNetwork& network, std::span<const double> initial_guess,
    const solver::LinearSolverProvider& provider, const solver::ExecutionContext& context);

}  // namespace zentar::sem
