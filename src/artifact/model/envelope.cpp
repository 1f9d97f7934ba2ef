#include "artifact/model/envelope.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/node_convert.hpp"
#include "artifact/model/record_names.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "graph/edge_kind.hpp"
#include "graph/kernel_definition.hpp"
#include "graph/transaction.hpp"
#include "sem/program/admission.hpp"

namespace zentar::artifact {

namespace {

// First capacity of the writers' buffer; an envelope is rarely smaller.
constexpr std::size_t kInitialWriteCapacity = 128;

constexpr std::array<std::string_view, 2> kWireNodeMembers = {"id", "definition"};
constexpr RecordShape kWireNodeShape{"WireNode", kWireNodeMembers};
constexpr std::array<std::string_view, 2> kWireValueMembers = {"target", "value"};
constexpr RecordShape kWireValueShape{"WireValue", kWireValueMembers};
constexpr std::array<std::string_view, 8> kEnvelopeMembers = {
    "schema", "encoding", "source_revision", "model_ulid", "nodes", "values", "edges", "boundary"};
constexpr RecordShape kEnvelopeShape{"WireModelEnvelope", kEnvelopeMembers};

core::Diagnostic envelope_error(std::string_view message) {
  return core::new_error_diagnostic("ZT0901", message);
}

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(envelope_error(message));
}

std::unexpected<std::vector<core::Diagnostic>> fail_many(std::string_view message) {
  return std::unexpected(std::vector<core::Diagnostic>{envelope_error(message)});
}

// The full record, or the digest form, which is the same record without
// `source_revision`.
WriteResult write_envelope(std::string& out, const WireModelEnvelope& envelope,
                           bool with_revision) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("schema", envelope.schema));
  ZT_TRY_VOID(record.write_field("encoding", envelope.encoding));
  if (with_revision) ZT_TRY_VOID(record.write_field("source_revision", envelope.source_revision));
  ZT_TRY_VOID(record.write_field("model_ulid", envelope.model_ulid));
  ZT_TRY_VOID(record.write_field("nodes", envelope.nodes));
  ZT_TRY_VOID(record.write_field("values", envelope.values));
  ZT_TRY_VOID(record.write_field("edges", envelope.edges));
  ZT_TRY_VOID(record.write_field("boundary", envelope.boundary));
  return record.finish();
}

core::Expected<std::string> encode_with_prefix(const WireModelEnvelope& envelope,
                                               bool with_revision, std::string_view prefix) {
  std::string out;
  out.reserve(kInitialWriteCapacity);
  if (auto written = write_envelope(out, envelope, with_revision); !written) {
    return fail(std::string(prefix) + written.error().message);
  }
  return out;
}

// Sorts by `compare` (stable, so a failed envelope's order is still one
// answer) and reports whether two neighbours are equal.
template <class T, class Compare>
bool sort_and_find_duplicate(std::vector<T>& items, Compare compare) {
  std::ranges::stable_sort(items, [&](const T& a, const T& b) { return compare(a, b) < 0; });
  return std::ranges::adjacent_find(
             items, [&](const T& a, const T& b) { return compare(a, b) == 0; }) != items.end();
}

std::string count_message(std::string_view subject, std::string_view middle, std::size_t n,
                          std::string_view after, std::size_t limit, std::string_view tail) {
  std::string message(subject);
  message += middle;
  message += std::to_string(n);
  message += after;
  message += std::to_string(limit);
  message += tail;
  return message;
}

// The sorted node list, searched by id.
class NodeIds {
 public:
  explicit NodeIds(const std::vector<WireNode>& nodes) : nodes_(nodes) {}
  bool contains(const WireId& id) const {
    const auto it = std::ranges::lower_bound(nodes_, id, WireIdOrder{}, &WireNode::id);
    return it != nodes_.end() && it->id == id;
  }

 private:
  const std::vector<WireNode>& nodes_;
};

