#pragma once
// Admission of Relations and records. A Relation applies on at most one
// Domain, is activated exactly once (never, when initial), depends exactly
// on what its expression reads, and reads Pre, Next and Derivative only as
// its activation allows; its expression is typed against the program. A
// RecordInstance binds every member of a declared Record once with a value of
// exactly the declared type, and a bus of Fields owns them directly with one
// common temporal ownership.

#include <vector>

#include "core/diagnostic.hpp"
#include "sem/program/program_typing.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Every Relation in identity order; appends and goes on.
void admit_relations(const AdmissionContext& context, std::vector<core::Diagnostic>& diagnostics);

// Every Record and RecordInstance in identity order; appends and goes on.
void admit_records(const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
                   std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
