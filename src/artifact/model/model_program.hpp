#pragma once
// The program of a compiled Model: a stored model envelope together with the
// geometry artifacts it was compiled against, replayed exactly into the
// semantic program the API layer writes, renders and runs.

#include <string>
#include <vector>

#include "artifact/model/envelope.hpp"
#include "artifact/model/json_names.hpp"
#include "core/expected.hpp"
#include "sem/program/geometry_document.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::artifact {

// What the compile road stores for a Model: its envelope and the closed
// bundle of geometry artifacts its geometry Domains reference (empty for a
// Model without geometry).
struct CompiledModel {
  WireModelEnvelope envelope;
  std::vector<sem::GeometryDocument> geometry_artifacts;
};

// Identity, transaction, restoration at the recorded revision and admission
// against the stored geometry; the admitted view and revision must be the
// identity's. Admission failures become one ZT0901 diagnostic naming each
// message ("cannot replay canonical Model artifact: a; b").
core::Expected<sem::SemanticProgram> replay_compiled_model(const CompiledModel& model);

// The program of a compiled Model for the API layer: a Model without
// geometry is admitted from its envelope alone; one with geometry is
// replayed exactly, and its first diagnostic is the one reported.
core::Expected<sem::SemanticProgram> model_semantic_program(const CompiledModel& model);

// The envelope bytes of a Model that replays; the replay's diagnostic
// otherwise.
core::Expected<std::string> admitted_model_envelope_bytes(const CompiledModel& model);
// The `model_sha256` of a Model that replays, which rendering compares byte
// for byte with the one it recorded.
core::Expected<ArtifactDigest> admitted_model_sha256(const CompiledModel& model);

}  // namespace zentar::artifact
