#pragma once
// Read access to one node of an admitted program. Numerical admission, the
// time lowering, the evaluators and the API select a node by ULID through
// these operations and get borrowed program data or a freshly typed graph;
// a stale or foreign ULID yields a diagnostic on that node, never a crash.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "graph/records.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/program/program_typing.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The Relation's residuals, one root per equation in equation order, typed
// on its AppliesOn scope (if any).
core::ExpectedMany<TypedExpression> select_relation_residuals(const SemanticProgram& program,
                                                              const core::Ulid& relation);

// The axis intervals of an admitted Cartesian box, in axis order.
core::Expected<std::span<const schema::CoordinateInterval>> select_cartesian_box_domain(
    const SemanticProgram& program, const core::Ulid& domain);

// The Parameter's value as a quantity; none unless it is a real scalar.
std::optional<core::DynQuantity> nominal_parameter_quantity(const SemanticProgram& program,
                                                            const core::Ulid& parameter);

// The guard of an Event Activation, each root a real invariant scalar.
core::ExpectedMany<TypedExpression> select_event_guard(const SemanticProgram& program,
                                                       const core::Ulid& activation);

// The admitted support of the Observable's first DefinedOn Domain that has
// one; none (not a failure) when no such Domain exists.
core::Expected<const DomainSupport*> select_observable_support(const SemanticProgram& program,
                                                               const core::Ulid& observable);

// The one Coordinates, Volume or Boundary support among the node's DefinedOn
// Domains; none when there is none or more than one.
std::optional<DomainSupport> defined_on_support(const core::RawId& node,
                                                std::span<const graph::GraphEdge> edges,
                                                const DomainSupports& supports);

// The value type of a symbol in the program; none when it does not type.
std::optional<core::ValueType> symbol_value_type(const SemanticProgram& program,
                                                 const schema::ExprSymbol& symbol);

// A geometry-region Domain's artifact, as admission kept it, and the name of
// its entity set; none for any other node or an artifact the program lacks.
struct GeometryRegionRef {
  const GeometryDefinition* geometry = nullptr;
  std::string_view entity_set;
};
std::optional<GeometryRegionRef> geometry_region_of_domain(const SemanticProgram& program,
                                                           const core::RawId& node);

// Whether the node is a Domain of a geometry region or geometry boundary.
bool is_geometry_domain(const core::RawId& node, const DefinitionMap& definitions);

}  // namespace zentar::sem
