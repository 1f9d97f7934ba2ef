#include "artifact/model/transaction_envelope.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "artifact/model/expression.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/node_convert.hpp"
#include "artifact/model/record_names.hpp"
#include "core/diagnostic.hpp"
#include "graph/edge_kind.hpp"
#include "graph/kernel_definition.hpp"

namespace zentar::artifact {

namespace {

constexpr std::size_t kInitialWriteCapacity = 128;
constexpr std::string_view kSubject = "current Model transaction";

constexpr std::array<std::string_view, 1> kDefineKernelNodeMembers = {"node"};
constexpr std::array<std::string_view, 2> kSetValueMembers = {"target", "value"};
constexpr std::array<std::string_view, 3> kConnectMembers = {"from", "to", "edge"};
constexpr std::array<std::string_view, 1> kRemoveNodeMembers = {"id"};
constexpr std::array<std::string_view, 1> kDefineModelViewMembers = {"view"};
constexpr std::array<std::string_view, 1> kRemoveModelViewMembers = {"ulid"};
constexpr std::array<KindShape, 6> kOpKinds = {
    KindShape{"DefineKernelNode", "define-kernel-node", kDefineKernelNodeMembers},
    KindShape{"SetValue", "set-value", kSetValueMembers},
    KindShape{"Connect", "connect", kConnectMembers},
    KindShape{"RemoveNode", "remove-node", kRemoveNodeMembers},
    KindShape{"DefineModelView", "define-model-view", kDefineModelViewMembers},
    KindShape{"RemoveModelView", "remove-model-view", kRemoveModelViewMembers},
};
constexpr TaggedShape kOpShape{"WireModelOp", "op", kOpKinds};

constexpr std::array<std::string_view, 2> kValueEqualsMembers = {"target", "expected"};
constexpr std::array<std::string_view, 1> kRevisionIsMembers = {"revision"};
constexpr std::array<KindShape, 2> kPreconditionKinds = {
    KindShape{"ValueEquals", "value-equals", kValueEqualsMembers},
    KindShape{"RevisionIs", "revision-is", kRevisionIsMembers},
};
constexpr TaggedShape kPreconditionShape{"WireModelPrecondition", "condition", kPreconditionKinds};

constexpr std::array<std::string_view, 5> kEnvelopeMembers = {"schema", "encoding", "label", "ops",
                                                              "preconditions"};
constexpr RecordShape kEnvelopeShape{"WireModelTransactionEnvelope", kEnvelopeMembers};

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

const WireNodeDefinition* op_node_definition(const WireModelOp& op) {
  const auto* define = std::get_if<wire_op::DefineKernelNode>(&op);
  return define == nullptr ? nullptr : &define->node.definition;
}

WriteResult write_envelope(std::string& out, const WireModelTransactionEnvelope& envelope) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("schema", envelope.schema));
  ZT_TRY_VOID(record.write_field("encoding", envelope.encoding));
  ZT_TRY_VOID(record.write_field("label", envelope.label));
  // The two variants live in their own namespaces, beyond argument-dependent
  // lookup of write_wire, so their sequences are written explicitly.
  ZT_TRY_VOID(record.write_field_with("ops", [&envelope](std::string& o) {
    return write_sequence_with(
        o, envelope.ops, [](std::string& p, const WireModelOp& op) { return write_wire(p, op); });
  }));
  ZT_TRY_VOID(record.write_field_with("preconditions", [&envelope](std::string& o) {
    return write_sequence_with(
        o, envelope.preconditions,
        [](std::string& p, const WireModelPrecondition& c) { return write_wire(p, c); });
  }));
  return record.finish();
}

std::string over_limit(std::string_view noun, std::size_t n, std::size_t limit,
                       std::string_view tail) {
  std::string message(kSubject);
  message += " has ";
  message += std::to_string(n);
  message += noun;
  message += std::to_string(limit);
  message += tail;
  return message;
}

