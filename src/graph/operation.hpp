#pragma once
// Graph transactions: a label, the operations applied in order, and the
// optimistic preconditions checked before any of them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "graph/edge_kind.hpp"
#include "graph/kernel_definition.hpp"
#include "graph/records.hpp"

namespace zentar::graph {

namespace op {
// Adds a node without definition, value or label. `kind` is the declared
// kind, checked against the identity's.
struct AddNode {
  core::RawId id;
  core::OntologyKind kind = core::OntologyKind::Domain;
};
// Adds a Semantic Kernel node with its definition. The definition is
// immutable from here on and shared with the node it makes and with the
// provenance record, so a large model is not copied twice per commit.
class DefineKernelNode {
 public:
  explicit DefineKernelNode(KernelDefinition definition)
      : definition_(std::make_shared<const KernelDefinition>(std::move(definition))) {}
  const KernelDefinition& definition() const { return *definition_; }
  const std::shared_ptr<const KernelDefinition>& shared_definition() const { return definition_; }

 private:
  std::shared_ptr<const KernelDefinition> definition_;
};
// Replaces the current value of a Parameter.
struct SetValue {
  core::ValueLiteral value;
  core::RawId target;
};
struct Connect {
  core::RawId from;
  core::RawId to;
  EdgeKind kind = EdgeKind::DefinedOn;
};
// Removes a node and every edge at either of its ends.
struct RemoveNode {
  core::RawId id;
};
struct DefineModelView {
  ModelView view;
};
struct RemoveModelView {
  core::Ulid ulid;
  std::string name;
};
}  // namespace op

using GraphOp = std::variant<op::AddNode, op::DefineKernelNode, op::SetValue, op::Connect,
                             op::RemoveNode, op::DefineModelView, op::RemoveModelView>;

namespace precondition {
// The target exists and its current value is completely equal to `value`.
struct ValueEquals {
  core::ValueLiteral value;
  core::RawId target;
};
// The snapshot's revision is `revision`.
struct RevisionIs {
  std::uint64_t revision = 0;
};
}  // namespace precondition

using GraphPrecondition = std::variant<precondition::ValueEquals, precondition::RevisionIs>;

struct GraphTransaction {
  std::string label;  // kept on the provenance node and record only
  std::vector<GraphOp> operations;
  std::vector<GraphPrecondition> preconditions;
};

// A transaction with no operations and no preconditions.
GraphTransaction new_graph_transaction(std::string label);
GraphTransaction& push_transaction_op(GraphTransaction& transaction, GraphOp operation);
GraphTransaction& push_transaction_precondition(GraphTransaction& transaction,
                                                GraphPrecondition precondition);

}  // namespace zentar::graph
