#pragma once
// PureCalculusBuilder: the only way to make a PureOperatorDefinition. Every
// invariant of a definition is established here, when a node is appended or
// the definition is closed. A refused push leaves the builder as it was.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"
#include "schema/kernel/pure_operator/dimensions.hpp"

namespace zentar::schema {

class PureCalculusBuilder {
 public:
  const std::vector<PureValueClass>& formals() const { return formals_; }
  const PureValueClass& result() const { return result_; }
  const std::vector<CalculusNode>& nodes() const { return nodes_; }
  // Depth of every node: 1 without operands, else 1 + the deepest operand.
  const std::vector<std::uint64_t>& depths() const { return depths_; }
  std::size_t node_count() const { return nodes_.size(); }

  // A builder holding only the first `count` nodes (all of them when count
  // is larger); valid because operands always name earlier nodes.
  PureCalculusBuilder prefix(std::size_t count) const;

 private:
  friend PureResult<PureCalculusBuilder> new_pure_operator_builder(
      std::span<const PureValueClass> formals, PureValueClass result);
  friend PureResult<CalculusNodeId> push_calculus_node(PureCalculusBuilder& builder,
                                                       CalculusNode node);
  friend PureResult<PureOperatorDefinition> finish_pure_operator_definition(
      PureCalculusBuilder builder, CalculusNodeId root);

  PureCalculusBuilder() = default;

  std::vector<PureValueClass> formals_;
  std::vector<CalculusNode> nodes_;
  std::vector<std::uint64_t> depths_;
  PureValueClass result_;
};

// 1 to 64 formals, else FormalLimit. A class the canonical encoding cannot
// represent one-to-one (a rank or extent of 0, an extent without a rank, a
// Boolean, Enum or Integer domain, a dimension not in reduced form) is
// InvalidResultRule, formals first, then the result.
PureResult<PureCalculusBuilder> new_pure_operator_builder(std::span<const PureValueClass> formals,
                                                          PureValueClass result);
PureResult<PureCalculusBuilder> new_pure_operator_builder(
    const std::vector<PureValueClass>& formals, PureValueClass result);
PureResult<PureCalculusBuilder> new_pure_operator_builder(const PureValueClass& formal,
                                                          PureValueClass result);

// Validates and appends one node and returns its id. Checks, in order: the
// node limit; the kind's own fields (formal index, axis count and ranges of
// FormalComponent and KroneckerDelta; a Rational in reduced form); operand
// ids and depth; for Differentiated, the proof that `value` is the
// derivative of `source` with respect to `wrt`. On error nothing changes.
PureResult<CalculusNodeId> push_calculus_node(PureCalculusBuilder& builder, CalculusNode node);

// Checks the whole graph (profile, derivation, result dimension and domain)
// and makes the definition, digest included. Consumes the builder.
PureResult<PureOperatorDefinition> finish_pure_operator_definition(PureCalculusBuilder builder,
                                                                   CalculusNodeId root);

// The concrete scalar class of one node: its domain and the dimension it has
// whatever the arguments are. A node whose domain or dimension depends on an
// open formal, or an Enum node, or a Boolean with a dimension, is
// FormalTypeMismatch.
PureResult<std::pair<core::ScalarDomain, core::DimExponents>> calculus_node_value_class(
    const PureCalculusBuilder& builder, CalculusNodeId node);

// The same over classes already derived for the builder's nodes, so that
// callers asking about many nodes of one builder derive it once.
PureResult<std::pair<core::ScalarDomain, core::DimExponents>> calculus_node_value_class(
    std::span<const PureValueClass> formals, std::span<const CalculusNodeClass> classes,
    CalculusNodeId node);

}  // namespace zentar::schema