core::Expected<void> check_counts(WireModelTransactionEnvelope& envelope,
                                  const DecoderLimits& limits) {
  const std::size_t ops = envelope.ops.size();
  if (ops == 0 || ops > limits.operation_limit) {
    std::string message(kSubject);
    message += " requires 1..=";
    message += std::to_string(limits.operation_limit);
    message += " operations, found ";
    message += std::to_string(ops);
    return fail(message);
  }
  if (envelope.preconditions.size() > limits.precondition_limit) {
    return fail(over_limit(" preconditions, exceeding the ", envelope.preconditions.size(),
                           limits.precondition_limit, " precondition limit"));
  }
  for (WireModelOp& op : envelope.ops) ZT_TRY_VOID(check_model_view_duplicates(op));

  std::size_t expression_nodes = 0;
  std::size_t expression_roots = 0;
  PureOperatorCounts pure;
  for (const WireModelOp& op : envelope.ops) {
    const WireNodeDefinition* definition = op_node_definition(op);
    if (definition == nullptr) continue;
    const ExpressionSizes sizes = wire_node_expression_sizes(*definition);
    expression_nodes =
        ZT_TRY(add_decoder_count("expression-node count", expression_nodes, sizes.nodes));
    expression_roots = ZT_TRY(add_decoder_count("current Model transaction expression-root count",
                                                expression_roots, sizes.roots));
  }
  if (expression_nodes > limits.expression_node_limit) {
    return fail(over_limit(" expression nodes, exceeding the ", expression_nodes,
                           limits.expression_node_limit, " node limit"));
  }
  ZT_TRY_VOID(check_decoder_count("current Model transaction expression roots", expression_roots,
                                  limits.expression_root_limit));
  for (const WireModelOp& op : envelope.ops) {
    const WireNodeDefinition* definition = op_node_definition(op);
    if (definition == nullptr) continue;
    auto operator_counts = ZT_TRY(expression_pure_operator_counts(*definition));
    pure = ZT_TRY(add_pure_operator_counts(pure, operator_counts));
  }
  ZT_TRY_VOID(check_pure_operator_count_limits(pure, limits, kSubject));

  std::size_t members = 0;
  std::size_t boundary = 0;
  for (const WireModelOp& op : envelope.ops) {
    const auto* define = std::get_if<wire_op::DefineModelView>(&op);
    if (define == nullptr) continue;
    members = ZT_TRY(add_decoder_count("current Model transaction view-member count", members,
                                       define->view.members.size()));
  }
  ZT_TRY_VOID(check_decoder_count("current Model transaction view members", members,
                                  limits.view_member_limit));
  for (const WireModelOp& op : envelope.ops) {
    const auto* define = std::get_if<wire_op::DefineModelView>(&op);
    if (define == nullptr) continue;
    boundary = ZT_TRY(add_decoder_count("current Model transaction boundary count", boundary,
                                        define->view.boundary.size()));
  }
  ZT_TRY_VOID(check_decoder_count("current Model transaction boundary Ports", boundary,
                                  limits.boundary_port_limit));
  return {};
}

core::Expected<void> check_content(WireModelTransactionEnvelope& envelope,
                                   const DecoderLimits& limits) {
  for (const WireModelOp& op : envelope.ops) {
    if (const WireNodeDefinition* definition = op_node_definition(op)) {
      ZT_TRY_VOID(check_expression_definition_features(*definition));
    }
  }
  for (WireModelOp& op : envelope.ops) {
    if (auto* define = std::get_if<wire_op::DefineKernelNode>(&op)) {
      ZT_TRY_VOID(check_expression_definition_digests(define->node.definition));
    }
  }
  std::size_t payload = 0;
  for (const WireModelOp& op : envelope.ops) {
    std::size_t count = 0;
    if (const WireNodeDefinition* definition = op_node_definition(op)) {
      count = ZT_TRY(expression_literal_component_total(*definition));
    } else if (const auto* set = std::get_if<wire_op::SetValue>(&op)) {
      count = wire_literal_component_count(set->value);
    }
    payload = ZT_TRY(add_decoder_count("literal component payload", payload, count));
  }
  for (const WireModelPrecondition& precondition : envelope.preconditions) {
    if (const auto* equals = std::get_if<wire_precondition::ValueEquals>(&precondition)) {
      payload = ZT_TRY(add_decoder_count("literal component payload", payload,
                                         wire_literal_component_count(equals->expected)));
    }
  }
  ZT_TRY_VOID(
      check_decoder_count("literal component payload", payload, limits.literal_component_limit));
  for (const WireModelPrecondition& precondition : envelope.preconditions) {
    if (const auto* equals = std::get_if<wire_precondition::ValueEquals>(&precondition)) {
      ZT_TRY_VOID(check_wire_literal_limits(equals->expected, limits));
    }
    ZT_TRY_VOID(model_precondition_from_wire(precondition));
  }
  for (const WireModelOp& op : envelope.ops) {
    ZT_TRY_VOID(check_model_op_limits(op, limits));
    ZT_TRY_VOID(model_op_from_wire(op));
  }
  return {};
}

