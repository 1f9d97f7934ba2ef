#pragma once
// The structure of lumped physical networks: a scalar physical Domain is no
// spatial support, each scalar physical Port names one, has one owning
// Relation and one Connection and is not on the model-root boundary, and a
// scalar physical Relation is a plain algebraic or first-order differential
// equation under one continuous Activation, without spatial scope.

#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "graph/records.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Whether `id` names a Port whose payload is scalar physical.
bool is_scalar_physical_port(const DefinitionMap& definitions, const core::RawId& id);

void admit_scalar_physical_nodes(const DefinitionMap& definitions,
                                 std::span<const graph::GraphEdge> edges,
                                 const graph::RawIdSet& boundary,
                                 std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
