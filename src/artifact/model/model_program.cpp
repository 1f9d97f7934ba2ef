#include "artifact/model/model_program.hpp"

#include <utility>

#include "core/diagnostic.hpp"
#include "graph/transaction.hpp"
#include "sem/program/admission.hpp"
#include "sem/program/geometry_admission.hpp"

namespace zentar::artifact {

namespace {

// The envelope's transaction restored at its revision and admitted against
// the Model's own geometry bundle.
core::ExpectedMany<sem::SemanticProgram> admit_with_geometry(const CompiledModel& model) {
  // Without artifacts the Model is admitted with no bundle at all, exactly
  // as its envelope alone admits.
  if (model.geometry_artifacts.empty()) return admit_model_envelope(model.envelope);
  ModelEnvelopeTransaction decoded = ZT_TRY(decode_model_envelope_transaction(model.envelope));
  const graph::GraphStore store = ZT_TRY(graph::restore_graph_snapshot(
      std::move(decoded.transaction), model.envelope.source_revision));
  sem::GeometryBundle bundle;
  bundle.reserve(model.geometry_artifacts.size());
  for (const sem::GeometryDocument& document : model.geometry_artifacts)
    bundle.push_back(&document);
  return sem::admit_semantic_program(store.snapshot(), decoded.model_ulid, bundle);
}

core::Diagnostic first_or_empty(std::vector<core::Diagnostic> diagnostics) {
  if (diagnostics.empty()) {
    return core::new_error_diagnostic("ZT0901", "Model replay failed without a diagnostic");
  }
  return std::move(diagnostics.front());
}

}  // namespace

core::Expected<sem::SemanticProgram> replay_compiled_model(const CompiledModel& model) {
  const ModelEnvelopeIdentity identity = ZT_TRY(model_envelope_identity(model.envelope));
  auto program = admit_with_geometry(model);
  if (!program) return std::unexpected(replay_admission_diagnostic(program.error()));
  return check_replayed_identity(std::move(*program), identity);
}

core::Expected<sem::SemanticProgram> model_semantic_program(const CompiledModel& model) {
  if (model.geometry_artifacts.empty()) {
    auto program = admit_model_envelope(model.envelope);
    if (!program) return std::unexpected(first_or_empty(std::move(program).error()));
    return std::move(*program);
  }
  const ModelEnvelopeIdentity identity = ZT_TRY(model_envelope_identity(model.envelope));
  auto program = admit_with_geometry(model);
  if (!program) return std::unexpected(first_or_empty(std::move(program).error()));
  return check_replayed_identity(std::move(*program), identity);
}

core::Expected<std::string> admitted_model_envelope_bytes(const CompiledModel& model) {
  std::string bytes = ZT_TRY(encode_model_envelope(model.envelope));
  ZT_TRY_VOID(replay_compiled_model(model));
  return bytes;
}

core::Expected<ArtifactDigest> admitted_model_sha256(const CompiledModel& model) {
  ZT_TRY_VOID(replay_compiled_model(model));
  return model_envelope_digest(model.envelope);
}

}  // namespace zentar::artifact