core::Expected<void> check_counts(const WireModelEnvelope& envelope, const DecoderLimits& limits) {
  const std::size_t nodes = envelope.nodes.size();
  if (nodes == 0 || nodes > limits.node_limit) {
    return fail(count_message("current Model envelope", " requires 1..=", limits.node_limit,
                              " nodes, found ", nodes, ""));
  }
  ZT_TRY_VOID(check_decoder_count("current Model view members", nodes, limits.view_member_limit));
  ZT_TRY_VOID(check_decoder_count("current Model boundary Ports", envelope.boundary.size(),
                                  limits.boundary_port_limit));
  if (envelope.edges.size() > limits.edge_limit) {
    return fail(count_message("current Model envelope", " has ", envelope.edges.size(),
                              " edges, exceeding the ", limits.edge_limit, " edge limit"));
  }
  std::size_t expression_nodes = 0;
  std::size_t expression_roots = 0;
  for (const WireNode& node : envelope.nodes) {
    const ExpressionSizes sizes = wire_node_expression_sizes(node.definition);
    expression_nodes =
        ZT_TRY(add_decoder_count("expression-node count", expression_nodes, sizes.nodes));
    expression_roots = ZT_TRY(
        add_decoder_count("current Model expression-root count", expression_roots, sizes.roots));
  }
  if (expression_nodes > limits.expression_node_limit) {
    return fail(count_message("current Model envelope", " has ", expression_nodes,
                              " expression nodes, exceeding the ", limits.expression_node_limit,
                              " node limit"));
  }
  ZT_TRY_VOID(check_decoder_count("current Model expression roots", expression_roots,
                                  limits.expression_root_limit));
  PureOperatorCounts pure;
  for (const WireNode& node : envelope.nodes) {
    auto operator_counts = ZT_TRY(expression_pure_operator_counts(node.definition));
    pure = ZT_TRY(add_pure_operator_counts(pure, operator_counts));
  }
  ZT_TRY_VOID(check_pure_operator_count_limits(pure, limits, "current Model"));
  return {};
}

core::Expected<void> check_uniqueness(WireModelEnvelope& envelope) {
  if (sort_and_find_duplicate(envelope.nodes, [](const WireNode& a, const WireNode& b) {
        return compare_wire_ids(a.id, b.id);
      })) {
    return fail("current Model envelope contains a duplicate kernel node ID");
  }
  if (sort_and_find_duplicate(envelope.values, [](const WireValue& a, const WireValue& b) {
        return compare_wire_ids(a.target, b.target);
      })) {
    return fail("current Model envelope contains a duplicate current value target");
  }
  if (sort_and_find_duplicate(envelope.edges, compare_wire_edges)) {
    return fail("current Model envelope contains a duplicate graph edge");
  }
  if (sort_and_find_duplicate(envelope.boundary, compare_wire_ids)) {
    return fail("current Model envelope contains a duplicate boundary ID");
  }
  return {};
}

core::Expected<void> check_node_content(WireModelEnvelope& envelope, const DecoderLimits& limits) {
  for (const WireNode& node : envelope.nodes) {
    ZT_TRY_VOID(check_expression_definition_features(node.definition));
  }
  for (WireNode& node : envelope.nodes) {
    ZT_TRY_VOID(check_expression_definition_digests(node.definition));
  }
  std::size_t payload = 0;
  for (const WireNode& node : envelope.nodes) {
    auto component_total = ZT_TRY(expression_literal_component_total(node.definition));
    payload =
        ZT_TRY(add_decoder_count("literal component payload", payload, std::move(component_total)));
  }
  for (const WireValue& value : envelope.values) {
    payload = ZT_TRY(add_decoder_count("literal component payload", payload,
                                       wire_literal_component_count(value.value)));
  }
  ZT_TRY_VOID(
      check_decoder_count("literal component payload", payload, limits.literal_component_limit));
  for (const WireNode& node : envelope.nodes) {
    ZT_TRY_VOID(check_wire_node_limits(node, limits));
    ZT_TRY_VOID(kernel_node_from_wire(node));
  }
  for (const WireValue& value : envelope.values) {
    ZT_TRY_VOID(check_wire_literal_limits(value.value, limits));
    ZT_TRY_VOID(value_literal_from_wire(value.value));
  }
  return {};
}

