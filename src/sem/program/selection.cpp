#include "sem/program/selection.hpp"

#include <utility>
#include <variant>

#include "core/value_literal.hpp"
#include "schema/kernel/typing/semantic_symbols.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/numerical_residuals.hpp"

namespace zentar::sem {

using core::OntologyKind;
using core::RawId;

namespace {

std::vector<core::Diagnostic> one(core::Diagnostic diagnostic) {
  std::vector<core::Diagnostic> list;
  list.push_back(std::move(diagnostic));
  return list;
}

}  // namespace

core::ExpectedMany<TypedExpression> select_relation_residuals(const SemanticProgram& program,
                                                              const core::Ulid& relation) {
  const RawId key{OntologyKind::Relation, relation};
  const auto* definition = find_definition_as<graph::RelationDefinition>(program.definitions, key);
  if (definition == nullptr) {
    return std::unexpected(
        one(semantic_node_error(key, "selected node is not an accepted Relation")));
  }
  // The scope is settled before projecting, so an ambiguous Relation is
  // refused for what it is rather than for a later typing symptom.
  const graph::RawIdSet scopes = edge_targets(program.edges, key, graph::EdgeKind::AppliesOn);
  if (scopes.size() > 1) {
    return std::unexpected(one(
        semantic_node_error(key, "accepted Relation unexpectedly has multiple spatial scopes")));
  }
  const std::optional<RawId> scope =
      scopes.empty() ? std::nullopt : std::optional<RawId>(*scopes.begin());
  auto residuals = project_numerical_residuals(program, key);
  if (!residuals) return std::unexpected(one(std::move(residuals).error()));
  return type_program_expression(program, std::move(*residuals), key, scope,
                                 definition->initial
                                     ? schema::RootContract::NumericAlternate
                                     : schema::RootContract::ScopedNumericResiduals);
}

core::Expected<std::span<const schema::CoordinateInterval>> select_cartesian_box_domain(
    const SemanticProgram& program, const core::Ulid& domain) {
  const RawId key{OntologyKind::Domain, domain};
  const auto found = program.cartesian_bounds.find(key);
  if (found == program.cartesian_bounds.end()) {
    return std::unexpected(
        semantic_node_error(key, "selected Domain is not an accepted Cartesian box"));
  }
  return std::span<const schema::CoordinateInterval>(found->second);
}

std::optional<core::DynQuantity> nominal_parameter_quantity(const SemanticProgram& program,
                                                            const core::Ulid& parameter) {
  const auto found = program.parameter_values.find(RawId{OntologyKind::Parameter, parameter});
  if (found == program.parameter_values.end()) return std::nullopt;
  return core::literal_real_quantity(found->second);
}

core::ExpectedMany<TypedExpression> select_event_guard(const SemanticProgram& program,
                                                       const core::Ulid& activation) {
  const RawId key{OntologyKind::Activation, activation};
  const auto* definition =
      find_definition_as<schema::ActivationDefinition>(program.definitions, key);
  if (definition == nullptr) {
    return std::unexpected(
        one(semantic_node_error(key, "selected Event Activation is outside the Model")));
  }
  const auto* event = std::get_if<schema::activation::Event>(&definition->kind);
  if (event == nullptr) {
    return std::unexpected(one(semantic_node_error(key, "selected Activation is not an Event")));
  }
  return type_program_expression(program, event->guard, key, std::nullopt,
                                 schema::RootContract::ScopedRealScalarResiduals);
}

core::Expected<const DomainSupport*> select_observable_support(const SemanticProgram& program,
                                                               const core::Ulid& observable) {
  const RawId key{OntologyKind::Observable, observable};
  if (find_definition_as<schema::ObservableDefinition>(program.definitions, key) == nullptr) {
    return std::unexpected(semantic_node_error(key, "Observable is outside the selected Model"));
  }
  for (const graph::GraphEdge& edge : program.edges) {
    if (edge.from != key || edge.kind != graph::EdgeKind::DefinedOn) continue;
    const auto found = program.domain_supports.find(edge.to);
    if (found != program.domain_supports.end()) return &found->second;
  }
  return nullptr;
}

std::optional<DomainSupport> defined_on_support(const RawId& node,
                                                std::span<const graph::GraphEdge> edges,
                                                const DomainSupports& supports) {
  const DefinitionMap no_definitions;
  const ProgramSymbolEnvironment environment(AdmissionContext{no_definitions, edges, supports});
  return schema::defined_on_support(environment, node);
}

std::optional<core::ValueType> symbol_value_type(const SemanticProgram& program,
                                                 const schema::ExprSymbol& symbol) {
  const ProgramSymbolEnvironment environment(
      AdmissionContext{program.definitions, program.edges, program.domain_supports});
  auto typed = schema::type_semantic_symbol(symbol, environment);
  if (!typed) return std::nullopt;
  return std::move(typed->value_type);
}

std::optional<GeometryRegionRef> geometry_region_of_domain(const SemanticProgram& program,
                                                           const RawId& node) {
  const auto* domain = find_definition_as<schema::DomainDefinition>(program.definitions, node);
  if (domain == nullptr) return std::nullopt;
  const auto* region = std::get_if<schema::domain_kind::GeometryRegion>(&domain->kind);
  if (region == nullptr) return std::nullopt;
  const auto artifact = program.geometry_artifacts.find(region->geometry);
  if (artifact == program.geometry_artifacts.end()) return std::nullopt;
  return GeometryRegionRef{&artifact->second, region->entity_set};
}

bool is_geometry_domain(const RawId& node, const DefinitionMap& definitions) {
  const auto* domain = find_definition_as<schema::DomainDefinition>(definitions, node);
  return domain != nullptr &&
         (std::holds_alternative<schema::domain_kind::GeometryRegion>(domain->kind) ||
          std::holds_alternative<schema::domain_kind::GeometryBoundary>(domain->kind));
}

}  // namespace zentar::sem
