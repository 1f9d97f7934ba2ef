#pragma once
// Scalar projection of pure-operator applications. An application names its
// definition by digest and has no meaning component by component; the
// evaluation and the operator IR need it as ordinary scalar nodes. Given an
// application whose arguments are all scalars and one component of its
// result, the definition's calculus is inlined into an ExprDagBuilder as the
// kernel nodes that compute that component.

#include <cstdint>
#include <span>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/instantiation.hpp"

namespace zentar::schema {

// The row-major flat offset of `coordinates` in a shape of `extents`, the
// first coordinate most significant; 0 for a scalar. Refuses a rank
// mismatch, a coordinate at or beyond its extent, and an offset beyond 64
// bits.
core::Expected<std::uint64_t> component_projection_offset(
    std::span<const std::uint32_t> extents, std::span<const std::uint32_t> coordinates);

// Appends a Constant holding a real invariant scalar of `dimension`. A value
// that cannot be a literal is ZT0302 with the literal's own error text.
core::Expected<ExprId> push_real_constant(ExprDagBuilder& builder,
                                          const core::DimExponents& dimension, double value);

// What projection reads of an instantiated application.
struct ScalarProjectionSource {
  std::span<const std::uint32_t> result_extents;
  std::vector<std::span<const std::uint32_t>> argument_extents;  // one per argument type
  const PureOperatorDefinition* definition = nullptr;
};

// Appends the nodes of the result component at `coordinates` and returns
// its id. `arguments` are the argument nodes, already in the builder, in
// formal order; the builder may grow to at most `node_budget` nodes. Nodes
// appended before a refusal stay: a caller that fails discards the builder.
core::Expected<ExprId> project_scalar_pure_application(ExprDagBuilder& builder,
                                                       const ScalarProjectionSource& application,
                                                       std::span<const ExprId> arguments,
                                                       std::span<const std::uint32_t> coordinates,
                                                       std::uint64_t node_budget);

template <class Type, class Access = ExpressionTypeAccess<Type>>
core::Expected<ExprId> project_scalar_pure_application(
    ExprDagBuilder& builder, const PureOperatorInstance<Type>& application,
    std::span<const ExprId> arguments, std::span<const std::uint32_t> coordinates,
    std::uint64_t node_budget) {
  ScalarProjectionSource source{
      Access::value_type(application.result_type).extents(), {}, application.definition};
  source.argument_extents.reserve(application.argument_types.size());
  for (const Type& argument : application.argument_types) {
    source.argument_extents.emplace_back(Access::value_type(argument).extents());
  }
  return project_scalar_pure_application(builder, source, arguments, coordinates, node_budget);
}

}  // namespace zentar::schema