core::Expected<void> check_closure(const WireModelEnvelope& envelope) {
  const NodeIds ids(envelope.nodes);
  for (const WireNode& node : envelope.nodes) {
    for (const WireId* reference : wire_node_references(node)) {
      if (!ids.contains(*reference)) {
        return fail("current Model definition reference is not a Model node");
      }
    }
  }
  for (const WireValue& value : envelope.values) {
    if (!ids.contains(value.target)) return fail("current Model current value is not a Model node");
    for (const WireId* reference : wire_value_type_references(value.value.value_type)) {
      if (!ids.contains(*reference)) {
        return fail("current Model current value nominal basis is not a Model node");
      }
    }
    if (value.target.kind != WireIdKind::Parameter) {
      return fail("only Parameter nodes own current values");
    }
  }
  for (const WireEdge& edge : envelope.edges) {
    if (!ids.contains(edge.from)) return fail("current Model edge source is not a Model node");
    if (!ids.contains(edge.to)) return fail("current Model edge target is not a Model node");
    const core::RawId from = ZT_TRY(semantic_id_from_wire(edge.from));
    const core::RawId to = ZT_TRY(semantic_id_from_wire(edge.to));
    if (!graph::edge_kind_admits(graph_edge_kind(edge.kind), from.kind, to.kind)) {
      return fail("current Model edge endpoints violate the closed graph edge schema");
    }
  }
  for (const WireId& id : envelope.boundary) {
    if (!ids.contains(id)) return fail("current Model boundary is not a Model node");
    if (id.kind != WireIdKind::Port) return fail("model boundary may contain only Port IDs");
  }
  return {};
}

template <class T>
core::ExpectedMany<T> many(core::Expected<T> result) {
  if (!result) return std::unexpected(std::vector<core::Diagnostic>{std::move(result).error()});
  return std::move(*result);
}

}  // namespace

ExpressionSizes wire_node_expression_sizes(const WireNodeDefinition& definition) {
  ExpressionSizes sizes;
  // Each list is held in memory, so neither sum can overflow for one node.
  for (const WireExpression* expression : wire_node_expressions(definition)) {
    sizes.nodes += expression->nodes.size();
    sizes.roots += expression->roots.size();
  }
  return sizes;
}

WriteResult write_wire(std::string& out, const WireNode& node) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("id", node.id));
  ZT_TRY_VOID(record.write_field("definition", node.definition));
  return record.finish();
}

WriteResult write_wire(std::string& out, const WireValue& value) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("target", value.target));
  ZT_TRY_VOID(record.write_field("value", value.value));
  return record.finish();
}

ReadResult<WireNode> read_wire_node(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kWireNodeShape));
  WireId id = ZT_TRY(fields.read("id", read_wire_id_record));
  auto definition = ZT_TRY(fields.read("definition", read_wire_node_definition));
  return WireNode{std::move(id), std::move(definition)};
}

ReadResult<WireValue> read_wire_value(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kWireValueShape));
  WireId target = ZT_TRY(fields.read("target", read_wire_id_record));
  auto value_literal = ZT_TRY(fields.read("value", read_wire_value_literal));
  return WireValue{std::move(target), std::move(value_literal)};
}

core::Expected<std::string> encode_model_envelope(const WireModelEnvelope& envelope) {
  return encode_with_prefix(envelope, true, "cannot serialize current Model envelope: ");
}

core::Expected<ArtifactDigest> model_envelope_digest(const WireModelEnvelope& envelope) {
  const std::string content =
      ZT_TRY(encode_with_prefix(envelope, false, "cannot serialize current Model content: "));
  return artifact_digest(kModelEnvelopeSchema, content);
}

core::Expected<ModelEnvelopeIdentity> model_envelope_identity(const WireModelEnvelope& envelope) {
  ArtifactDigest digest = ZT_TRY(model_envelope_digest(envelope));
  const core::Ulid ulid = ZT_TRY(parse_canonical_ulid(envelope.model_ulid));
  return ModelEnvelopeIdentity{ulid, std::move(digest), envelope.source_revision};
}

core::Diagnostic replay_admission_diagnostic(const std::vector<core::Diagnostic>& diagnostics) {
  std::string message = "cannot replay canonical Model artifact: ";
  bool first = true;
  for (const core::Diagnostic& diagnostic : diagnostics) {
    if (!first) message += "; ";
    first = false;
    message += diagnostic.message;
  }
  return envelope_error(message);
}

core::Expected<sem::SemanticProgram> check_replayed_identity(
    sem::SemanticProgram program, const ModelEnvelopeIdentity& identity) {
  if (program.model_view != identity.model_ulid || program.revision != identity.source_revision) {
    return fail(
        "replayed Model identity or semantic revision differs from its exact artifact reference");
  }
  return program;
}

