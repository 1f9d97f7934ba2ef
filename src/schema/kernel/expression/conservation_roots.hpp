#pragma once
// The expression roles of one conservation Law and the structural check of
// its root list: d(storage)/dt + div(outward flux) = source. The check reads
// node kinds and ids only, so it needs no typing.

#include <optional>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"

namespace zentar::schema {

struct ConservationStorage {
  ExprId value = 0;         // the stored quantity
  ExprId accumulation = 0;  // the node that stands for d(storage)/dt
  friend bool operator==(const ConservationStorage&, const ConservationStorage&) = default;
};

struct ConservationLawRoots {
  std::optional<ConservationStorage> storage;
  ExprId flux = 0;  // outward
  ExprId source = 0;
  friend bool operator==(const ConservationLawRoots&, const ConservationLawRoots&) = default;
};

// Accepts exactly two root lists, [Add(accumulation, Divergence(flux)), source]
// with a storage and [Divergence(flux), source] without one; nodes are
// compared by id, never by structure. Any deviation, an out-of-range id
// included, is one ZT0302 refusal without details.
core::Expected<void> check_conservation_law_roots(const ConservationLawRoots& roots,
                                                  const ExprDag& dag);

}  // namespace zentar::schema
