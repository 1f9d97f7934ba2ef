#pragma once
// The located diagnostics of program admission: the graph paths that name a
// semantic node, one node of its expression graph, or the Model view, and the
// builders that pair a code with the node path. Every rule of admission and
// of the selections over a program raises its node failures through these.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "graph/records.hpp"

namespace zentar::sem {

// The ontology schema of the Model view.
inline constexpr std::string_view kModelViewName = "zentar.model/v1";

// "semantic", the kind name, then "Kind:ULID".
core::GraphPath semantic_node_graph_path(const core::Ulid& node, core::OntologyKind kind);
// The node path, then "expression" and the node index in decimal.
core::GraphPath semantic_expression_graph_path(const core::Ulid& node, core::OntologyKind kind,
                                               std::uint32_t expression);
// "ontology-view", "zentar.model/v1", then the view's ULID text.
core::GraphPath model_view_graph_path(const core::Ulid& view);
graph::ModelViewKey model_view_key(const core::Ulid& view);

// ZT0302: a rule on one semantic node failed.
core::Diagnostic semantic_node_error(const core::Ulid& node, core::OntologyKind kind,
                                     std::string_view message);
// ZT0304: value types or dimensions that are combined or connected disagree.
core::Diagnostic node_type_error(const core::Ulid& node, core::OntologyKind kind,
                                 std::string_view message);
// ZT0305: the activation structure of a node is wrong.
core::Diagnostic node_activation_error(const core::Ulid& node, core::OntologyKind kind,
                                       std::string_view message);
// The name the evaluation side raises ZT0302 under.
core::Diagnostic semantic_evaluation_error(const core::Ulid& node, core::OntologyKind kind,
                                           std::string_view message);

// Shorthands over a node identity.
core::Diagnostic semantic_node_error(const core::RawId& node, std::string_view message);

// The form messages use when they print a whole set: the elements in order,
// each as "RawId { kind: Parameter, ulid: Ulid(N) }" with N the ULID as an
// unsigned decimal integer, separated by ", " between braces; "{}" when empty.
std::string debug_raw_id_set(const graph::RawIdSet& set);

}  // namespace zentar::sem
