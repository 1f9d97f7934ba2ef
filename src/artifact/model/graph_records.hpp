#pragma once
// The graph records that the model and transaction envelopes share: wire
// identities of kernel nodes, typed edges, ontology views, their canonical
// order, and the construction of the "zentar.model/v1" ontology view.
//
// WireNode and WireValue, which nest node definitions and value literals,
// are declared in artifact/model/envelope.hpp so that the records they nest
// can themselves name nodes through WireId.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artifact/model/json_names.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "graph/edge_kind.hpp"
#include "graph/operation.hpp"
#include "graph/records.hpp"

namespace zentar::artifact {

// The fifteen wire kinds of node references; the value is the first sort key
// of ids.
enum class WireIdKind : std::uint8_t {
  Record = 0,
  RecordInstance,
  Observable,
  Enum,
  FiniteSpace,
  IndexSet,
  Domain,
  Representation,
  Field,
  Parameter,
  Port,
  Relation,
  Activation,
  Connection,
  ClockDomain,
};

inline constexpr std::size_t kWireIdKindCount = 15;

// The semantic kind of a node id is the ontology kind of the graph store;
// the kernel kinds are its first fifteen values.
using KernelNodeKind = core::OntologyKind;

// "record", "record-instance", ... as written on the wire.
std::string_view wire_id_kind_spelling(WireIdKind kind);
// "Record", "RecordInstance", ...: the name used in messages.
std::string_view wire_id_kind_name(WireIdKind kind);
std::optional<WireIdKind> wire_id_kind_from_spelling(std::string_view spelling);
// The spellings in index order, for the reader's unknown-variant message.
const std::vector<std::string_view>& wire_id_kind_spellings();

KernelNodeKind kernel_node_kind_of(WireIdKind kind);
// None for the ontology kinds outside the Semantic Kernel.
std::optional<WireIdKind> wire_id_kind_of(KernelNodeKind kind);

// The wire identity of a node: its kind and its ULID text. The text is kept
// as read; it is checked when the id is converted.
struct WireId {
  WireIdKind kind = WireIdKind::Record;
  std::string ulid;
  friend bool operator==(const WireId&, const WireId&) = default;
};

// Kind index first, then the bytes of the ULID text (a proper prefix first).
std::strong_ordering compare_wire_ids(const WireId& a, const WireId& b);
struct WireIdOrder {
  bool operator()(const WireId& a, const WireId& b) const { return compare_wire_ids(a, b) < 0; }
};

// The ULID of `id` when its kind is `expected`: a kind mismatch fails first
// (ZT0901 "wire ID kind Port does not match expected Parameter"), then the
// text must be a canonical ULID.
core::Expected<core::Ulid> read_wire_id(const WireId& id, WireIdKind expected);
// The semantic node id of `id`, read under its own kind.
core::Expected<core::RawId> semantic_id_from_wire(const WireId& id);
WireId wire_id_of(const core::Ulid& ulid, WireIdKind kind);
// Fails with ZT0901 for an ontology kind outside the Semantic Kernel.
core::Expected<WireId> wire_id_of(const core::RawId& id);

// The nine edge kinds of the model graph, in the order of the graph store's
// first nine edge kinds; the value is the third sort key of edges.
enum class WireEdgeKind : std::uint8_t {
  DefinedOn = 0,
  AppliesOn,
  BoundaryOf,
  DependsOn,
  StructurallyDependsOn,
  HasPort,
  Activates,
  Connects,
  ClockedBy,
};

inline constexpr std::size_t kWireEdgeKindCount = 9;

std::string_view wire_edge_kind_spelling(WireEdgeKind kind);
std::optional<WireEdgeKind> wire_edge_kind_from_spelling(std::string_view spelling);
const std::vector<std::string_view>& wire_edge_kind_spellings();
graph::EdgeKind graph_edge_kind(WireEdgeKind kind);
// None for the store's edge kinds beyond the model graph.
std::optional<WireEdgeKind> wire_edge_kind_of(graph::EdgeKind kind);

struct WireEdge {
  WireId from;
  WireId to;
  WireEdgeKind kind = WireEdgeKind::DefinedOn;
  friend bool operator==(const WireEdge&, const WireEdge&) = default;
};

// From, then to, then the edge kind index.
std::strong_ordering compare_wire_edges(const WireEdge& a, const WireEdge& b);

// One ontology view as a define-model-view operation carries it.
struct WireModelView {
  std::string ulid;
  std::vector<WireId> members;
  std::vector<WireId> boundary;
  friend bool operator==(const WireModelView&, const WireModelView&) = default;
};

// The schema key of every view this layer builds (15 bytes).
inline constexpr std::string_view kModelViewSchema = "zentar.model/v1";

// A checked ontology view, before it is given its schema key.
struct OntologyView {
  core::Ulid ulid;
  graph::RawIdSet members;
  graph::RawIdSet boundary;
  friend bool operator==(const OntologyView&, const OntologyView&) = default;
};

// Checks a "zentar.model/v1" view: members present and all kernel nodes,
// boundary ids members and Ports, at least one Relation member. Every
// failure is ZT0201 on the view's graph path.
core::Expected<OntologyView> build_ontology_view(const core::Ulid& ulid, graph::RawIdSet members,
                                                 graph::RawIdSet boundary);
// The same from a wire view whose ids were converted to semantic ids.
core::Expected<OntologyView> build_ontology_view(const WireModelView& view);
// The payload of a DefineModelView operation holding `view` under the key
// "zentar.model/v1".
graph::op::DefineModelView ontology_view_definition(OntologyView view);
// The view of a DefineModelView payload whose key is exactly
// "zentar.model/v1"; none for any other key. Checks nothing else.
std::optional<OntologyView> ontology_view_of_definition(const graph::op::DefineModelView& payload);

// --- Writing and reading ------------------------------------------------------
// Members in the order declared above, kinds as their spellings.

void write_wire(std::string& out, const WireId& id);
void write_wire(std::string& out, WireEdgeKind kind);
void write_wire(std::string& out, const WireEdge& edge);
void write_wire(std::string& out, const WireModelView& view);

// "struct WireId"; the kind must be one of the fifteen spellings. The ULID
// text is not checked here.
ReadResult<WireId> read_wire_id_record(const JsonValue& value);
ReadResult<WireEdgeKind> read_wire_edge_kind(const JsonValue& value);
ReadResult<WireEdge> read_wire_edge(const JsonValue& value);
ReadResult<WireModelView> read_wire_model_view(const JsonValue& value);

}  // namespace zentar::artifact
