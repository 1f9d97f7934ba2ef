#include "sem/program/diagnostics.hpp"

#include <string>

#include "schema/kernel/typing/structural_text.hpp"

namespace zentar::sem {

namespace {

core::Diagnostic node_error(core::Code code, const core::Ulid& node, core::OntologyKind kind,
                            std::string_view message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic(code, message),
                                          semantic_node_graph_path(node, kind));
}

}  // namespace

core::GraphPath semantic_node_graph_path(const core::Ulid& node, core::OntologyKind kind) {
  core::GraphPath path;
  path.segments.reserve(3);
  path.segments.emplace_back("semantic");
  path.segments.emplace_back(core::display_ontology_kind(kind));
  path.segments.push_back(core::display_raw_id(core::RawId{kind, node}));
  return path;
}

core::GraphPath semantic_expression_graph_path(const core::Ulid& node, core::OntologyKind kind,
                                               std::uint32_t expression) {
  core::GraphPath path = semantic_node_graph_path(node, kind);
  path.segments.emplace_back("expression");
  path.segments.push_back(std::to_string(expression));
  return path;
}

core::GraphPath model_view_graph_path(const core::Ulid& view) {
  return core::ontology_view_graph_path(kModelViewName, view);
}

graph::ModelViewKey model_view_key(const core::Ulid& view) {
  return graph::ModelViewKey{std::string(kModelViewName), view};
}

core::Diagnostic semantic_node_error(const core::Ulid& node, core::OntologyKind kind,
                                     std::string_view message) {
  return node_error("ZT0302", node, kind, message);
}

core::Diagnostic node_type_error(const core::Ulid& node, core::OntologyKind kind,
                                 std::string_view message) {
  return node_error("ZT0304", node, kind, message);
}

core::Diagnostic node_activation_error(const core::Ulid& node, core::OntologyKind kind,
                                       std::string_view message) {
  return node_error("ZT0305", node, kind, message);
}

core::Diagnostic semantic_evaluation_error(const core::Ulid& node, core::OntologyKind kind,
                                           std::string_view message) {
  return semantic_node_error(node, kind, message);
}

core::Diagnostic semantic_node_error(const core::RawId& node, std::string_view message) {
  return semantic_node_error(node.ulid, node.kind, message);
}

std::string debug_raw_id_set(const graph::RawIdSet& set) {
  std::string out = "{";
  bool first = true;
  for (const core::RawId& id : set) {
    if (!first) out += ", ";
    first = false;
    schema::structural::append_domain(id, out);
  }
  out += '}';
  return out;
}

}  // namespace zentar::sem