ReadResult<WireModelOp> read_op_fields(const TaggedFields& tagged) {
  const RecordFields& f = tagged.fields;
  switch (tagged.kind) {
    case 0: {
      auto node = ZT_TRY(f.read("node", read_wire_node));
      return wire_op::DefineKernelNode{std::move(node)};
    }
    case 1: {
      WireId target = ZT_TRY(f.read("target", read_wire_id_record));
      auto value_literal = ZT_TRY(f.read("value", read_wire_value_literal));
      return wire_op::SetValue{std::move(target), std::move(value_literal)};
    }
    case 2: {
      WireId from = ZT_TRY(f.read("from", read_wire_id_record));
      WireId to = ZT_TRY(f.read("to", read_wire_id_record));
      auto edge = ZT_TRY(f.read("edge", read_wire_edge_kind));
      return wire_op::Connect{std::move(from), std::move(to), edge};
    }
    case 3: {
      auto id = ZT_TRY(f.read("id", read_wire_id_record));
      return wire_op::RemoveNode{std::move(id)};
    }
    case 4: {
      auto view = ZT_TRY(f.read("view", read_wire_model_view));
      return wire_op::DefineModelView{std::move(view)};
    }
    default: {
      auto ulid = ZT_TRY(f.read("ulid", read_string));
      return wire_op::RemoveModelView{std::move(ulid)};
    }
  }
}

core::Expected<std::vector<WireId>> wire_id_list(const graph::RawIdSet& ids) {
  std::vector<WireId> out;
  out.reserve(ids.size());
  for (const core::RawId& id : ids) {
    auto wire_id = ZT_TRY(wire_id_of(id));
    out.push_back(std::move(wire_id));
  }
  return out;
}

}  // namespace

WriteResult write_wire(std::string& out, const WireModelOp& op) {
  RecordWriter record(out);
  record.write_tag("op", kOpKinds[op.index()].spelling);
  ZT_TRY_VOID(std::visit(
      [&record](const auto& o) -> WriteResult {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::same_as<T, wire_op::DefineKernelNode>) {
          return record.write_field("node", o.node);
        } else if constexpr (std::same_as<T, wire_op::SetValue>) {
          ZT_TRY_VOID(record.write_field("target", o.target));
          return record.write_field("value", o.value);
        } else if constexpr (std::same_as<T, wire_op::Connect>) {
          ZT_TRY_VOID(record.write_field("from", o.from));
          ZT_TRY_VOID(record.write_field("to", o.to));
          return record.write_field("edge", o.edge);
        } else if constexpr (std::same_as<T, wire_op::RemoveNode>) {
          return record.write_field("id", o.id);
        } else if constexpr (std::same_as<T, wire_op::DefineModelView>) {
          return record.write_field("view", o.view);
        } else {
          return record.write_field("ulid", o.ulid);
        }
      },
      op));
  return record.finish();
}

WriteResult write_wire(std::string& out, const WireModelPrecondition& precondition) {
  RecordWriter record(out);
  record.write_tag("condition", kPreconditionKinds[precondition.index()].spelling);
  if (const auto* equals = std::get_if<wire_precondition::ValueEquals>(&precondition)) {
    ZT_TRY_VOID(record.write_field("target", equals->target));
    ZT_TRY_VOID(record.write_field("expected", equals->expected));
  } else {
    ZT_TRY_VOID(record.write_field("revision",
                                   std::get<wire_precondition::RevisionIs>(precondition).revision));
  }
  return record.finish();
}

