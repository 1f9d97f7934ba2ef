#include "sem/interpreter/entity_path.hpp"

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

core::GraphPath entity_graph_path(const core::RawId& id) {
  return semantic_node_graph_path(id.ulid, id.kind);
}

}  // namespace zentar::sem
