#pragma once
// The model envelope "zentar.model-envelope/v45": the persistent, canonical
// form of a compiled Model (its kernel nodes, the current values of its
// Parameters, its typed edges and boundary Ports, with the Model's ULID and
// the graph revision it was taken at), its writer, its digest form and the
// identity by which every later artifact names a Model; and the way back:
// decoding under limits, validation (which puts every list into canonical
// order), conversion into one graph transaction, and admission.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/literal.hpp"
#include "artifact/model/node_definition.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "graph/operation.hpp"
#include "graph/records.hpp"
#include "graph/store.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::artifact {

inline constexpr std::string_view kModelEnvelopeSchema = "zentar.model-envelope/v45";
inline constexpr std::string_view kCanonicalJsonEncoding = "zentar.canonical-json/v1";
// The label of the transaction a stored Model is decoded into.
inline constexpr std::string_view kModelEnvelopeDecodeLabel = "decode zentar.model-envelope/v45";

// One kernel node.
struct WireNode {
  WireId id;
  WireNodeDefinition definition;
  friend bool operator==(const WireNode&, const WireNode&) = default;
};

// The current value of a Parameter.
struct WireValue {
  WireId target;
  WireValueLiteral value;
  friend bool operator==(const WireValue&, const WireValue&) = default;
};

WriteResult write_wire(std::string& out, const WireNode& node);
WriteResult write_wire(std::string& out, const WireValue& value);
ReadResult<WireNode> read_wire_node(const JsonValue& value);
ReadResult<WireValue> read_wire_value(const JsonValue& value);

// --- Node service shared by the two envelope validators -----------------------

// The expression nodes and roots a node definition carries, over all its
// expressions.
struct ExpressionSizes {
  std::size_t nodes = 0;
  std::size_t roots = 0;
};
ExpressionSizes wire_node_expression_sizes(const WireNodeDefinition& definition);

struct WireModelEnvelope {
  std::string schema;
  std::string encoding;
  std::uint64_t source_revision = 0;  // never 0 in a valid envelope
  std::string model_ulid;
  std::vector<WireNode> nodes;    // ascending by id once validated
  std::vector<WireValue> values;  // ascending by target once validated
  std::vector<WireEdge> edges;    // ascending by (from, to, kind) once validated
  std::vector<WireId> boundary;   // ascending once validated
  friend bool operator==(const WireModelEnvelope&, const WireModelEnvelope&) = default;
};

// The identity by which Plans, Results, Trajectories and references name a
// Model. The digest leaves the revision out, so equal content under the
// same ULID has one digest at every revision.
struct ModelEnvelopeIdentity {
  core::Ulid model_ulid;
  ArtifactDigest model_sha256;
  std::uint64_t source_revision = 0;
  friend bool operator==(const ModelEnvelopeIdentity&, const ModelEnvelopeIdentity&) = default;
};

// The canonical bytes of the full record, lists written in the order they
// hold (nothing is sorted or checked here).
core::Expected<std::string> encode_model_envelope(const WireModelEnvelope& envelope);
// The artifact digest of the digest form: the record without
// `source_revision`.
core::Expected<ArtifactDigest> model_envelope_digest(const WireModelEnvelope& envelope);
core::Expected<ModelEnvelopeIdentity> model_envelope_identity(const WireModelEnvelope& envelope);

struct ReplayedModel {
  ModelEnvelopeIdentity identity;
  sem::SemanticProgram program;
};

// Identity, then admission; the admitted view and revision must be the
// identity's (the digest is not compared).
core::Expected<ReplayedModel> replay_model_envelope(const WireModelEnvelope& envelope);

// The two steps every replay shares. A failed admission becomes one ZT0901
// diagnostic naming each message ("cannot replay canonical Model artifact:
// a; b"); an admitted program is accepted only at the identity's view and
// revision.
core::Diagnostic replay_admission_diagnostic(const std::vector<core::Diagnostic>& diagnostics);
core::Expected<sem::SemanticProgram> check_replayed_identity(sem::SemanticProgram program,
                                                             const ModelEnvelopeIdentity& identity);

// The checked envelope of a model held by the graph store: its node table in
// key order, its edges in list order and its boundary Ports. Validation puts
// every list into canonical order.
core::Expected<WireModelEnvelope> build_model_envelope(const core::Ulid& model,
                                                       std::uint64_t source_revision,
                                                       const graph::NodeTable& nodes,
                                                       std::span<const graph::GraphEdge> edges,
                                                       const graph::RawIdSet& boundary);

// Whether some node is a Domain of a geometry kind; the first node that does
// not convert is reported.
core::Expected<bool> model_envelope_has_geometry_domains(const WireModelEnvelope& envelope);

// Pre-scan, strict read ("invalid zentar.model-envelope/v45 JSON: ..."),
// then validation.
core::Expected<WireModelEnvelope> decode_model_envelope(std::string_view bytes,
                                                        const DecoderLimits& limits);
// Reads the record only; for decoders that validate themselves.
ReadResult<WireModelEnvelope> read_wire_model_envelope(const JsonValue& value);

// Counts, uniqueness, referential closure and the closed edge schema, in a
// fixed order; the first failure ends it. Sorts the lists into canonical
// order (they stay sorted even when a later check fails).
core::Expected<void> validate_model_envelope(WireModelEnvelope& envelope,
                                             const DecoderLimits& limits);

struct ModelEnvelopeTransaction {
  graph::GraphTransaction transaction;
  core::Ulid model_ulid;
};

// One complete transaction, labelled "decode zentar.model-envelope/v45",
// that defines every node, sets every value, connects every edge and defines
// the "zentar.model/v1" view. For a validated envelope.
core::ExpectedMany<ModelEnvelopeTransaction> decode_model_envelope_transaction(
    const WireModelEnvelope& envelope);

// The transaction restored at the envelope's revision and its Model view
// admitted, without geometry.
core::ExpectedMany<sem::SemanticProgram> admit_model_envelope(const WireModelEnvelope& envelope);

}  // namespace zentar::artifact
