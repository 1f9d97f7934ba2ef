#pragma once
// Dimension derivation of the pure calculus. Every node gets a dimension
// written as a monomial over the formals (a fixed SI dimension times each
// formal's dimension raised to an exact rational exponent) and a scalar
// domain; the pass checks on the way that the calculus is dimensionally and
// type-consistent.

#include <optional>
#include <span>
#include <vector>

#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// A formal exponent n/d must keep |n| <= 255 d after every step.
inline constexpr std::int64_t kMaxFormalExponentMagnitude = 255;

struct CalculusNodeClass {
  // One exponent per formal; unresolved (exponents on formals with a fixed
  // dimension stay as they are).
  FormalDimensionMonomial dimension;
  // Absent: unconstrained, whatever the argument brings.
  std::optional<core::ScalarDomain> scalar_domain;
  friend bool operator==(const CalculusNodeClass&, const CalculusNodeClass&) = default;
};

// One class per node, in node order; the first failing node ends the pass.
PureResult<std::vector<CalculusNodeClass>> derive_pure_operator_dimensions(
    std::span<const PureValueClass> formals, std::span<const CalculusNode> nodes);

// The root's class; InvalidNode for a root beyond the nodes, and
// FormalTypeMismatch for a Boolean root.
PureResult<CalculusNodeClass> derive_root_class(std::span<const PureValueClass> formals,
                                                std::span<const CalculusNode> nodes,
                                                CalculusNodeId root);

// The root's domain (a Boolean root passes here).
PureResult<std::optional<core::ScalarDomain>> derive_root_scalar_domain(
    std::span<const PureValueClass> formals, std::span<const CalculusNode> nodes,
    CalculusNodeId root);

// Folds the dimensions of formals with a fixed dimension into the fixed part,
// leaving exponent 0 on them. Failure: ResultDimensionOverflow.
PureResult<FormalDimensionMonomial> resolve_dimension_monomial(
    std::span<const PureValueClass> formals, const FormalDimensionMonomial& monomial);

// Equal after resolution, else AdditiveDimensionMismatch.
PureResult<void> dimension_monomials_equal(std::span<const PureValueClass> formals,
                                           const FormalDimensionMonomial& first,
                                           const FormalDimensionMonomial& second);

// A result class with a fixed dimension needs the resolved root monomial to
// be exactly that dimension with no exponent left on a formal; else
// AdditiveDimensionMismatch. An open result dimension passes.
PureResult<void> check_result_dimension(std::span<const PureValueClass> formals,
                                        const PureValueClass& result,
                                        const FormalDimensionMonomial& root);

// Logical, comparison, selection, requirement, unary-mathematics and
// derivative nodes are admitted only when every formal and the result are
// invariant Real scalars with a fixed dimension; else FormalTypeMismatch.
PureResult<void> check_scalar_calculus_profile(std::span<const PureValueClass> formals,
                                               const PureValueClass& result,
                                               std::span<const CalculusNode> nodes);

}  // namespace zentar::schema
