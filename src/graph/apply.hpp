#pragma once
// The application procedure shared by commit and restoration.

#include <cstdint>

#include "core/expected.hpp"
#include "graph/operation.hpp"
#include "graph/store.hpp"

namespace zentar::graph {

// Applies `transaction` to a copy of `prior` (the state before any
// operation, at `revision`) and returns the changed copy, or the
// diagnostics of the first group that failed: preconditions together with
// the structural pre-checks of value edits, then operations, then the view
// member check. Mints nothing and adds no provenance.
core::ExpectedMany<GraphTables> apply_graph_transaction(const GraphTables& prior,
                                                        std::uint64_t revision,
                                                        const GraphTransaction& transaction);

}  // namespace zentar::graph