core::Expected<ReplayedModel> replay_model_envelope(const WireModelEnvelope& envelope) {
  ModelEnvelopeIdentity identity = ZT_TRY(model_envelope_identity(envelope));
  auto admitted = admit_model_envelope(envelope);
  if (!admitted) return std::unexpected(replay_admission_diagnostic(admitted.error()));
  sem::SemanticProgram program = ZT_TRY(check_replayed_identity(std::move(*admitted), identity));
  return ReplayedModel{std::move(identity), std::move(program)};
}

core::Expected<WireModelEnvelope> build_model_envelope(const core::Ulid& model,
                                                       std::uint64_t source_revision,
                                                       const graph::NodeTable& nodes,
                                                       std::span<const graph::GraphEdge> edges,
                                                       const graph::RawIdSet& boundary) {
  WireModelEnvelope envelope;
  envelope.schema = kModelEnvelopeSchema;
  envelope.encoding = kCanonicalJsonEncoding;
  envelope.source_revision = source_revision;
  envelope.model_ulid = core::ulid_text(model);
  envelope.nodes.reserve(nodes.size());
  for (const auto& [id, record] : nodes) {
    if (record.definition == nullptr) {
      return fail("current Model node " + core::display_raw_id(id) + " has no kernel definition");
    }
    auto kernel_node = ZT_TRY(kernel_node_to_wire(*record.definition));
    envelope.nodes.push_back(std::move(kernel_node));
  }
  for (const auto& [id, record] : nodes) {
    if (!record.value) continue;
    auto wire_id = ZT_TRY(wire_id_of(id));
    auto value_literal = ZT_TRY(value_literal_to_wire(*record.value));
    envelope.values.push_back(WireValue{std::move(wire_id), std::move(value_literal)});
  }
  envelope.edges.reserve(edges.size());
  for (const graph::GraphEdge& edge : edges) {
    const std::optional<WireEdgeKind> kind = wire_edge_kind_of(edge.kind);
    if (!kind) {
      std::string message = "current Model edge kind ";
      message += graph::display_edge_kind(edge.kind);
      message += " is outside the Model graph";
      return fail(message);
    }
    auto from = ZT_TRY(wire_id_of(edge.from));
    auto to = ZT_TRY(wire_id_of(edge.to));
    envelope.edges.push_back(WireEdge{std::move(from), std::move(to), *kind});
  }
  for (const core::RawId& id : boundary) {
    auto wire_id = ZT_TRY(wire_id_of(id));
    envelope.boundary.push_back(std::move(wire_id));
  }
  ZT_TRY_VOID(validate_model_envelope(envelope, model_envelope_limits()));
  return envelope;
}

core::Expected<bool> model_envelope_has_geometry_domains(const WireModelEnvelope& envelope) {
  for (const WireNode& node : envelope.nodes) {
    const graph::KernelDefinition definition = ZT_TRY(kernel_node_from_wire(node));
    if (const auto* domain = std::get_if<schema::DomainDefinition>(&definition)) {
      if (std::holds_alternative<schema::domain_kind::GeometryRegion>(domain->kind) ||
          std::holds_alternative<schema::domain_kind::GeometryBoundary>(domain->kind)) {
        return true;
      }
    }
  }
  return false;
}

ReadResult<WireModelEnvelope> read_wire_model_envelope(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kEnvelopeShape));
  const auto list_of = [](auto read_element) {
    return [read_element](const JsonValue& v) { return read_vector(v, read_element); };
  };
  WireModelEnvelope envelope;
  envelope.schema = ZT_TRY(fields.read("schema", read_string));
  envelope.encoding = ZT_TRY(fields.read("encoding", read_string));
  envelope.source_revision = ZT_TRY(fields.read("source_revision", read_u64));
  envelope.model_ulid = ZT_TRY(fields.read("model_ulid", read_string));
  envelope.nodes = ZT_TRY(fields.read("nodes", list_of(read_wire_node)));
  envelope.values = ZT_TRY(fields.read("values", list_of(read_wire_value)));
  envelope.edges = ZT_TRY(fields.read("edges", list_of(read_wire_edge)));
  envelope.boundary = ZT_TRY(fields.read("boundary", list_of(read_wire_id_record)));
  return envelope;
}

