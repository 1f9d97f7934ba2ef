#pragma once
// Structural properties of linear operators, and the two checks on the road
// from a linearized residual to a linear solver.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"

namespace zentar::core {

enum class OperatorProperty : std::uint8_t {
  General = 0,
  Symmetric = 1,
  ComplexSymmetric = 2,
  Hermitian = 3,
  HermitianPositiveDefinite = 4,
  SymmetricPositiveDefinite = 5,
  SymmetricIndefinite = 6,
};

std::string_view display_operator_property(OperatorProperty property);

// Whether a property holds for operators over real scalars; the complex and
// Hermitian families do not.
bool admissible_for_real_scalars(OperatorProperty property);

// Succeeds only when the requested property is the source's.
Expected<void> check_state_jacobian_properties(OperatorProperty source, OperatorProperty requested);

// The Euclidean norm, summed in list order; fails at the first value that
// makes the running sum infinite or NaN.
Expected<double> linearization_residual_norm(std::span<const double> values);

}  // namespace zentar::core
