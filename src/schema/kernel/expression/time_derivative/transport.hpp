#pragma once
// The moving-transport proof. A conservation law on a moving two-dimensional
// domain, written in reference coordinates, reads
//   d/dt (J · K · u) + div(F),
// where J is the volume scale of the map, K a capacity made of Parameters,
// u the conserved Field, and the advective part of F along axis k is
// K · u · c · (v_k - w_k): c the map's cofactor (one isotropic scaling), v_k
// the material velocity and w_k the velocity of the map's points. The proof
// checks this form exactly, term by term, and returns the nodes that carry
// the material velocity components.

#include <cstdint>
#include <span>
#include <vector>

#include "schema/kernel/expression/time_derivative/projection.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

// Both walks of the flux refuse expressions nested deeper than this.
inline constexpr std::uint32_t kMaxTransportWalkDepth = 128;

struct MovingTransportInputs {
  ExprId map = 0;        // the CoordinateMapFactor giving the volume scale
  ExprId storage = 0;    // the quantity under the time derivative
  ExprId flux = 0;       // the flux expression
  SemanticNodeId field;  // the conserved Field
};

struct MovingTransportVelocities {
  ExprId axis0 = 0;
  ExprId axis1 = 0;
  friend bool operator==(const MovingTransportVelocities&,
                         const MovingTransportVelocities&) = default;
};

// A Real invariant scalar of ordinary meaning with dimension L·T⁻¹.
bool is_velocity_value_type(const core::ValueType& type);

// The proof over the graph and, per node, whether its type is a velocity.
// A flag list that does not cover every node is kind 18.
TimeDerivativeResult<MovingTransportVelocities> prove_moving_transport(
    const ExprDag& dag, const std::vector<bool>& velocity_candidates,
    const MovingTransportInputs& inputs);

// The proof over a typed graph, node i typed by types[i].
template <class D>
TimeDerivativeResult<MovingTransportVelocities> prove_moving_transport(
    const ExprDag& dag, std::span<const ExpressionType<D>> types,
    const MovingTransportInputs& inputs) {
  if (dag.nodes().size() > kMaxTimeDerivativeProofNodes) {
    return std::unexpected(TimeDerivativeProofError{TimeDerivativeProofError::kWorkBoundExceeded});
  }
  std::vector<bool> candidates(types.size(), false);
  for (std::size_t i = 0; i < types.size(); ++i) {
    candidates[i] = is_velocity_value_type(types[i].value_type);
  }
  return prove_moving_transport(dag, candidates, inputs);
}

// The coefficient of the coordinate atom x in a point polynomial that is
// linear in x: the terms holding x, without it. Any atom other than x, a
// Parameter or time, or x twice in one term, is kind 19.
TimeDerivativeResult<TimeDerivativePolynomial> linear_coordinate_coefficient(
    const TimeDerivativePolynomial& polynomial, const TimeDerivativeAtom& coordinate);

// Whether some atom is not a Parameter, time or a coordinate.
bool has_non_explicit_atom(const TimeDerivativePolynomial& polynomial);

}  // namespace zentar::schema
