#pragma once
// The built-in tensor operators (cross product, curl, trace, permutations,
// components, componentwise and contracted products, symmetric part) as
// pure-operator definitions. Definitions are identified by digest, so each
// constructor pushes one fixed node list in one fixed order: changing the
// order of a single push changes the identity of every graph applying it.
//
// Unless a constructor says otherwise, formals and results are generic: no
// fixed dimension and an open scalar domain; the result dimension is the one
// the builder derives for the root.

#include <cstdint>
#include <span>

#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// At most this many spatial axes on any formal or result.
inline constexpr std::uint32_t kMaxTensorRank = 4;
// Terms of a contraction (extent raised to the number of pairs). Each term
// costs up to four nodes, which keeps the largest contraction below the
// node limit.
inline constexpr std::uint64_t kMaxContractionTerms = 1024;
// Size of a matrix whose trace fits the node limit (2n - 1 nodes).
inline constexpr std::uint32_t kMaxTraceExtent = 2048;
// Entries of a component index list (a 16-bit count); a longer list is
// refused before its entries are looked at.
inline constexpr std::size_t kMaxTensorAxisList = 65535;

// A x B for two vectors of extent 3 (32 nodes).
PureResult<PureOperatorDefinition> cross_product_operator();

// Curl-like operators on the gradient A of a field (A[i, j]: derivative of
// component i along axis j): (2, 0) the rotated gradient of a scalar field,
// (2, 1) the scalar curl, (3, 1) the vector curl. Other pairs:
// FormalTypeMismatch.
PureResult<PureOperatorDefinition> gradient_curl_operator(std::uint32_t spatial_dimension,
                                                          std::uint32_t form_degree);

// d = 2: the vector A rotated by a quarter turn; d = 3: the skew matrix of
// the vector A. Other d: FormalTypeMismatch.
PureResult<PureOperatorDefinition> levi_civita_operator(std::uint32_t spatial_dimension);

// The trace of an n x n matrix. n = 0: InvalidResultRule; n above 2048:
// NodeLimit. The sum is a chain, so the builder's depth limit bounds n first.
PureResult<PureOperatorDefinition> matrix_trace_operator(std::uint32_t n);

// A[i...] * B[i...] over rank r tensors of extent e (scalars for r = 0).
PureResult<PureOperatorDefinition> componentwise_product_operator(std::uint32_t extent,
                                                                  std::uint16_t rank);

// The scalar A[i0, ..., ik] of a tensor of extent e and rank k + 1.
PureResult<PureOperatorDefinition> component_operator(std::uint32_t extent,
                                                      std::span<const std::uint32_t> indices);

// Result axis i is the formal's axis permutation[i]; [1, 0] is the transpose.
PureResult<PureOperatorDefinition> permutation_operator(std::uint32_t extent,
                                                        std::span<const std::uint16_t> permutation);

struct ContractedAxes {
  std::uint16_t left = 0;   // an axis of A
  std::uint16_t right = 0;  // an axis of B
  friend constexpr bool operator==(const ContractedAxes&, const ContractedAxes&) = default;
};

// The sum over the paired axes of A * B; without pairs the outer product.
// The free axes of A come first in the result, then those of B.
PureResult<PureOperatorDefinition> contraction_operator(std::uint32_t extent,
                                                        std::uint16_t left_rank,
                                                        std::uint16_t right_rank,
                                                        std::span<const ContractedAxes> pairs);

// (A + A^T) / 2 for a rank-2 tensor of any extent.
PureResult<PureOperatorDefinition> symmetric_part_operator();

}  // namespace zentar::schema
