#pragma once
// Committing a transaction to the store and restoring a store from one
// complete transaction. Both succeed whole or report every problem found
// and change nothing.

#include <cstdint>
#include <functional>

#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "graph/operation.hpp"
#include "graph/store.hpp"

namespace zentar::graph {

struct CommitReceipt {
  core::Ulid provenance;  // the minted provenance ULID
  std::uint64_t revision = 0;
};

// Draws candidate provenance ULIDs; the default is core::mint_ulid.
using UlidSource = std::function<core::Expected<core::Ulid>()>;

// A draw that keeps colliding with existing nodes is a broken source, not
// bad luck; the commit stops with ZT0002 instead of looping.
inline constexpr int kMaxProvenanceDraws = 64;

// Applies `transaction` to a copy of the handle's snapshot. On success the
// handle refers to the new snapshot, one revision later, with one more
// provenance record and one more Transaction node carrying the label. On
// failure the handle is untouched and the diagnostics come in groups, never
// mixed: the failed preconditions and the structural pre-checks of value
// edits; else the failed operations in operation order; else the view
// members that do not exist.
core::ExpectedMany<CommitReceipt> commit_graph_transaction(GraphStore& store,
                                                           GraphTransaction transaction);
core::ExpectedMany<CommitReceipt> commit_graph_transaction(GraphStore& store,
                                                           GraphTransaction transaction,
                                                           const UlidSource& draw);

// A new store holding exactly the content of `transaction`, applied to an
// empty state, at `revision`, with no provenance. The revision must be
// nonzero and the transaction free of preconditions.
core::ExpectedMany<GraphStore> restore_graph_snapshot(GraphTransaction transaction,
                                                      std::uint64_t revision);

}  // namespace zentar::graph
