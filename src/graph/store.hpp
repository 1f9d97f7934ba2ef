#pragma once
// The semantic graph store: immutable, revisioned snapshots of nodes, typed
// edges, Parameter values and ontology views, read through a shared handle.
// A snapshot changes only by becoming the predecessor of a committed one
// (graph/transaction.hpp) or by restoration from one complete transaction.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "graph/operation.hpp"
#include "graph/records.hpp"

namespace zentar::graph {

using NodeTable = std::map<core::RawId, NodeRecord, RawIdOrder>;
using ViewTable = std::map<ModelViewKey, ModelView>;

// Edges ordered by their to-end, then kind, then from-end: the edges ending
// at one node, and those of one kind among them, are one contiguous range.
struct GraphEdgeTargetOrder {
  bool operator()(const GraphEdge& a, const GraphEdge& b) const;
};
using EdgeTargetIndex = std::set<GraphEdge, GraphEdgeTargetOrder>;

// The set of ULIDs in use, for the uniqueness checks: an open-addressing
// table in one flat array, so that copying it with the other tables of a
// commit is one allocation. Membership only: never iterated, so its layout
// cannot leak into results.
class UlidIndex {
 public:
  bool contains(const core::Ulid& ulid) const;
  // No effect when already present.
  void insert(const core::Ulid& ulid);
  // No effect when absent.
  void erase(const core::Ulid& ulid);
  // Room for `count` ULIDs in all without growing.
  void reserve(std::size_t count);
  std::size_t size() const { return size_; }

 private:
  enum class SlotState : std::uint8_t { Empty = 0, Used = 1, Erased = 2 };
  struct Slot {
    core::Ulid ulid;
    SlotState state = SlotState::Empty;
  };
  // The slot holding `ulid`, else the slot where it would go (the first
  // erased one passed, or the empty one that ends the probe).
  std::size_t probe(const core::Ulid& ulid) const;
  void rebuild(std::size_t capacity);

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::size_t size_ = 0;
  std::size_t erased_ = 0;
};

// One table, shared by the snapshots and working copies that hold it until
// one of them changes it: a commit then copies only the tables its
// transaction touches.
template <class T>
class SharedTable {
 public:
  SharedTable() : table_(std::make_shared<T>()) {}
  const T& get() const { return *table_; }
  // Published snapshots are reachable only as const, so a table held by
  // nobody else belongs to a working copy alone and changes in place.
  T& edit() {
    if (table_.use_count() != 1) table_ = std::make_shared<T>(*table_);
    return *table_;
  }

 private:
  std::shared_ptr<T> table_;
};

// The tables of one state of the store. `edges_by_target` holds the same
// edges as `edges`, and the ULID index the ULIDs of exactly the nodes, so
// that the uniqueness of a ULID across kinds and the edges ending at a node
// are found without a pass over a whole table.
class GraphTables {
 public:
  const NodeTable& nodes() const { return nodes_.get(); }
  const EdgeSet& edges() const { return edges_.get(); }
  const ViewTable& views() const { return views_.get(); }

  const NodeRecord* node(const core::RawId& id) const;
  bool has_node(const core::RawId& id) const { return nodes().contains(id); }
  bool has_ulid(const core::Ulid& ulid) const { return ulids_.get().contains(ulid); }
  // Whether some edge of `kind` ends at `to`.
  bool has_edge_to(const core::RawId& to, EdgeKind kind) const;
  const ModelView* view(const ModelViewKey& key) const;

  // The node must not exist and its ULID must be free.
  void insert_node(NodeRecord record);
  // The node must exist.
  NodeRecord& edit_node(const core::RawId& id);
  // Removes the node and every edge at either end. The node must exist.
  void remove_node(const core::RawId& id);
  void insert_edge(const GraphEdge& edge);
  // The key must be free.
  void insert_view(ModelView view);
  // False when no view has the key.
  bool erase_view(const ModelViewKey& key);
  // Room for `count` more nodes without growing the ULID index.
  void reserve_nodes(std::size_t count);

 private:
  SharedTable<NodeTable> nodes_;
  SharedTable<EdgeSet> edges_;
  SharedTable<EdgeTargetIndex> edges_by_target_;
  SharedTable<ViewTable> views_;
  SharedTable<UlidIndex> ulids_;
};

// One record per successful commit.
struct TransactionProvenance {
  core::Ulid ulid;  // minted by the commit; also its Transaction node's ULID
  std::string label;
  // The committed operations in order, without preconditions; shared by
  // every later snapshot, never changed.
  std::shared_ptr<const std::vector<GraphOp>> operations;
  std::uint64_t revision = 0;  // the revision the commit produced
};

// One immutable snapshot.
class GraphFederation {
 public:
  // A new store: revision 0, nothing in it.
  GraphFederation() = default;
  GraphFederation(std::vector<TransactionProvenance> provenance, std::uint64_t revision,
                  GraphTables tables)
      : provenance_(std::move(provenance)), revision_(revision), tables_(std::move(tables)) {}

  std::uint64_t revision() const { return revision_; }
  // None for an absent identity, also when the ULID exists under another kind.
  const NodeRecord* node(const core::RawId& id) const;
  const ModelView* view(std::string_view name, const core::Ulid& ulid) const;
  // In store order of identities.
  const NodeTable& nodes() const { return tables_.nodes(); }
  // In edge order.
  const EdgeSet& edges() const { return tables_.edges(); }
  // In key order.
  const ViewTable& views() const { return tables_.views(); }
  // Oldest first.
  const std::vector<TransactionProvenance>& provenance() const { return provenance_; }
  const GraphTables& tables() const { return tables_; }

 private:
  std::vector<TransactionProvenance> provenance_;
  std::uint64_t revision_ = 0;
  GraphTables tables_;
};

// The handle through which the store is used: a shared reference with an
// atomic count to one snapshot, never empty. Copies share the snapshot; a
// commit repoints only the handle it is given, so holders of other copies
// keep reading their revision.
class GraphStore {
 public:
  // A new, empty store at revision 0.
  GraphStore();
  // Copy-only on purpose: a move would leave an empty handle behind.
  GraphStore(const GraphStore&) = default;
  GraphStore& operator=(const GraphStore&) = default;

  const GraphFederation& snapshot() const { return *snapshot_; }
  const GraphFederation* operator->() const { return snapshot_.get(); }
  // Keeps the current snapshot alive independently of this handle.
  std::shared_ptr<const GraphFederation> share() const { return snapshot_; }

 private:
  friend class GraphStoreAccess;
  explicit GraphStore(std::shared_ptr<const GraphFederation> snapshot)
      : snapshot_(std::move(snapshot)) {}

  std::shared_ptr<const GraphFederation> snapshot_;
};

}  // namespace zentar::graph