core::Expected<WireModelEnvelope> decode_model_envelope(std::string_view bytes,
                                                        const DecoderLimits& limits) {
  ZT_TRY_VOID(check_artifact_json_limits(bytes, limits.byte_limit, limits.depth_limit));
  auto envelope = read_json_document(bytes, read_wire_model_envelope);
  if (!envelope)
    return std::unexpected(envelope_read_diagnostic(kModelEnvelopeSchema, envelope.error()));
  ZT_TRY_VOID(validate_model_envelope(*envelope, limits));
  return std::move(*envelope);
}

core::Expected<void> validate_model_envelope(WireModelEnvelope& envelope,
                                             const DecoderLimits& limits) {
  if (envelope.schema != kModelEnvelopeSchema || envelope.encoding != kCanonicalJsonEncoding) {
    return fail("unsupported zentar.model-envelope/v45 schema or canonical encoding");
  }
  if (envelope.source_revision == 0) {
    return fail("current Model envelope source revision must be nonzero");
  }
  ZT_TRY_VOID(parse_canonical_ulid(envelope.model_ulid));
  ZT_TRY_VOID(check_counts(envelope, limits));
  ZT_TRY_VOID(check_uniqueness(envelope));
  ZT_TRY_VOID(check_node_content(envelope, limits));
  return check_closure(envelope);
}

core::ExpectedMany<ModelEnvelopeTransaction> decode_model_envelope_transaction(
    const WireModelEnvelope& envelope) {
  const core::Ulid model = ZT_TRY(many(parse_canonical_ulid(envelope.model_ulid)));
  std::map<WireId, core::RawId, WireIdOrder> table;
  graph::GraphTransaction transaction =
      graph::new_graph_transaction(std::string(kModelEnvelopeDecodeLabel));
  transaction.operations.reserve(envelope.nodes.size() + envelope.values.size() +
                                 envelope.edges.size() + 1);
  for (const WireNode& node : envelope.nodes) {
    graph::KernelDefinition definition = ZT_TRY(many(kernel_node_from_wire(node)));
    if (!table.emplace(node.id, graph::kernel_definition_id(definition)).second) {
      return fail_many("current Model envelope contains a duplicate kernel node ID");
    }
    graph::push_transaction_op(transaction, graph::op::DefineKernelNode(std::move(definition)));
  }
  const auto lookup = [&table](const WireId& id) -> core::Expected<core::RawId> {
    const auto it = table.find(id);
    if (it == table.end()) return fail("current Model reference is not a Model node");
    return it->second;
  };
  for (const WireValue& value : envelope.values) {
    const core::RawId target = ZT_TRY(many(lookup(value.target)));
    core::ValueLiteral literal = ZT_TRY(many(value_literal_from_wire(value.value)));
    graph::push_transaction_op(transaction, graph::op::SetValue{std::move(literal), target});
  }
  for (const WireEdge& edge : envelope.edges) {
    const core::RawId from = ZT_TRY(many(lookup(edge.from)));
    const core::RawId to = ZT_TRY(many(lookup(edge.to)));
    graph::push_transaction_op(transaction,
                               graph::op::Connect{from, to, graph_edge_kind(edge.kind)});
  }
  graph::RawIdSet boundary;
  for (const WireId& id : envelope.boundary) {
    auto port = ZT_TRY(many(lookup(id)));
    boundary.insert(std::move(port));
  }
  graph::RawIdSet members;
  for (const auto& [wire, id] : table) members.insert(id);
  OntologyView view =
      ZT_TRY(many(build_ontology_view(model, std::move(members), std::move(boundary))));
  graph::push_transaction_op(transaction, ontology_view_definition(std::move(view)));
  return ModelEnvelopeTransaction{std::move(transaction), model};
}

core::ExpectedMany<sem::SemanticProgram> admit_model_envelope(const WireModelEnvelope& envelope) {
  ModelEnvelopeTransaction decoded = ZT_TRY(decode_model_envelope_transaction(envelope));
  const graph::GraphStore store = ZT_TRY(
      graph::restore_graph_snapshot(std::move(decoded.transaction), envelope.source_revision));
  return sem::admit_semantic_program(store.snapshot(), decoded.model_ulid);
}

}  // namespace zentar::artifact
