#pragma once
// Exact first derivatives of pure-operator calculus, and the structural
// comparison by which the builder re-proves every recorded derivative.

#include <cstdint>
#include <span>
#include <variant>

#include "core/dimension.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {

// The comparison gives up (answers "not equal") after this many distinct
// node pairs, which bounds the work of a Differentiated push.
inline constexpr std::size_t kMaxDerivativeComparisonPairs = 16384;

// The input a derivative is taken with respect to: a formal (every
// FormalComponent of it without axes) or one BoundInput node.
struct FormalSelection {
  std::uint16_t formal = 0;
  friend bool operator==(const FormalSelection&, const FormalSelection&) = default;
};
struct BoundInputSelection {
  CalculusNodeId node = 0;
  friend bool operator==(const BoundInputSelection&, const BoundInputSelection&) = default;
};
using DerivativeInput = std::variant<FormalSelection, BoundInputSelection>;

// Appends d(source)/d(formal) and a Differentiated node recording it, and
// returns the Differentiated node's id. Every formal must be an invariant
// Real scalar with a fixed dimension. On error the builder is unchanged.
PureResult<CalculusNodeId> differentiate_pure_operator(PureCalculusBuilder& builder,
                                                       CalculusNodeId source, std::uint16_t formal);

struct PureDerivative {
  PureCalculusBuilder builder;  // the given builder with the derivative appended
  CalculusNodeId root = 0;
};

// Builds the derivative of `source` on a copy of the builder. Only nodes the
// source depends on are differentiated, terms with a zero derivative create
// no nodes, and nothing is simplified. Select, UnaryMath and KroneckerDelta
// on the way are FormalTypeMismatch.
PureResult<PureDerivative> pure_operator_derivative(const PureCalculusBuilder& builder,
                                                    CalculusNodeId source, DerivativeInput input,
                                                    const core::DimExponents& input_dimension,
                                                    const core::DimExponents& derivative_dimension);

// Whether the graph of `first` at x equals the graph of `second` at y, node
// by node, without reordering operands. Nodes below `shared_bound` are the
// same in both lists, so a pair of equal ids below it is equal at once.
bool derivative_graphs_equal(std::span<const CalculusNode> first, CalculusNodeId x,
                             std::span<const CalculusNode> second, CalculusNodeId y,
                             CalculusNodeId shared_bound);

}  // namespace zentar::schema
