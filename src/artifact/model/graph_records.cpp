#include "artifact/model/graph_records.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "schema/kernel/view_requirement.hpp"

namespace zentar::artifact {

namespace {

constexpr std::array<std::string_view, kWireIdKindCount> kWireIdSpellings = {
    "record",    "record-instance", "observable",     "enum",       "finite-space",
    "index-set", "domain",          "representation", "field",      "parameter",
    "port",      "relation",        "activation",     "connection", "clock-domain",
};

constexpr std::array<std::string_view, kWireIdKindCount> kWireIdNames = {
    "Record",   "RecordInstance", "Observable",     "Enum",       "FiniteSpace",
    "IndexSet", "Domain",         "Representation", "Field",      "Parameter",
    "Port",     "Relation",       "Activation",     "Connection", "ClockDomain",
};

constexpr std::array<KernelNodeKind, kWireIdKindCount> kKernelKinds = {
    core::OntologyKind::Record,      core::OntologyKind::RecordInstance,
    core::OntologyKind::Observable,  core::OntologyKind::Enum,
    core::OntologyKind::FiniteSpace, core::OntologyKind::IndexSet,
    core::OntologyKind::Domain,      core::OntologyKind::Representation,
    core::OntologyKind::Field,       core::OntologyKind::Parameter,
    core::OntologyKind::Port,        core::OntologyKind::Relation,
    core::OntologyKind::Activation,  core::OntologyKind::Connection,
    core::OntologyKind::ClockDomain,
};

constexpr std::array<std::string_view, kWireEdgeKindCount> kEdgeSpellings = {
    "defined-on", "applies-on", "boundary-of", "depends-on", "structurally-depends-on",
    "has-port",   "activates",  "connects",    "clocked-by",
};

std::size_t index_of(WireIdKind kind) {
  return static_cast<std::size_t>(kind);
}

core::Diagnostic view_error(std::string message, const core::Ulid& ulid) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0201", message),
                                          core::ontology_view_graph_path(kModelViewSchema, ulid));
}

core::Expected<graph::RawIdSet> semantic_ids(const std::vector<WireId>& ids) {
  graph::RawIdSet out;
  for (const WireId& id : ids) {
    auto semantic_id = ZT_TRY(semantic_id_from_wire(id));
    out.insert(std::move(semantic_id));
  }
  return out;
}

constexpr std::array<std::string_view, 2> kWireIdMembers = {"kind", "ulid"};
constexpr RecordShape kWireIdShape{"WireId", kWireIdMembers};
constexpr std::array<std::string_view, 3> kWireEdgeMembers = {"from", "to", "kind"};
constexpr RecordShape kWireEdgeShape{"WireEdge", kWireEdgeMembers};
constexpr std::array<std::string_view, 3> kWireModelViewMembers = {"ulid", "members", "boundary"};
constexpr RecordShape kWireModelViewShape{"WireModelView", kWireModelViewMembers};

ReadResult<WireIdKind> read_wire_id_kind(const JsonValue& value) {
  auto spelling = ZT_TRY(read_spelling(value, kWireIdSpellings));
  return static_cast<WireIdKind>(spelling);
}

}  // namespace

std::string_view wire_id_kind_spelling(WireIdKind kind) {
  return index_of(kind) < kWireIdKindCount ? kWireIdSpellings[index_of(kind)] : "?";
}

std::string_view wire_id_kind_name(WireIdKind kind) {
  return index_of(kind) < kWireIdKindCount ? kWireIdNames[index_of(kind)] : "?";
}

std::optional<WireIdKind> wire_id_kind_from_spelling(std::string_view spelling) {
  for (std::size_t i = 0; i < kWireIdKindCount; ++i) {
    if (kWireIdSpellings[i] == spelling) return static_cast<WireIdKind>(i);
  }
  return std::nullopt;
}

const std::vector<std::string_view>& wire_id_kind_spellings() {
  static const std::vector<std::string_view> spellings(kWireIdSpellings.begin(),
                                                       kWireIdSpellings.end());
  return spellings;
}

