#pragma once
// Small builders shared by the pure-operator tests: results unwrapped under a
// test expectation, value classes, builders and finished definitions.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema::pure_test {

template <class T, class E>
T unwrap(std::expected<T, E> result) {
  EXPECT_TRUE(result.has_value());
  return std::move(result).value();
}

// Length raised to `power`.
inline core::DimExponents length(std::int32_t power = 1) {
  core::DimExponents d;
  d.values[1] = {power, 1};
  return d;
}

inline PureValueClass real(std::optional<core::DimExponents> d = core::DimExponents{},
                           core::ScalarDomain domain = core::ScalarDomain::Real) {
  return PureValueClass{std::nullopt, std::nullopt, d, domain};
}

// The class with every property open.
inline PureValueClass open() {
  return {};
}

// A spatial tensor class of any dimension and domain.
inline PureValueClass tensor(std::uint16_t rank,
                             std::optional<std::uint32_t> extent = std::nullopt) {
  return PureValueClass{rank, extent, std::nullopt, std::nullopt};
}

// A builder over `formals` with every node of `nodes` pushed.
inline PureCalculusBuilder make(std::vector<PureValueClass> formals,
                                std::vector<CalculusNode> nodes, PureValueClass result = {}) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  for (auto& node : nodes) EXPECT_TRUE(push_calculus_node(*builder, std::move(node)));
  return std::move(*builder);
}

// The nodes appended after the first `from`.
inline std::vector<CalculusNode> appended(const PureCalculusBuilder& builder, std::size_t from) {
  return {builder.nodes().begin() + static_cast<std::ptrdiff_t>(from), builder.nodes().end()};
}

// The identity on one real scalar of the given dimension, or its negation.
inline PureOperatorDefinition scalar_definition(const core::DimExponents& dim, bool negate) {
  PureCalculusBuilder builder = unwrap(new_pure_operator_builder(real(dim), real(dim)));
  CalculusNodeId root = unwrap(push_calculus_node(builder, calculus::FormalComponent{0, {}}));
  if (negate) root = unwrap(push_calculus_node(builder, calculus::Neg{root}));
  return unwrap(finish_pure_operator_definition(std::move(builder), root));
}

// The sum of two dimensionless real scalars.
inline PureOperatorDefinition real_sum_definition() {
  PureCalculusBuilder calculus = new_pure_operator_builder({real(), real()}, real()).value();
  push_calculus_node(calculus, calculus::FormalComponent{0, {}}).value();
  push_calculus_node(calculus, calculus::FormalComponent{1, {}}).value();
  const CalculusNodeId root = push_calculus_node(calculus, calculus::Add{0, 1}).value();
  return finish_pure_operator_definition(std::move(calculus), root).value();
}

}  // namespace zentar::schema::pure_test
