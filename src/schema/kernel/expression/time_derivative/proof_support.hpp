#pragma once
// Small helpers shared by the time-derivative proofs' sources; not part of
// their interface.

#include <utility>
#include <variant>

#include "schema/kernel/expression/time_derivative/projection.hpp"

namespace zentar::schema::time_derivative_detail {

inline std::unexpected<TimeDerivativeProofError> fail(std::uint16_t kind) {
  return std::unexpected(TimeDerivativeProofError{kind, 0});
}

// A polynomial operation's result with its error carried through as a kind.
inline TimeDerivativeResult<TimeDerivativePolynomial> lift(
    PolynomialResult<TimeDerivativePolynomial> result) {
  if (!result) return std::unexpected(TimeDerivativeProofError::from(result.error()));
  return std::move(*result);
}

// The atom of a polynomial that is exactly one atom with coefficient 1.
inline const TimeDerivativeAtom* single_atom(const TimeDerivativePolynomial& polynomial) {
  if (polynomial.term_count() != 1) return nullptr;
  const auto& [monomial, coefficient] = *polynomial.terms().begin();
  if (monomial.size() != 1 || coefficient != ExactRational{1, 1}) return nullptr;
  return &monomial.front();
}

// The symbol of kind S that node `id` holds, if it is such a Symbol node.
template <class S>
const S* symbol_of(const ExprDag& dag, ExprId id) {
  if (id >= dag.nodes().size()) return nullptr;
  const auto* node = std::get_if<expr::Symbol>(&dag.nodes()[id].kind);
  return node == nullptr ? nullptr : std::get_if<S>(&node->symbol.value);
}

}  // namespace zentar::schema::time_derivative_detail
