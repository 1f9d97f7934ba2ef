#include "sem/program/observables.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <variant>

#include "schema/kernel/typing/observable_integral.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;

namespace {

using Observables = std::map<RawId, const schema::ObservableDefinition*, graph::RawIdOrder>;

Observables observables_of(const DefinitionMap& definitions) {
  Observables out;
  for (const auto& [key, definition] : definitions) {
    if (const auto* observable = std::get_if<schema::ObservableDefinition>(definition.get())) {
      out.emplace(key, observable);
    }
  }
  return out;
}

graph::RawIdSet observable_references(const schema::ExprDag& dag) {
  graph::RawIdSet references;
  for (const schema::ExprNode& node : dag.nodes()) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    if (symbol == nullptr) continue;
    if (const auto* observable = std::get_if<schema::symbol::Observable>(&symbol->symbol.value)) {
      references.insert(RawId{OntologyKind::Observable, observable->id});
    }
  }
  return references;
}

// A worklist topological sort over the references between Observables. A
// reference to a node that is no Observable of the program never resolves,
// so it leaves its referrers pending just like a cycle does; one diagnostic,
// on the least pending Observable, covers them all.
void check_reference_acyclicity(const Observables& observables,
                                std::vector<Diagnostic>& diagnostics) {
  std::map<RawId, std::size_t, graph::RawIdOrder> pending;
  std::map<RawId, std::vector<RawId>, graph::RawIdOrder> dependents;
  for (const auto& [key, observable] : observables) {
    const graph::RawIdSet references = observable_references(observable->expression);
    pending[key] = references.size();
    for (const RawId& reference : references) dependents[reference].push_back(key);
  }
  std::vector<RawId> worklist;
  for (const auto& [key, count] : pending) {
    if (count == 0) worklist.push_back(key);
  }
  while (!worklist.empty()) {
    const RawId resolved = worklist.back();
    worklist.pop_back();
    const auto found = dependents.find(resolved);
    if (found == dependents.end()) continue;
    for (const RawId& dependent : found->second) {
      if (--pending[dependent] == 0) worklist.push_back(dependent);
    }
  }
  const auto unresolved =
      std::ranges::find_if(pending, [](const auto& entry) { return entry.second != 0; });
  if (unresolved != pending.end()) {
    diagnostics.push_back(semantic_node_error(
        unresolved->first,
        "Observable references must form an acyclic graph of live derived quantities"));
  }
}

std::optional<DomainSupport> support_of(const DomainSupports& supports, const core::Ulid& domain) {
  const auto found = supports.find(RawId{OntologyKind::Domain, domain});
  if (found == supports.end()) return std::nullopt;
  return found->second;
}

// A spherical volume integrates over one radial coordinate interval that
// starts at the centre.
bool is_radial_interval(const SemanticProgram& program, const core::Ulid& domain) {
  const auto support = program.domain_supports.find(RawId{OntologyKind::Domain, domain});
  if (support == program.domain_supports.end()) return false;
  const auto* coordinates =
      std::get_if<schema::support::Coordinates<RawId>>(&support->second.value);
  if (coordinates == nullptr || coordinates->factors.size() != 1) return false;
  const auto* factor = find_definition_as<schema::DomainDefinition>(
      program.definitions, coordinates->factors.front().domain);
  if (factor == nullptr) return false;
  const auto* interval = std::get_if<schema::domain_kind::CoordinateInterval>(&factor->kind);
  return interval != nullptr && schema::coordinate_interval_lower(interval->interval).value == 0.0;
}

// The integral typing shared by admission and selection.
core::Expected<void> type_integral(const SemanticProgram& program, const RawId& key,
                                   const schema::ObservableDefinition& definition,
                                   const TypedExpression& typed) {
  const schema::ExprId root = typed.dag.roots().front();
  std::optional<schema::LimitTypes> limits;
  std::optional<DomainSupport> input;
  std::optional<DomainSupport> integrated;
  if (definition.reduction) {
    if (const auto& ids = definition.reduction->limits) {
      limits = schema::LimitTypes{typed.types.at(ids->first), typed.types.at(ids->second)};
    }
    input = support_of(program.domain_supports, definition.reduction->input.ulid);
    integrated = support_of(program.domain_supports, definition.reduction->domain.ulid);
  }
  return schema::type_observable_integral(
      definition, typed.types.at(root), limits, input, integrated,
      defined_on_support(key, program.edges, program.domain_supports));
}

