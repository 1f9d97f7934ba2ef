#pragma once
// Typing of operations on finite-space values: coordinate vectors over one
// declared basis (meaning Coordinates) and linear maps between two (meaning
// LinearMap, domain basis then codomain basis). A basis is identified by its
// space, extent, dual flag and optional second factor; operations check
// bases, never shapes alone.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// Map invariants (MatrixTrace, Determinant, Inverse) and basis operations
// (Transpose, Adjoint, PermuteFactors) of a Real or Complex finite value;
// the operand's support is kept.
template <class D>
TypingResult<D> type_finite_unary(ExpressionType<D> operand, FiniteUnaryOp operation);

// Contractions (Apply, Compose, Pair, TensorProduct): dimensions multiply,
// Real with Complex gives Complex, supports combine additively.
template <class D>
TypingResult<D> type_finite_binary(ExpressionType<D> left, FiniteBinaryOp operation,
                                   ExpressionType<D> right);

// A product basis with its factors permuted ([0, 1] keeps, [1, 0] swaps);
// absent (FiniteBasisMismatch) for an atomic basis or another permutation.
std::optional<core::FiniteBasis> permute_basis_factors(std::array<std::uint8_t, 2> permutation,
                                                       const core::FiniteBasis& basis);

// One finite operation by its combined code: byte 0 the unary kind (0 to 5)
// or 6 for a contraction, byte 1 the contraction or the first permutation
// entry, byte 2 the second permutation entry. A Transpose or MatrixTrace of
// one SpatialCartesian [n, n] operand is the spatial tensor operation.
using FiniteOperationCode = std::array<std::uint8_t, 3>;
inline constexpr std::uint8_t kFiniteContractionCode = 6;

template <class D>
TypingResult<D> type_finite_operation(FiniteOperationCode code,
                                      std::span<const ExpressionType<D>> operands);

}  // namespace zentar::schema
