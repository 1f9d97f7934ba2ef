#pragma once
// What a caller requires of the roots of a typed graph, checked after every
// node has been typed. Roots that are untyped are skipped: their failure was
// reported where it arose.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The codes are the callers' one-byte values. The alternates type exactly as
// their partners; any distinction belongs to the callers.
enum class RootContract : std::uint8_t {
  Unchecked = 0,
  Numeric = 1,  // Real or Complex roots
  UncheckedAlternate = 2,
  ScopedEquationPairs = 3,     // root pairs, common support matches the scope
  ScopedNumericResiduals = 4,  // Real or Complex roots, support matches the scope
  EquationPairs = 5,           // root pairs
  NumericAlternate = 6,
  ScopedRealScalarResiduals = 7,  // real invariant scalars, support matches the scope
};

// One (root id, error) per failing root, or per failing pair (on its left
// root), in root order.
template <class D>
using RootErrors = std::vector<std::pair<ExprId, KernelTypingError<D>>>;

template <class D>
RootErrors<D> check_expression_roots(std::span<const ExprId> roots,
                                     std::span<const std::optional<ExpressionType<D>>> types,
                                     const std::optional<ExpressionSupport<D>>& relation_support,
                                     RootContract contract);

// Roots taken as consecutive pairs, each combined by check_boolean_operands;
// with a scope (contract 3) the pair's common support must match it. An odd
// root count is one ScalarDomainMismatch on the first root.
template <class D>
RootErrors<D> type_equation_root_pairs(std::span<const ExprId> roots,
                               std::span<const std::optional<ExpressionType<D>>> types,
                               const std::optional<ExpressionSupport<D>>* scope);

// A root's support against the scope: both absent, or both present and
// anchored on the same Domain (in the unnamed form: both present).
template <class D>
bool root_support_matches(const std::optional<ExpressionSupport<D>>& root,
                          const std::optional<ExpressionSupport<D>>& scope);

}  // namespace zentar::schema