void admit_observable(const SemanticProgram& program, const RawId& key,
                      const schema::ObservableDefinition& definition,
                      std::vector<Diagnostic>& diagnostics) {
  const auto& reduction = definition.reduction;
  if (reduction && reduction->kind == schema::ObservableReductionKind::SphericalVolumeIntegral &&
      !is_radial_interval(program, reduction->domain.ulid)) {
    diagnostics.push_back(semantic_node_error(
        key,
        "spherical volume measure requires one radial coordinate interval from zero to a "
        "positive radius"));
  }

  const graph::RawIdSet outputs = edge_targets(program.edges, key, graph::EdgeKind::DefinedOn);
  const std::optional<DomainSupport> output =
      defined_on_support(key, program.edges, program.domain_supports);
  if (!outputs.empty() && (outputs.size() != 1 || !output)) {
    diagnostics.push_back(
        semantic_node_error(key, "Observable output requires at most one admitted Domain"));
  }

  graph::RawIdSet expected_scope;
  if (reduction) expected_scope.insert(RawId{OntologyKind::Domain, reduction->domain.ulid});
  if (edge_targets(program.edges, key, graph::EdgeKind::AppliesOn) != expected_scope) {
    diagnostics.push_back(
        semantic_node_error(key, "Observable AppliesOn must name exactly its integration Domain"));
  }

  std::optional<RawId> scope;
  if (reduction) {
    scope = RawId{OntologyKind::Domain, reduction->input.ulid};
  } else if (output) {
    // Only Coordinates, Volume and Boundary supports are output supports,
    // and each names its Domain.
    scope = std::visit(
        [](const auto& s) -> RawId {
          if constexpr (requires { s.domain; }) {
            return s.domain;
          } else {
            return s.connection;
          }
        },
        output->value);
  }

  const AdmissionContext context{program.definitions, program.edges, program.domain_supports};
  const graph::RawIdSet symbols = admit_typed_expression(
      definition.expression, key, context, scope, schema::RootContract::Numeric, diagnostics);
  if (edge_targets(program.edges, key, graph::EdgeKind::DependsOn) != symbols) {
    diagnostics.push_back(semantic_node_error(
        key, "Observable dependencies differ from its retained expression symbols"));
  }

  const bool reads_event_side =
      std::ranges::any_of(definition.expression.nodes(), [](const schema::ExprNode& node) {
        const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
        return symbol != nullptr &&
               (std::holds_alternative<schema::symbol::Pre>(symbol->symbol.value) ||
                std::holds_alternative<schema::symbol::Next>(symbol->symbol.value));
      });
  if (reads_event_side) {
    diagnostics.push_back(
        semantic_node_error(key, "instantaneous Observable cannot read event-side symbols"));
  }

  // A typing failure was reported above; the integral is only checked on a
  // graph that types.
  auto typed = type_program_expression(program, definition.expression, key, scope,
                                       schema::RootContract::Numeric);
  if (!typed) return;
  if (auto integral = type_integral(program, key, definition, *typed); !integral) {
    diagnostics.push_back(std::move(integral).error());
  }
}

}  // namespace

void admit_observables(const SemanticProgram& program, std::vector<Diagnostic>& diagnostics) {
  const Observables observables = observables_of(program.definitions);
  check_reference_acyclicity(observables, diagnostics);
  for (const auto& [key, observable] : observables) {
    admit_observable(program, key, *observable, diagnostics);
  }
}

core::ExpectedMany<TypedExpression> select_typed_observable(const SemanticProgram& program,
                                                            const core::Ulid& observable) {
  const RawId key{OntologyKind::Observable, observable};
  const auto* definition =
      find_definition_as<schema::ObservableDefinition>(program.definitions, key);
  if (definition == nullptr) {
    return std::unexpected(std::vector<Diagnostic>{
        semantic_node_error(key, "Observable is outside the selected Model")});
  }
  std::optional<RawId> scope;
  if (definition->reduction) {
    scope = RawId{OntologyKind::Domain, definition->reduction->input.ulid};
  } else if (const graph::RawIdSet outputs =
                 edge_targets(program.edges, key, graph::EdgeKind::DefinedOn);
             !outputs.empty()) {
    scope = *outputs.begin();
  }
  auto typed = type_program_expression(program, definition->expression, key, scope,
                                       schema::RootContract::Numeric);
  if (!typed) return typed;
  if (auto integral = type_integral(program, key, *definition, *typed); !integral) {
    return std::unexpected(std::vector<Diagnostic>{std::move(integral).error()});
  }
  return typed;
}

}  // namespace zentar::sem
