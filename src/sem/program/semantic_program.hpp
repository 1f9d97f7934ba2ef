#pragma once
// The admitted program of one Model view: an immutable, self-contained copy
// of what the view holds, with the spatial facts admission derived from it.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "graph/kernel_definition.hpp"
#include "graph/records.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "sem/program/geometry_document.hpp"

namespace zentar::sem {

// Definitions are immutable once made, so the program shares them with the
// snapshot it was admitted from instead of copying their expression graphs;
// nothing in the program refers to the store itself.
using DefinitionMap =
    std::map<core::RawId, std::shared_ptr<const graph::KernelDefinition>, graph::RawIdOrder>;
using ParameterValues = std::map<core::RawId, core::ValueLiteral, graph::RawIdOrder>;
using DomainSupport = schema::ExpressionSupport<core::RawId>;
using DomainSupports = std::map<core::RawId, DomainSupport, graph::RawIdOrder>;
// One interval per axis, in axis order.
using CartesianBounds =
    std::map<core::RawId, std::vector<schema::CoordinateInterval>, graph::RawIdOrder>;

struct SemanticProgram {
  core::Ulid model_view;
  std::uint64_t revision = 0;
  DefinitionMap definitions;                 // every member of the view
  ParameterValues parameter_values;          // the current value of every Parameter that has one
  std::vector<graph::GraphEdge> edges;       // both ends members, in store edge order
  graph::RawIdSet boundary;                  // the view's boundary set
  DomainSupports domain_supports;            // every Domain that passed the spatial rules
  CartesianBounds cartesian_bounds;          // every admitted Cartesian box
  GeometryArtifacts geometry_artifacts;      // by digest; empty without a geometry bundle
  GeometryConnections geometry_connections;  // Connections between geometry boundaries
};

// The definition of `id`, or null when it is not a member.
const graph::KernelDefinition* find_definition(const DefinitionMap& definitions,
                                               const core::RawId& id);
// The definition of `id` when it is a `T`; null otherwise.
template <class T>
const T* find_definition_as(const DefinitionMap& definitions, const core::RawId& id) {
  const graph::KernelDefinition* definition = find_definition(definitions, id);
  return definition == nullptr ? nullptr : std::get_if<T>(definition);
}
// Whether `id` is a ClockDomain of the periodic kind.
bool is_periodic_clock(const DefinitionMap& definitions, const core::RawId& id);
// The Domain definition of the Domain with this ULID, or null.
const schema::DomainDefinition* find_domain(const DefinitionMap& definitions,
                                            const core::Ulid& domain);

// The targets of the edges of `kind` leaving `source`, in identity order.
// `edges` must be in store edge order (source first), as a program's are.
graph::RawIdSet edge_targets(std::span<const graph::GraphEdge> edges, const core::RawId& source,
                             graph::EdgeKind kind);
// The sources of the edges of `kind` entering `target`, in identity order.
graph::RawIdSet edge_sources(std::span<const graph::GraphEdge> edges, const core::RawId& target,
                             graph::EdgeKind kind);

}  // namespace zentar::sem
