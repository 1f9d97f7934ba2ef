#pragma once
// Composition of pure operators: a scalar callee is not referenced but
// inlined into the caller's builder, its formals bound to argument nodes.
// The result is an ordinary builder, so every invariant of the builder holds
// for the composed definition, recorded derivatives included (they are
// proved again where they land). Also the two public entries that append
// the linear actions of a node's derivative (actions.hpp).

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {

// Inlines `callee` with formal i bound to arguments[i] and returns the node
// that computes the callee's result. Only scalar callees (no spatial rank on
// a formal or the result) are inlined; tensor-valued operators stay
// applications. A callee that records derivatives gets one BoundInput over
// each argument, so that its derivative inputs stay independent nodes. The
// builder changes only on success.
PureResult<CalculusNodeId> inline_pure_operator(PureCalculusBuilder& builder,
                                                const PureOperatorDefinition& callee,
                                                std::span<const CalculusNodeId> arguments);

struct TangentDirection {
  std::uint16_t formal = 0;
  CalculusNodeId direction = 0;
};

// sum_k (d node / d formal_k) * direction_k over 1 to 64 pairs (else
// FormalLimit, before anything else).
PureResult<CalculusNodeId> push_tangent_action(PureCalculusBuilder& builder, CalculusNodeId node,
                                               std::span<const TangentDirection> directions);

// weight * d node / d formal for each listed formal, in order.
PureResult<std::vector<CalculusNodeId>> push_cotangent_block(
    PureCalculusBuilder& builder, CalculusNodeId node, CalculusNodeId weight,
    std::span<const std::uint16_t> formals);

}  // namespace zentar::schema
