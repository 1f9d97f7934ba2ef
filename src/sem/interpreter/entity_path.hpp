#pragma once
// Graph paths that name one definition of an admitted program.

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"

namespace zentar::sem {

// "semantic", the kind's name, then "Kind:ULID".
core::GraphPath entity_graph_path(const core::RawId& id);

}  // namespace zentar::sem
