#pragma once
// The model transaction envelope "zentar.model-transaction-envelope/v45":
// one change of the semantic graph store as a canonical record (operations
// in the order they apply, optimistic preconditions and a label), its
// writer and digest, its strict reader with its checks, and the conversions
// between it and a graph transaction in both directions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/envelope.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/literal.hpp"
#include "core/expected.hpp"
#include "core/variant.hpp"
#include "graph/operation.hpp"

namespace zentar::artifact {

inline constexpr std::string_view kModelTransactionEnvelopeSchema =
    "zentar.model-transaction-envelope/v45";

namespace wire_op {
struct DefineKernelNode {
  WireNode node;
  friend bool operator==(const DefineKernelNode&, const DefineKernelNode&) = default;
};
struct SetValue {
  WireId target;
  WireValueLiteral value;
  friend bool operator==(const SetValue&, const SetValue&) = default;
};
// The edge kind is the member `edge` here, not `kind` as in WireEdge.
struct Connect {
  WireId from;
  WireId to;
  WireEdgeKind edge = WireEdgeKind::DefinedOn;
  friend bool operator==(const Connect&, const Connect&) = default;
};
struct RemoveNode {
  WireId id;
  friend bool operator==(const RemoveNode&, const RemoveNode&) = default;
};
struct DefineModelView {
  WireModelView view;
  friend bool operator==(const DefineModelView&, const DefineModelView&) = default;
};
struct RemoveModelView {
  std::string ulid;
  friend bool operator==(const RemoveModelView&, const RemoveModelView&) = default;
};
}  // namespace wire_op

// Tagged by `op`; the variant index is the declaration order.
using WireModelOp =
    core::Variant<wire_op::DefineKernelNode, wire_op::SetValue, wire_op::Connect,
                  wire_op::RemoveNode, wire_op::DefineModelView, wire_op::RemoveModelView>;

namespace wire_precondition {
struct ValueEquals {
  WireId target;
  WireValueLiteral expected;
  friend bool operator==(const ValueEquals&, const ValueEquals&) = default;
};
struct RevisionIs {
  std::uint64_t revision = 0;
  friend bool operator==(const RevisionIs&, const RevisionIs&) = default;
};
}  // namespace wire_precondition

// Tagged by `condition`.
using WireModelPrecondition =
    std::variant<wire_precondition::ValueEquals, wire_precondition::RevisionIs>;

struct WireModelTransactionEnvelope {
  std::string schema;
  std::string encoding;
  std::string label;
  std::vector<WireModelOp> ops;  // in the order they apply
  std::vector<WireModelPrecondition> preconditions;
  friend bool operator==(const WireModelTransactionEnvelope&,
                         const WireModelTransactionEnvelope&) = default;
};

WriteResult write_wire(std::string& out, const WireModelOp& op);
WriteResult write_wire(std::string& out, const WireModelPrecondition& precondition);
ReadResult<WireModelOp> read_wire_model_op(const JsonValue& value);
ReadResult<WireModelPrecondition> read_wire_model_precondition(const JsonValue& value);
ReadResult<WireModelTransactionEnvelope> read_wire_model_transaction_envelope(
    const JsonValue& value);

core::Expected<std::string> encode_model_transaction_envelope(
    const WireModelTransactionEnvelope& envelope);
// The artifact digest of the full record; there is no reduced form.
core::Expected<ArtifactDigest> model_transaction_envelope_digest(
    const WireModelTransactionEnvelope& envelope);
core::Expected<WireModelTransactionEnvelope> decode_model_transaction_envelope(
    std::string_view bytes, const DecoderLimits& limits);
// Counts before any conversion; sorts the member and boundary lists of
// view definitions and the definition lists of expressions, never the
// operations or preconditions.
core::Expected<void> validate_model_transaction_envelope(WireModelTransactionEnvelope& envelope,
                                                         const DecoderLimits& limits);
// Preconditions before operations, both in wire order, label unchanged.
core::Expected<graph::GraphTransaction> transaction_from_wire(
    const WireModelTransactionEnvelope& envelope);
core::Expected<WireModelTransactionEnvelope> model_transaction_envelope(
    const graph::GraphTransaction& transaction);

// --- One operation or precondition --------------------------------------------

core::Expected<graph::GraphOp> model_op_from_wire(const WireModelOp& op);
core::Expected<graph::GraphPrecondition> model_precondition_from_wire(
    const WireModelPrecondition& precondition);
// A view is written only under the schema key "zentar.model/v1".
core::Expected<WireModelOp> model_op_to_wire(const graph::GraphOp& op);
core::Expected<WireModelPrecondition> model_precondition_to_wire(
    const graph::GraphPrecondition& precondition);
// The node limits of a defined node, the literal limits of a set value.
core::Expected<void> check_model_op_limits(const WireModelOp& op, const DecoderLimits& limits);
// Sorts a view definition's members and boundary and refuses repeats.
core::Expected<void> check_model_view_duplicates(WireModelOp& op);
// The expression nodes an operation carries.
std::size_t op_expression_nodes(const WireModelOp& op);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// transaction_envelope.cpp.
namespace zentar {
extern template class core::Variant<
    artifact::wire_op::DefineKernelNode, artifact::wire_op::SetValue, artifact::wire_op::Connect,
    artifact::wire_op::RemoveNode, artifact::wire_op::DefineModelView,
    artifact::wire_op::RemoveModelView>;
}  // namespace zentar
