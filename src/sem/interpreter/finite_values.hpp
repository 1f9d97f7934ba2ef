#pragma once
// Finite-space operations and pure-operator applications on concrete values:
// contractions and tensor products of coordinate vectors and linear maps,
// the reindexing and invariant unary operations, and the application of a
// pure-operator definition to argument values. Work is charged against the
// caller's running component count before any component is computed.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::sem {

// ZT0401 with the value-literal error's text.
core::Diagnostic finite_value_diagnostic(core::ValueLiteralError error);
// ZT0301 "pure application result is invalid: " and the error's text.
core::Diagnostic pure_result_diagnostic(core::ValueLiteralError error);
// ZT0001 with the calculus error's text.
core::Diagnostic pure_typing_diagnostic(const schema::PureCalculusError& error);

// The index of a product-basis element after permuting its factors; the
// identity permutation keeps every index.
std::uint64_t permute_product_index(const core::FiniteBasis& basis, std::uint64_t index,
                                    std::array<std::uint8_t, 2> permutation);

// Component `n` (storage order) of a contraction (apply, compose, pair) of
// `left` and `right` whose result has type `result`.
core::ComponentPair contraction_component(schema::FiniteBinaryOp operation,
                                          const core::ValueLiteral& left,
                                          const core::ValueLiteral& right,
                                          const core::ValueType& result, std::uint64_t n);
core::ComponentPair tensor_product_component(const core::ValueLiteral& left,
                                             const core::ValueLiteral& right, std::uint64_t n);
// Component `n` of transpose, adjoint or permute_factors of `source`.
core::ComponentPair reindexed_component(const schema::FiniteUnaryOp& operation,
                                        const core::ValueLiteral& source,
                                        const core::ValueType& result, std::uint64_t n);

// A FiniteBinary node on values; `component_work` is the running count.
core::Expected<core::ValueLiteral> evaluate_finite_binary(schema::FiniteBinaryOp operation,
                                                          const core::ValueLiteral& left,
                                                          const core::ValueLiteral& right,
                                                          std::uint64_t& component_work);

// A FiniteUnary node on a value. Counts nothing: the demand evaluator counts
// the stored result; the reindexing operations refuse operands above the
// one-million component budget.
core::Expected<core::ValueLiteral> evaluate_finite_unary(const schema::FiniteUnaryOp& operation,
                                                         const core::ValueLiteral& operand);

// A pure-operator definition applied to argument values in formal order.
core::Expected<core::ValueLiteral> evaluate_pure_application(
    const core::RawId& owner, const schema::PureOperatorDefinition& definition,
    std::span<const core::ValueLiteral> arguments, std::uint64_t& component_work);

}  // namespace zentar::sem
