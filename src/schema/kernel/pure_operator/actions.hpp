#pragma once
// Linear actions of the derivative of one calculus node with respect to a
// chosen set of real scalar formals (the action's domain): the tangent
// action sum_k (d node / d x_k) * v_k along direction nodes v_k, and the
// cotangent block w * d node / d x_k for a weight node w. Both check every
// dimension exactly and change the builder only when everything succeeded.
// Operand order is part of the result, since node lists are digested.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {

struct ActionFormal {
  std::uint16_t formal = 0;
  PureValueClass cls;  // an invariant Real scalar with a fixed dimension
};

// Lives for one call: it borrows the builder it appends to.
struct PureOperatorAction {
  PureCalculusBuilder& builder;
  CalculusNodeId node = 0;
  // The concrete class of `node`; its domain is always Real.
  std::pair<core::ScalarDomain, core::DimExponents> node_type;
  std::vector<ActionFormal> domain;  // 1 to 64 distinct formals, in the caller's order
};

// Checks, in order: 1 to 64 formal indices (FormalLimit); the node's class
// (its errors), which must be Real (FormalTypeMismatch); then per index a
// repeat (ArityMismatch), an index beyond the formals (InvalidFormal), a
// formal that is not an invariant Real scalar of fixed dimension
// (FormalTypeMismatch). Changes nothing.
PureResult<PureOperatorAction> new_pure_operator_action(PureCalculusBuilder& builder,
                                                        CalculusNodeId node,
                                                        std::span<const std::uint16_t> formals);

// Appends sum_k Mul(d_k, v_k), summed as Add(running sum, product), and
// returns the last node. One direction per domain formal (ArityMismatch),
// each Real with exactly its formal's dimension (FormalTypeMismatch).
PureResult<CalculusNodeId> tangent_action(PureOperatorAction& action,
                                          std::span<const CalculusNodeId> directions);

// Appends Mul(weight, d_k) for every domain formal, in domain order, and
// returns those nodes. The weight must be Real with the reciprocal of the
// node's dimension (FormalTypeMismatch).
PureResult<std::vector<CalculusNodeId>> cotangent_block(PureOperatorAction& action,
                                                        CalculusNodeId weight);

}  // namespace zentar::schema
