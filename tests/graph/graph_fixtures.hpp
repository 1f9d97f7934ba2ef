#pragma once
// Small nodes, values and views for the store tests. ULIDs are small
// numbers so that identities and paths read easily.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "graph/kernel_definition.hpp"
#include "graph/operation.hpp"
#include "graph/records.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::graph::testing {

using core::OntologyKind;
using core::RawId;
using core::Ulid;

inline constexpr std::string_view kModelSchema = "zentar.model/v1";

inline Ulid u(std::uint64_t n) {
  return Ulid{0, n};
}
inline RawId id(OntologyKind kind, std::uint64_t n) {
  return RawId{kind, u(n)};
}

inline core::ValueType real_type(const core::DimExponents& dim = {},
                                 std::vector<std::uint32_t> extents = {}) {
  auto type = core::new_value_type(core::ScalarDomain::Real, dim, std::move(extents), false);
  EXPECT_TRUE(type.has_value());
  return *type;
}

inline core::DimExponents length() {
  return *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
}

inline core::ValueLiteral real(double x, const core::DimExponents& dim = {}) {
  auto literal = core::value_literal_from_real(real_type(dim), x);
  EXPECT_TRUE(literal.has_value());
  return *literal;
}

// The zero of a dimensionless real 2-vector.
inline core::ValueLiteral zero_vector() {
  return core::ValueLiteral{real_type({}, {2}), core::payload::Zero{}};
}

inline op::DefineKernelNode parameter(std::uint64_t n, core::ValueLiteral value) {
  return op::DefineKernelNode(ParameterDefinition{ParameterId{u(n)}, std::move(value)});
}
inline op::DefineKernelNode domain(std::uint64_t n) {
  return op::DefineKernelNode(schema::DomainDefinition{u(n), schema::domain_kind::Abstract{}});
}
inline op::DefineKernelNode field(std::uint64_t n) {
  return op::DefineKernelNode(FieldDefinition{FieldId{u(n)}, real_type(), false, std::nullopt});
}
// A Relation with the one equation time = time.
inline op::DefineKernelNode relation(std::uint64_t n) {
  schema::ExprDagBuilder builder;
  const schema::ExprNode time{schema::expr::Symbol{schema::ExprSymbol{schema::symbol::Time{}}}};
  EXPECT_TRUE(schema::push_expr_node(builder, time).has_value());
  auto dag = schema::finish_expr_dag(std::move(builder), 0, 0);
  EXPECT_TRUE(dag.has_value());
  auto definition = schema::new_equation_relation(schema::RelationId{u(n)}, std::move(*dag));
  EXPECT_TRUE(definition.has_value());
  return op::DefineKernelNode(RelationDefinition{std::move(*definition), false});
}

inline op::AddNode add(OntologyKind kind, std::uint64_t n) {
  return op::AddNode{id(kind, n), kind};
}

inline ModelView model_view(std::uint64_t n, std::initializer_list<RawId> members,
                            std::string name = std::string(kModelSchema)) {
  return ModelView{u(n), std::move(name), RawIdSet(members), RawIdSet{}};
}

// The rendered store path of a node: "layer.Kind.Kind:ULID".
inline std::string node_path(OntologyKind kind, std::uint64_t n) {
  return core::display_graph_path(store_node_graph_path(id(kind, n)));
}

inline std::string view_path(std::uint64_t n, std::string_view name = kModelSchema) {
  return core::display_graph_path(core::ontology_view_graph_path(name, u(n)));
}

inline GraphTransaction transaction(std::vector<GraphOp> operations,
                                    std::vector<GraphPrecondition> preconditions = {},
                                    std::string label = "test") {
  GraphTransaction t = new_graph_transaction(std::move(label));
  for (GraphOp& o : operations) push_transaction_op(t, std::move(o));
  for (GraphPrecondition& p : preconditions) push_transaction_precondition(t, std::move(p));
  return t;
}

}  // namespace zentar::graph::testing