ReadResult<WireModelOp> read_wire_model_op(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kOpShape));
  return read_op_fields(tagged);
}

ReadResult<WireModelPrecondition> read_wire_model_precondition(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kPreconditionShape));
  const RecordFields& f = tagged.fields;
  if (tagged.kind == 0) {
    WireId target = ZT_TRY(f.read("target", read_wire_id_record));
    auto expected = ZT_TRY(f.read("expected", read_wire_value_literal));
    return wire_precondition::ValueEquals{std::move(target), std::move(expected)};
  }
  auto revision = ZT_TRY(f.read("revision", read_u64));
  return wire_precondition::RevisionIs{revision};
}

ReadResult<WireModelTransactionEnvelope> read_wire_model_transaction_envelope(
    const JsonValue& value) {
  const RecordFields f = ZT_TRY(RecordFields::open(value, kEnvelopeShape));
  WireModelTransactionEnvelope envelope;
  envelope.schema = ZT_TRY(f.read("schema", read_string));
  envelope.encoding = ZT_TRY(f.read("encoding", read_string));
  envelope.label = ZT_TRY(f.read("label", read_string));
  envelope.ops =
      ZT_TRY(f.read("ops", [](const JsonValue& v) { return read_vector(v, read_wire_model_op); }));
  envelope.preconditions = ZT_TRY(f.read("preconditions", [](const JsonValue& v) {
    return read_vector(v, read_wire_model_precondition);
  }));
  return envelope;
}

core::Expected<std::string> encode_model_transaction_envelope(
    const WireModelTransactionEnvelope& envelope) {
  std::string out;
  out.reserve(kInitialWriteCapacity);
  if (auto written = write_envelope(out, envelope); !written) {
    return fail("cannot serialize current Model transaction envelope: " + written.error().message);
  }
  return out;
}

core::Expected<ArtifactDigest> model_transaction_envelope_digest(
    const WireModelTransactionEnvelope& envelope) {
  const std::string bytes = ZT_TRY(encode_model_transaction_envelope(envelope));
  return artifact_digest(kModelTransactionEnvelopeSchema, bytes);
}

core::Expected<WireModelTransactionEnvelope> decode_model_transaction_envelope(
    std::string_view bytes, const DecoderLimits& limits) {
  ZT_TRY_VOID(check_artifact_json_limits(bytes, limits.byte_limit, limits.depth_limit));
  auto envelope = read_json_document(bytes, read_wire_model_transaction_envelope);
  if (!envelope) {
    return std::unexpected(
        envelope_read_diagnostic(kModelTransactionEnvelopeSchema, envelope.error()));
  }
  ZT_TRY_VOID(validate_model_transaction_envelope(*envelope, limits));
  return std::move(*envelope);
}

core::Expected<void> validate_model_transaction_envelope(WireModelTransactionEnvelope& envelope,
                                                         const DecoderLimits& limits) {
  if (envelope.schema != kModelTransactionEnvelopeSchema ||
      envelope.encoding != kCanonicalJsonEncoding) {
    return fail("unsupported zentar.model-transaction-envelope/v45 schema or canonical encoding");
  }
  ZT_TRY_VOID(check_text_label("transaction label", envelope.label));
  ZT_TRY_VOID(check_counts(envelope, limits));
  return check_content(envelope, limits);
}

core::Expected<graph::GraphTransaction> transaction_from_wire(
    const WireModelTransactionEnvelope& envelope) {
  graph::GraphTransaction transaction = graph::new_graph_transaction(envelope.label);
  for (const WireModelPrecondition& precondition : envelope.preconditions) {
    auto model_precondition = ZT_TRY(model_precondition_from_wire(precondition));
    graph::push_transaction_precondition(transaction, std::move(model_precondition));
  }
  transaction.operations.reserve(envelope.ops.size());
  for (const WireModelOp& op : envelope.ops) {
    auto model_op = ZT_TRY(model_op_from_wire(op));
    graph::push_transaction_op(transaction, std::move(model_op));
  }
  return transaction;
}