KernelNodeKind kernel_node_kind_of(WireIdKind kind) {
  return kKernelKinds[index_of(kind)];
}

std::optional<WireIdKind> wire_id_kind_of(KernelNodeKind kind) {
  for (std::size_t i = 0; i < kWireIdKindCount; ++i) {
    if (kKernelKinds[i] == kind) return static_cast<WireIdKind>(i);
  }
  return std::nullopt;
}

std::strong_ordering compare_wire_ids(const WireId& a, const WireId& b) {
  if (auto c = index_of(a.kind) <=> index_of(b.kind); c != 0) return c;
  // std::string compares bytes as unsigned characters, a proper prefix first.
  const int c = a.ulid.compare(b.ulid);
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

core::Expected<core::Ulid> read_wire_id(const WireId& id, WireIdKind expected) {
  if (id.kind != expected) {
    std::string message = "wire ID kind ";
    message += wire_id_kind_name(id.kind);
    message += " does not match expected ";
    message += wire_id_kind_name(expected);
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  return parse_canonical_ulid(id.ulid);
}

core::Expected<core::RawId> semantic_id_from_wire(const WireId& id) {
  const core::Ulid ulid = ZT_TRY(read_wire_id(id, id.kind));
  return core::RawId{kernel_node_kind_of(id.kind), ulid};
}

WireId wire_id_of(const core::Ulid& ulid, WireIdKind kind) {
  return WireId{kind, core::ulid_text(ulid)};
}

core::Expected<WireId> wire_id_of(const core::RawId& id) {
  const std::optional<WireIdKind> kind = wire_id_kind_of(id.kind);
  if (!kind) {
    std::string message = "ontology kind ";
    message += core::display_ontology_kind(id.kind);
    message += " has no wire ID kind";
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  return wire_id_of(id.ulid, *kind);
}

std::string_view wire_edge_kind_spelling(WireEdgeKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kWireEdgeKindCount ? kEdgeSpellings[i] : "?";
}

std::optional<WireEdgeKind> wire_edge_kind_from_spelling(std::string_view spelling) {
  for (std::size_t i = 0; i < kWireEdgeKindCount; ++i) {
    if (kEdgeSpellings[i] == spelling) return static_cast<WireEdgeKind>(i);
  }
  return std::nullopt;
}

const std::vector<std::string_view>& wire_edge_kind_spellings() {
  static const std::vector<std::string_view> spellings(kEdgeSpellings.begin(),
                                                       kEdgeSpellings.end());
  return spellings;
}

// The nine model-graph edge kinds are the store's first nine, in order.
graph::EdgeKind graph_edge_kind(WireEdgeKind kind) {
  return static_cast<graph::EdgeKind>(static_cast<std::uint8_t>(kind));
}

std::optional<WireEdgeKind> wire_edge_kind_of(graph::EdgeKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= kWireEdgeKindCount) return std::nullopt;
  return static_cast<WireEdgeKind>(i);
}

std::strong_ordering compare_wire_edges(const WireEdge& a, const WireEdge& b) {
  if (auto c = compare_wire_ids(a.from, b.from); c != 0) return c;
  if (auto c = compare_wire_ids(a.to, b.to); c != 0) return c;
  return static_cast<std::size_t>(a.kind) <=> static_cast<std::size_t>(b.kind);
}

core::Expected<OntologyView> build_ontology_view(const core::Ulid& ulid, graph::RawIdSet members,
                                                 graph::RawIdSet boundary) {
  if (members.empty())
    return std::unexpected(view_error("ontology view must contain at least one kernel node", ulid));
  for (const core::RawId& member : members) {
    if (!wire_id_kind_of(member.kind)) {
      std::string message = "ontology member ";
      message += core::display_raw_id(member);
      message += " belongs to ";
      message += core::display_ontology_kind(member.kind);
      message += ", not the Semantic Model Graph";
      return std::unexpected(view_error(std::move(message), ulid));
    }
  }
  for (const core::RawId& id : boundary) {
    if (!members.contains(id)) {
      return std::unexpected(view_error(
          "boundary ID " + core::display_raw_id(id) + " is not a member of the view", ulid));
    }
    if (id.kind != core::OntologyKind::Port) {
      return std::unexpected(
          view_error("boundary ID " + core::display_raw_id(id) + " is not a Port", ulid));
    }
  }
  const std::vector<core::RawId> ordered(members.begin(), members.end());
  if (auto checked = schema::require_view_member_kind(ordered); !checked) {
    return std::unexpected(core::diagnostic_with_graph_path(
        std::move(checked).error(), core::ontology_view_graph_path(kModelViewSchema, ulid)));
  }
  return OntologyView{ulid, std::move(members), std::move(boundary)};
}

core::Expected<OntologyView> build_ontology_view(const WireModelView& view) {
  const core::Ulid ulid = ZT_TRY(parse_canonical_ulid(view.ulid));
  graph::RawIdSet members = ZT_TRY(semantic_ids(view.members));
  graph::RawIdSet boundary = ZT_TRY(semantic_ids(view.boundary));
  return build_ontology_view(ulid, std::move(members), std::move(boundary));
}

graph::op::DefineModelView ontology_view_definition(OntologyView view) {
  return graph::op::DefineModelView{graph::ModelView{
      view.ulid, std::string(kModelViewSchema), std::move(view.members), std::move(view.boundary)}};
}

std::optional<OntologyView> ontology_view_of_definition(const graph::op::DefineModelView& payload) {
  if (payload.view.name != kModelViewSchema) return std::nullopt;
  return OntologyView{payload.view.ulid, payload.view.members, payload.view.boundary};
}

void write_wire(std::string& out, const WireId& id) {
  RecordWriter record(out);
  record.write_field("kind", wire_id_kind_spelling(id.kind));
  record.write_field("ulid", id.ulid);
  (void)record.finish();
}

void write_wire(std::string& out, WireEdgeKind kind) {
  write_json_string(wire_edge_kind_spelling(kind), out);
}

void write_wire(std::string& out, const WireEdge& edge) {
  RecordWriter record(out);
  record.write_field("from", edge.from);
  record.write_field("to", edge.to);
  record.write_field("kind", edge.kind);
  (void)record.finish();
}

void write_wire(std::string& out, const WireModelView& view) {
  RecordWriter record(out);
  record.write_field("ulid", view.ulid);
  record.write_field("members", view.members);
  record.write_field("boundary", view.boundary);
  (void)record.finish();
}

ReadResult<WireId> read_wire_id_record(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kWireIdShape));
  const WireIdKind kind = ZT_TRY(fields.read("kind", read_wire_id_kind));
  auto ulid = ZT_TRY(fields.read("ulid", read_string));
  return WireId{kind, std::move(ulid)};
}

ReadResult<WireEdgeKind> read_wire_edge_kind(const JsonValue& value) {
  auto spelling = ZT_TRY(read_spelling(value, kEdgeSpellings));
  return static_cast<WireEdgeKind>(spelling);
}

ReadResult<WireEdge> read_wire_edge(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kWireEdgeShape));
  WireId from = ZT_TRY(fields.read("from", read_wire_id_record));
  WireId to = ZT_TRY(fields.read("to", read_wire_id_record));
  auto edge_kind = ZT_TRY(fields.read("kind", read_wire_edge_kind));
  return WireEdge{std::move(from), std::move(to), edge_kind};
}

ReadResult<WireModelView> read_wire_model_view(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kWireModelViewShape));
  const auto read_ids = [](const JsonValue& v) { return read_vector(v, read_wire_id_record); };
  std::string ulid = ZT_TRY(fields.read("ulid", read_string));
  std::vector<WireId> members = ZT_TRY(fields.read("members", read_ids));
  auto boundary = ZT_TRY(fields.read("boundary", read_ids));
  return WireModelView{std::move(ulid), std::move(members), std::move(boundary)};
}

}  // namespace zentar::artifact
