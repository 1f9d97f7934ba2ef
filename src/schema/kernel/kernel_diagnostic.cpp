#include "schema/kernel/kernel_diagnostic.hpp"

#include <string>

namespace zentar::schema {

core::Details kernel_node_details(const core::Ulid& node, core::OntologyKind kind) {
  core::Details details;
  details.graph_path = core::GraphPath{{"semantic", std::string(core::display_ontology_kind(kind)),
                                        core::display_raw_id(core::RawId{kind, node})}};
  return details;
}

core::Diagnostic definition_diagnostic(std::string_view message) {
  return core::new_error_diagnostic("ZT0302", message);
}

}  // namespace zentar::schema