core::Expected<WireModelTransactionEnvelope> model_transaction_envelope(
    const graph::GraphTransaction& transaction) {
  WireModelTransactionEnvelope envelope;
  envelope.ops.reserve(transaction.operations.size());
  for (const graph::GraphOp& op : transaction.operations) {
    auto model_op = ZT_TRY(model_op_to_wire(op));
    envelope.ops.push_back(std::move(model_op));
  }
  for (const graph::GraphPrecondition& precondition : transaction.preconditions) {
    auto model_precondition = ZT_TRY(model_precondition_to_wire(precondition));
    envelope.preconditions.push_back(std::move(model_precondition));
  }
  envelope.schema = kModelTransactionEnvelopeSchema;
  envelope.encoding = kCanonicalJsonEncoding;
  envelope.label = transaction.label;
  ZT_TRY_VOID(validate_model_transaction_envelope(envelope, model_envelope_limits()));
  return envelope;
}

core::Expected<graph::GraphOp> model_op_from_wire(const WireModelOp& op) {
  return std::visit(
      [](const auto& o) -> core::Expected<graph::GraphOp> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::same_as<T, wire_op::DefineKernelNode>) {
          auto kernel_node = ZT_TRY(kernel_node_from_wire(o.node));
          return graph::op::DefineKernelNode(std::move(kernel_node));
        } else if constexpr (std::same_as<T, wire_op::SetValue>) {
          const core::RawId target = ZT_TRY(semantic_id_from_wire(o.target));
          auto value_literal = ZT_TRY(value_literal_from_wire(o.value));
          return graph::op::SetValue{std::move(value_literal), target};
        } else if constexpr (std::same_as<T, wire_op::Connect>) {
          const core::RawId from = ZT_TRY(semantic_id_from_wire(o.from));
          const core::RawId to = ZT_TRY(semantic_id_from_wire(o.to));
          const graph::EdgeKind kind = graph_edge_kind(o.edge);
          if (!graph::edge_kind_admits(kind, from.kind, to.kind)) {
            return fail("model transaction edge endpoints violate the closed graph edge schema");
          }
          return graph::op::Connect{from, to, kind};
        } else if constexpr (std::same_as<T, wire_op::RemoveNode>) {
          auto semantic_id = ZT_TRY(semantic_id_from_wire(o.id));
          return graph::op::RemoveNode{std::move(semantic_id)};
        } else if constexpr (std::same_as<T, wire_op::DefineModelView>) {
          auto ontology_view = ZT_TRY(build_ontology_view(o.view));
          return ontology_view_definition(std::move(ontology_view));
        } else {
          auto canonical_ulid = ZT_TRY(parse_canonical_ulid(o.ulid));
          return graph::op::RemoveModelView{std::move(canonical_ulid),
                                            std::string(kModelViewSchema)};
        }
      },
      op);
}

core::Expected<graph::GraphPrecondition> model_precondition_from_wire(
    const WireModelPrecondition& precondition) {
  if (const auto* equals = std::get_if<wire_precondition::ValueEquals>(&precondition)) {
    const core::RawId target = ZT_TRY(semantic_id_from_wire(equals->target));
    auto value_literal = ZT_TRY(value_literal_from_wire(equals->expected));
    return graph::precondition::ValueEquals{std::move(value_literal), target};
  }
  return graph::precondition::RevisionIs{
      std::get<wire_precondition::RevisionIs>(precondition).revision};
}

