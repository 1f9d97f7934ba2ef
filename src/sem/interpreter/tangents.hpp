#pragma once
// The initial tangent of first-order systems: algebraic constraints among
// the continuous equations must also hold along the trajectory, so their
// time derivative constrains the initial rates. For continuous Relations
// affine in the states, their first derivatives and time, each residual is
// differentiated once, the rate columns are eliminated, and the rows left
// without a pivot become descriptor tangents, each one more scalar residual
// of the initialization solve.

#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

struct ScalarDescriptorTangent {
  std::vector<std::pair<core::RawId, double>> coefficients;  // one per state, in key order
  double time_coefficient = 0.0;
  friend bool operator==(const ScalarDescriptorTangent&, const ScalarDescriptorTangent&) = default;
};

// Empty whenever the system is not of the required form; never fails.
std::vector<ScalarDescriptorTangent> initial_tangent(const SemanticProgram& program,
                                                     const ReferenceExecutionPlan& plan);

// The row applied to the first derivatives of the point, plus its time
// coefficient.
core::Expected<double> compatibility_residual(const ScalarDescriptorTangent& tangent,
                                              const DerivativeMap& derivatives);

}  // namespace zentar::sem
