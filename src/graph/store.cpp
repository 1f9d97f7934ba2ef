#include "graph/store.hpp"

#include <utility>

namespace zentar::graph {

bool GraphEdgeTargetOrder::operator()(const GraphEdge& a, const GraphEdge& b) const {
  const RawIdOrder less;
  if (a.to != b.to) return less(a.to, b.to);
  if (a.kind != b.kind) return a.kind < b.kind;
  return less(a.from, b.from);
}

namespace {

// Both words mixed through a 64-bit finalizer: ULIDs chosen by hand (small
// numbers, sequences) must spread as well as minted ones.
std::uint64_t ulid_hash(const core::Ulid& ulid) {
  std::uint64_t h = ulid.low ^ ((ulid.high << 29) | (ulid.high >> 35)) ^ 0x9E3779B97F4A7C15ULL;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Slots in use, erased ones included, stay at most half of the table, so
// every probe ends at an empty slot soon.
constexpr std::size_t kMinimumSlots = 16;

}  // namespace

std::size_t UlidIndex::probe(const core::Ulid& ulid) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t position = static_cast<std::size_t>(ulid_hash(ulid)) & mask;
  std::size_t reuse = slots_.size();
  for (;; position = (position + 1) & mask) {
    const Slot& slot = slots_[position];
    if (slot.state == SlotState::Empty) return reuse != slots_.size() ? reuse : position;
    if (slot.state == SlotState::Used && slot.ulid == ulid) return position;
    if (slot.state == SlotState::Erased && reuse == slots_.size()) reuse = position;
  }
}

bool UlidIndex::contains(const core::Ulid& ulid) const {
  if (slots_.empty()) return false;
  const Slot& slot = slots_[probe(ulid)];
  return slot.state == SlotState::Used && slot.ulid == ulid;
}

void UlidIndex::insert(const core::Ulid& ulid) {
  if ((size_ + erased_ + 1) * 2 > slots_.size()) reserve(size_ + 1);
  Slot& slot = slots_[probe(ulid)];
  if (slot.state == SlotState::Used) return;
  if (slot.state == SlotState::Erased) --erased_;
  slot = Slot{ulid, SlotState::Used};
  ++size_;
}

void UlidIndex::erase(const core::Ulid& ulid) {
  if (slots_.empty()) return;
  Slot& slot = slots_[probe(ulid)];
  if (slot.state != SlotState::Used || slot.ulid != ulid) return;
  slot.state = SlotState::Erased;
  --size_;
  ++erased_;
}

void UlidIndex::reserve(std::size_t count) {
  std::size_t capacity = kMinimumSlots;
  while (capacity < count * 2) capacity *= 2;
  if (capacity < slots_.size()) capacity = slots_.size();
  // Growing, or clearing out erased slots that crowd the table.
  if (capacity > slots_.size() || (size_ + erased_ + 1) * 2 > slots_.size()) {
    if ((size_ + 1) * 2 > capacity) capacity *= 2;
    rebuild(capacity);
  }
}

void UlidIndex::rebuild(std::size_t capacity) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
  size_ = 0;
  erased_ = 0;
  for (const Slot& slot : old) {
    if (slot.state != SlotState::Used) continue;
    slots_[probe(slot.ulid)] = slot;
    ++size_;
  }
}

namespace {

// The smallest identity of the store order, used as a range bound.
constexpr core::RawId kLowestId{core::OntologyKind::Domain, core::Ulid{0, 0}};

}  // namespace

const NodeRecord* GraphTables::node(const core::RawId& id) const {
  const auto it = nodes().find(id);
  return it != nodes().end() ? &it->second : nullptr;
}

bool GraphTables::has_edge_to(const core::RawId& to, EdgeKind kind) const {
  const EdgeTargetIndex& index = edges_by_target_.get();
  const auto it = index.lower_bound(GraphEdge{kLowestId, to, kind});
  return it != index.end() && it->to == to && it->kind == kind;
}

const ModelView* GraphTables::view(const ModelViewKey& key) const {
  const auto it = views().find(key);
  return it != views().end() ? &it->second : nullptr;
}

void GraphTables::insert_node(NodeRecord record) {
  ulids_.edit().insert(record.id.ulid);
  const core::RawId id = record.id;
  nodes_.edit().insert_or_assign(id, std::move(record));
}

NodeRecord& GraphTables::edit_node(const core::RawId& id) {
  return nodes_.edit().at(id);
}

void GraphTables::remove_node(const core::RawId& id) {
  // Edges leaving the node are contiguous in `edges`, edges reaching it in
  // `edges_by_target`; each erased edge leaves both sets. The edge tables
  // are copied only when there is an edge to erase.
  const GraphEdge first_out{id, kLowestId, EdgeKind::DefinedOn};
  const auto out_begin = edges().lower_bound(first_out);
  if (out_begin != edges().end() && out_begin->from == id) {
    EdgeSet& out_edges = edges_.edit();
    EdgeTargetIndex& in_edges = edges_by_target_.edit();
    for (auto out = out_edges.lower_bound(first_out); out != out_edges.end() && out->from == id;) {
      in_edges.erase(*out);
      out = out_edges.erase(out);
    }
  }
  const GraphEdge first_in{kLowestId, id, EdgeKind::DefinedOn};
  const auto in_begin = edges_by_target_.get().lower_bound(first_in);
  if (in_begin != edges_by_target_.get().end() && in_begin->to == id) {
    EdgeSet& out_edges = edges_.edit();
    EdgeTargetIndex& in_edges = edges_by_target_.edit();
    for (auto in = in_edges.lower_bound(first_in); in != in_edges.end() && in->to == id;) {
      out_edges.erase(*in);
      in = in_edges.erase(in);
    }
  }
  nodes_.edit().erase(id);
  ulids_.edit().erase(id.ulid);
}

void GraphTables::insert_edge(const GraphEdge& edge) {
  if (edges().contains(edge)) return;
  edges_.edit().insert(edge);
  edges_by_target_.edit().insert(edge);
}

void GraphTables::insert_view(ModelView view) {
  ModelViewKey key{view.name, view.ulid};
  views_.edit().emplace(std::move(key), std::move(view));
}

bool GraphTables::erase_view(const ModelViewKey& key) {
  if (!views().contains(key)) return false;
  views_.edit().erase(key);
  return true;
}

void GraphTables::reserve_nodes(std::size_t count) {
  UlidIndex& ulids = ulids_.edit();
  ulids.reserve(ulids.size() + count);
}

const NodeRecord* GraphFederation::node(const core::RawId& id) const {
  return tables_.node(id);
}

const ModelView* GraphFederation::view(std::string_view name, const core::Ulid& ulid) const {
  return tables_.view(ModelViewKey{std::string(name), ulid});
}

GraphStore::GraphStore() : snapshot_(std::make_shared<const GraphFederation>()) {}

}  // namespace zentar::graph