core::Expected<WireModelOp> model_op_to_wire(const graph::GraphOp& op) {
  return std::visit(
      [](const auto& o) -> core::Expected<WireModelOp> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::same_as<T, graph::op::AddNode>) {
          // The wire carries kernel nodes only, each with its definition.
          return fail("model transaction cannot add a node without a kernel definition");
        } else if constexpr (std::same_as<T, graph::op::DefineKernelNode>) {
          auto kernel_node = ZT_TRY(kernel_node_to_wire(o.definition()));
          return wire_op::DefineKernelNode{std::move(kernel_node)};
        } else if constexpr (std::same_as<T, graph::op::SetValue>) {
          WireId target = ZT_TRY(wire_id_of(o.target));
          auto value_literal = ZT_TRY(value_literal_to_wire(o.value));
          return wire_op::SetValue{std::move(target), std::move(value_literal)};
        } else if constexpr (std::same_as<T, graph::op::Connect>) {
          const std::optional<WireEdgeKind> kind = wire_edge_kind_of(o.kind);
          if (!kind) {
            std::string message = "model transaction cannot connect edge kind ";
            message += graph::display_edge_kind(o.kind);
            return fail(message);
          }
          WireId from = ZT_TRY(wire_id_of(o.from));
          auto wire_id = ZT_TRY(wire_id_of(o.to));
          return wire_op::Connect{std::move(from), std::move(wire_id), *kind};
        } else if constexpr (std::same_as<T, graph::op::RemoveNode>) {
          auto wire_id = ZT_TRY(wire_id_of(o.id));
          return wire_op::RemoveNode{std::move(wire_id)};
        } else if constexpr (std::same_as<T, graph::op::DefineModelView>) {
          const std::optional<OntologyView> view = ontology_view_of_definition(o);
          if (!view) {
            return fail("model transaction cannot define ontology schema `" + o.view.name + "`");
          }
          auto id_list = ZT_TRY(wire_id_list(view->members));
          auto list = ZT_TRY(wire_id_list(view->boundary));
          WireModelView wire{core::ulid_text(view->ulid), std::move(id_list), std::move(list)};
          return wire_op::DefineModelView{std::move(wire)};
        } else {
          // The wire names a removed view by its ULID alone, under the one
          // schema key it can define.
          if (o.name != kModelViewSchema) {
            return fail("model transaction cannot remove ontology schema `" + o.name + "`");
          }
          return wire_op::RemoveModelView{core::ulid_text(o.ulid)};
        }
      },
      op);
}

core::Expected<WireModelPrecondition> model_precondition_to_wire(
    const graph::GraphPrecondition& precondition) {
  if (const auto* equals = std::get_if<graph::precondition::ValueEquals>(&precondition)) {
    WireId target = ZT_TRY(wire_id_of(equals->target));
    auto value_literal = ZT_TRY(value_literal_to_wire(equals->value));
    return wire_precondition::ValueEquals{std::move(target), std::move(value_literal)};
  }
  return wire_precondition::RevisionIs{
      std::get<graph::precondition::RevisionIs>(precondition).revision};
}

core::Expected<void> check_model_op_limits(const WireModelOp& op, const DecoderLimits& limits) {
  if (const auto* define = std::get_if<wire_op::DefineKernelNode>(&op)) {
    return check_wire_node_limits(define->node, limits);
  }
  if (const auto* set = std::get_if<wire_op::SetValue>(&op)) {
    return check_wire_literal_limits(set->value, limits);
  }
  return {};
}

core::Expected<void> check_model_view_duplicates(WireModelOp& op) {
  auto* define = std::get_if<wire_op::DefineModelView>(&op);
  if (define == nullptr) return {};
  const auto sorted_unique = [](std::vector<WireId>& ids) {
    std::ranges::stable_sort(ids, WireIdOrder{});
    return std::ranges::adjacent_find(ids) == ids.end();
  };
  if (!sorted_unique(define->view.members)) {
    return fail("model transaction contains a duplicate model-view member ID");
  }
  if (!sorted_unique(define->view.boundary)) {
    return fail("model transaction contains a duplicate model-view boundary ID");
  }
  return {};
}

std::size_t op_expression_nodes(const WireModelOp& op) {
  const WireNodeDefinition* definition = op_node_definition(op);
  return definition == nullptr ? 0 : wire_node_expression_sizes(*definition).nodes;
}

}  // namespace zentar::artifact

namespace zentar {
template class core::Variant<artifact::wire_op::DefineKernelNode, artifact::wire_op::SetValue,
                             artifact::wire_op::Connect, artifact::wire_op::RemoveNode,
                             artifact::wire_op::DefineModelView,
                             artifact::wire_op::RemoveModelView>;
}  // namespace zentar
