#include "sem/program/admission.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/ontology.hpp"
#include "sem/program/activations.hpp"
#include "sem/program/connections.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/fields.hpp"
#include "sem/program/geometry_admission.hpp"
#include "sem/program/nominal_values.hpp"
#include "sem/program/observables.hpp"
#include "sem/program/port_admission.hpp"
#include "sem/program/relation_admission.hpp"
#include "sem/program/scalar_physical.hpp"
#include "sem/program/signals.hpp"
#include "sem/program/spatial_domains.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::RawId;

// The edge kinds that bind a node to its model (DefinedOn to ClockedBy); an
// edge of these kinds must stay inside the view, the later kinds may leave it.
bool is_view_closed_edge(graph::EdgeKind kind) {
  return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(graph::EdgeKind::ClockedBy);
}

void collect_members(const graph::GraphFederation& store, const graph::ModelView& view,
                     SemanticProgram& program, std::vector<Diagnostic>& diagnostics) {
  for (const RawId& member : view.members) {
    const graph::NodeRecord* node = store.node(member);
    if (node == nullptr) {
      diagnostics.push_back(core::diagnostic_with_graph_path(
          core::new_error_diagnostic("ZT0101",
                                     fmt::format("ModelView member {} is absent from the snapshot",
                                                 core::display_raw_id(member))),
          semantic_node_graph_path(member.ulid, member.kind)));
      continue;
    }
    if (node->definition == nullptr) {
      diagnostics.push_back(semantic_node_error(
          member, "ModelView member has no complete Semantic Kernel definition"));
      continue;
    }
    program.definitions.emplace(member, node->definition);
    if (!node->value.has_value()) continue;
    if (!std::holds_alternative<graph::ParameterDefinition>(*node->definition)) {
      diagnostics.push_back(semantic_node_error(
          member,
          "only Parameter nodes own revision-local values; use initial Relations for Fields"));
      continue;
    }
    program.parameter_values.emplace(member, *node->value);
  }
}

void collect_edges(const graph::GraphFederation& store, const graph::ModelView& view,
                   SemanticProgram& program, std::vector<Diagnostic>& diagnostics) {
  const graph::EdgeSet& edges = store.edges();
  for (const graph::GraphEdge& edge : edges) {
    if (view.members.contains(edge.from) && view.members.contains(edge.to)) {
      program.edges.push_back(edge);
    }
  }
  // Store edges are ordered by source first, so each member's outgoing edges
  // are one run found by one search.
  for (const RawId& member : view.members) {
    for (auto edge = edges.lower_bound(graph::GraphEdge{member, RawId{}, graph::EdgeKind{}});
         edge != edges.end() && edge->from == member; ++edge) {
      if (!is_view_closed_edge(edge->kind) || view.members.contains(edge->to)) continue;
      diagnostics.push_back(semantic_node_error(
          member, fmt::format("{} edge from {} leaves the selected ModelView at {}",
                              graph::display_edge_kind(edge->kind), core::display_raw_id(member),
                              core::display_raw_id(edge->to))));
    }
  }
}

}  // namespace

core::ExpectedMany<SemanticProgram> admit_semantic_program(const graph::GraphFederation& store,
                                                           const core::Ulid& view_ulid) {
  return admit_semantic_program(store, view_ulid, std::nullopt);
}

core::ExpectedMany<SemanticProgram> admit_semantic_program(
    const graph::GraphFederation& store, const core::Ulid& view_ulid,
    const std::optional<GeometryBundle>& bundle) {
  const graph::ModelView* view = store.view(kModelViewName, view_ulid);
  if (view == nullptr) {
    std::vector<Diagnostic> missing;
    missing.push_back(core::diagnostic_with_graph_path(
        core::new_error_diagnostic(
            "ZT0203", fmt::format("ModelView {} does not exist at the selected revision",
                                  core::display_ontology_view_id(core::OntologyViewId{
                                      std::string(kModelViewName), view_ulid}))),
        model_view_graph_path(view_ulid)));
    return std::unexpected(std::move(missing));
  }

  SemanticProgram program;
  std::vector<Diagnostic> diagnostics;
  collect_members(store, *view, program, diagnostics);
  collect_edges(store, *view, program, diagnostics);
  admit_nominal_values(program.definitions, diagnostics);
  admit_records(program.definitions, program.edges, diagnostics);

  const SpatialInputs spatial{program.definitions, program.parameter_values, program.edges};
  const graph::RawIdSet failed_domains = admit_spatial_domains(
      spatial, program.cartesian_bounds, program.domain_supports, diagnostics);
  // Only a bundle that is not exactly the referenced artifacts ends
  // admission early: nothing after it could be trusted.
  std::optional<GeometryFacts> geometry;
  if (bundle) {
    std::vector<Diagnostic> closure = check_geometry_bundle_closure(program.definitions, *bundle);
    if (!closure.empty()) {
      std::ranges::move(closure, std::back_inserter(diagnostics));
      return std::unexpected(std::move(diagnostics));
    }
    geometry = admit_geometry(GeometryInputs{program.definitions, program.edges, failed_domains},
                              *bundle, program, diagnostics);
  }
  const graph::RawIdSet no_regions;
  admit_coordinate_products(spatial, failed_domains,
                            geometry ? geometry->cartesian_regions : no_regions,
                            program.domain_supports, diagnostics);

  const AdmissionContext admission{program.definitions, program.edges, program.domain_supports};
  admit_field_rules(admission, geometry ? &*geometry : nullptr, diagnostics);
  admit_relations(admission, diagnostics);
  admit_observables(program, diagnostics);
  admit_signal_activation(program.definitions, program.edges, diagnostics);
  admit_activations(admission, diagnostics);
  if (auto drivers = admit_signal_connections(program.definitions, program.edges, view->boundary);
      !drivers) {
    std::ranges::move(drivers.error(), std::back_inserter(diagnostics));
  }
  const GeometryBoundaryTable no_geometry;
  const GeometryBoundaryTable& geometry_boundaries = geometry ? geometry->boundaries : no_geometry;
  admit_connections(ConnectionInputs{program.definitions, program.edges, program.cartesian_bounds,
                                     geometry_boundaries},
                    diagnostics);
  graph::RawIdSet geometry_boundary_domains;
  for (const auto& entry : geometry_boundaries) geometry_boundary_domains.insert(entry.first);
  admit_boundary_physical_ports(program.definitions, program.edges, program.cartesian_bounds,
                                geometry_boundary_domains, diagnostics);
  admit_scalar_physical_nodes(program.definitions, program.edges, view->boundary, diagnostics);

  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  program.model_view = view_ulid;
  program.revision = store.revision();
  program.boundary = view->boundary;
  return program;
}

}  // namespace zentar::sem
