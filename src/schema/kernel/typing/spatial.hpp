#pragma once
// Typing of the spatial calculus nodes (Gradient, Divergence, SymmetricPart,
// IsotropicLift), the boundary operators (Trace, NormalComponent) and the
// time derivative of a Field. Spatial derivatives divide the dimension by a
// length; d below is the `dimensions` of the operand's Volume, or of the
// boundary support a boundary operator applies on.

#include <cstdint>
#include <optional>

#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// A Real or Complex scalar or SpatialCartesian tensor on a Volume; one more
// spatial axis of extent d.
template <class D>
TypingResult<D> type_gradient(ExpressionType<D> operand);

// A Real or Complex SpatialCartesian tensor on a Volume whose last extent is
// d; that axis contracted.
template <class D>
TypingResult<D> type_divergence(ExpressionType<D> operand);

// An exact [d, d] SpatialCartesian tensor on a Volume, unchanged.
template <class D>
TypingResult<D> type_symmetric_part(ExpressionType<D> operand);

// An invariant scalar on a Volume lifted to a [d, d] SpatialCartesian tensor.
template <class D>
TypingResult<D> type_isotropic_lift(ExpressionType<D> operand);

// Trace (normal = false) or NormalComponent (normal = true) onto `applies_on`,
// the Boundary or PhysicalInterface support of the Domain the node names
// (absent when the context knows none).
template <class D>
TypingResult<D> type_boundary_operator(ExpressionType<D> operand,
                                       std::optional<ExpressionSupport<D>> applies_on, bool normal);

// The order-th time derivative of a Field of type `field`: the time exponent
// lowered by `order`.
template <class D>
TypingResult<D> type_field_derivative(ExpressionType<D> field, std::uint32_t order);

}  // namespace zentar::schema
