#include "graph/transaction.hpp"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "graph/apply.hpp"

namespace zentar::graph {

// The store's own way to make and repoint handles.
class GraphStoreAccess {
 public:
  static GraphStore make(std::shared_ptr<const GraphFederation> snapshot) {
    return GraphStore(std::move(snapshot));
  }
  static void repoint(GraphStore& store, std::shared_ptr<const GraphFederation> snapshot) {
    store.snapshot_ = std::move(snapshot);
  }
};

namespace {

std::vector<core::Diagnostic> single(core::Diagnostic diagnostic) {
  std::vector<core::Diagnostic> list;
  list.push_back(std::move(diagnostic));
  return list;
}

// A ULID that no node of `state`, of any kind, carries.
core::ExpectedMany<core::Ulid> mint_provenance_ulid(const GraphTables& state,
                                                    const UlidSource& draw) {
  for (int attempt = 0; attempt < kMaxProvenanceDraws; ++attempt) {
    auto candidate = draw();
    if (!candidate) return std::unexpected(single(std::move(candidate).error()));
    if (!state.has_ulid(*candidate)) return *candidate;
  }
  return std::unexpected(single(
      core::new_error_diagnostic("ZT0002", "provenance ULID draws keep colliding with nodes")));
}

}  // namespace

GraphTransaction new_graph_transaction(std::string label) {
  GraphTransaction transaction;
  transaction.label = std::move(label);
  return transaction;
}

GraphTransaction& push_transaction_op(GraphTransaction& transaction, GraphOp operation) {
  transaction.operations.push_back(std::move(operation));
  return transaction;
}

GraphTransaction& push_transaction_precondition(GraphTransaction& transaction,
                                                GraphPrecondition precondition) {
  transaction.preconditions.push_back(std::move(precondition));
  return transaction;
}

core::ExpectedMany<CommitReceipt> commit_graph_transaction(GraphStore& store,
                                                           GraphTransaction transaction) {
  return commit_graph_transaction(store, std::move(transaction), [] { return core::mint_ulid(); });
}

core::ExpectedMany<CommitReceipt> commit_graph_transaction(GraphStore& store,
                                                           GraphTransaction transaction,
                                                           const UlidSource& draw) {
  const GraphFederation& before = store.snapshot();
  GraphTables state =
      ZT_TRY(apply_graph_transaction(before.tables(), before.revision(), transaction));
  if (before.revision() == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(
        single(core::new_error_diagnostic("ZT0105", "federation revision counter exhausted")));
  }
  const std::uint64_t revision = before.revision() + 1;
  const core::Ulid ulid = ZT_TRY(mint_provenance_ulid(state, draw));

  state.insert_node(NodeRecord{core::RawId{core::OntologyKind::Transaction, ulid}, nullptr,
                               std::nullopt, transaction.label});
  std::vector<TransactionProvenance> provenance = before.provenance();
  provenance.push_back(TransactionProvenance{
      ulid, std::move(transaction.label),
      std::make_shared<const std::vector<GraphOp>>(std::move(transaction.operations)), revision});
  GraphStoreAccess::repoint(store, std::make_shared<const GraphFederation>(
                                       std::move(provenance), revision, std::move(state)));
  return CommitReceipt{ulid, revision};
}

core::ExpectedMany<GraphStore> restore_graph_snapshot(GraphTransaction transaction,
                                                      std::uint64_t revision) {
  if (revision == 0) {
    return std::unexpected(single(core::new_error_diagnostic(
        "ZT0105", "a restored graph snapshot requires a nonzero revision")));
  }
  if (!transaction.preconditions.empty()) {
    return std::unexpected(single(core::new_error_diagnostic(
        "ZT0105",
        "a complete snapshot restoration transaction cannot carry optimistic "
        "preconditions")));
  }
  // Nothing exists before the transaction: every view member must be one
  // of its own nodes.
  const GraphTables empty;
  GraphTables state = ZT_TRY(apply_graph_transaction(empty, 0, transaction));
  return GraphStoreAccess::make(std::make_shared<const GraphFederation>(
      std::vector<TransactionProvenance>{}, revision, std::move(state)));
}

}  // namespace zentar::graph
