#include "sem/program/relation_admission.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <variant>

#include "schema/kernel/typing/driver.hpp"
#include "schema/kernel/typing/inference/typing_contexts.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/nominal_values.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;

bool has_node(const schema::ExprDag& dag, auto predicate) {
  return std::ranges::any_of(dag.nodes(), [&](const schema::ExprNode& node) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    return symbol != nullptr && predicate(symbol->symbol);
  });
}

template <class S>
bool is_symbol(const schema::ExprSymbol& symbol) {
  return std::holds_alternative<S>(symbol.value);
}

// The Field a Pre or Next symbol reads.
std::optional<RawId> pre_or_next_field(const schema::ExprSymbol& symbol) {
  if (const auto* pre = std::get_if<schema::symbol::Pre>(&symbol.value)) {
    return RawId{OntologyKind::Field, pre->id};
  }
  if (const auto* next = std::get_if<schema::symbol::Next>(&symbol.value)) {
    return RawId{OntologyKind::Field, next->id};
  }
  return std::nullopt;
}

void admit_initial_relation(const RawId& relation, const schema::ExprDag& dag,
                            const std::vector<RawId>& activations, const AdmissionContext& context,
                            std::vector<Diagnostic>& diagnostics) {
  if (!activations.empty()) {
    diagnostics.push_back(
        semantic_node_error(relation, "initial Relation must not have an Activation"));
  }
  if (has_node(dag, is_symbol<schema::symbol::Next>)) {
    diagnostics.push_back(
        semantic_node_error(relation, "initial Relation cannot read Next symbols"));
  }
  for (const schema::ExprNode& node : dag.nodes()) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    const auto* pre =
        symbol == nullptr ? nullptr : std::get_if<schema::symbol::Pre>(&symbol->symbol.value);
    if (pre == nullptr) continue;
    const RawId field{OntologyKind::Field, pre->id};
    if (edge_targets(context.edges, field, graph::EdgeKind::ClockedBy).size() != 1) {
      diagnostics.push_back(semantic_node_error(relation, "initial Pre requires a clocked state"));
    }
  }
}

void admit_activated_relation(const RawId& relation, const graph::RelationDefinition& definition,
                              const std::vector<RawId>& activations,
                              const AdmissionContext& context,
                              std::vector<Diagnostic>& diagnostics) {
  const auto activation_kind = [&](const RawId& id) -> const schema::ActivationKind* {
    const auto* activation =
        find_definition_as<schema::ActivationDefinition>(context.definitions, id);
    return activation == nullptr ? nullptr : &activation->kind;
  };
  const bool law =
      std::holds_alternative<schema::relation_meaning::Conservation>(definition.meaning);
  if (law && (activations.size() != 1 || activation_kind(activations.front()) == nullptr ||
              !std::holds_alternative<schema::activation::Continuous>(
                  *activation_kind(activations.front())))) {
    diagnostics.push_back(semantic_node_error(
        relation, "fixed-domain conservation Law requires continuous activation"));
  }
  if (activations.size() != 1) {
    diagnostics.push_back(semantic_node_error(
        relation,
        fmt::format("Relation requires exactly one Activation, found {}", activations.size())));
    return;
  }
  const RawId& activation = activations.front();
  const schema::ActivationKind* kind = activation_kind(activation);
  const bool event = kind != nullptr && std::holds_alternative<schema::activation::Event>(*kind);
  const graph::RawIdSet clocks =
      edge_targets(context.edges, activation, graph::EdgeKind::ClockedBy);
  bool reads_pre_or_next = false;
  for (const schema::ExprNode& node : definition.dag.nodes()) {
    const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
    const auto field = symbol == nullptr ? std::nullopt : pre_or_next_field(symbol->symbol);
    if (!field) continue;
    reads_pre_or_next = true;
    const graph::RawIdSet field_clocks =
        edge_targets(context.edges, *field, graph::EdgeKind::ClockedBy);
    if (event && field_clocks.empty()) continue;
    if (field_clocks.size() != 1 || field_clocks != clocks) {
      diagnostics.push_back(
          semantic_node_error(relation, "Pre/Next state must own the exact Relation ClockDomain"));
    }
  }
  if (kind == nullptr) return;
  if (std::holds_alternative<schema::activation::Continuous>(*kind) && reads_pre_or_next) {
    diagnostics.push_back(
        semantic_node_error(relation, "continuous Relation cannot read Pre or Next symbols"));
  }
  if (std::holds_alternative<schema::activation::Periodic>(*kind) &&
      has_node(definition.dag, is_symbol<schema::symbol::Derivative>)) {
    diagnostics.push_back(
        semantic_node_error(relation, "clocked Relation cannot read Derivative symbols"));
  }
}

void admit_relation(const RawId& relation, const graph::RelationDefinition& definition,
                    const AdmissionContext& context, std::vector<Diagnostic>& diagnostics) {
  const graph::RawIdSet scopes = edge_targets(context.edges, relation, graph::EdgeKind::AppliesOn);
  if (!scopes.empty() && definition.initial) {
    diagnostics.push_back(semantic_node_error(
        relation, "initial Relation roots own their support and must not have AppliesOn edges"));
  }
  std::optional<RawId> scope;
  if (scopes.size() >= 2) {
    diagnostics.push_back(semantic_node_error(
        relation,
        fmt::format("Relation may apply on at most one Domain, found {}", scopes.size())));
  } else if (scopes.size() == 1) {
    scope = *scopes.begin();
  }

  schema::RootContract root_mode = definition.initial ? schema::RootContract::EquationPairs
                                                      : schema::RootContract::ScopedEquationPairs;
  if (const auto* conditions =
          std::get_if<schema::relation_meaning::Conditions>(&definition.meaning)) {
    if (std::ranges::any_of(conditions->conditions, [](schema::ConditionKind kind) {
          return kind != schema::ConditionKind::Equality;
        })) {
      root_mode = schema::RootContract::UncheckedAlternate;
    }
  }
  const graph::RawIdSet symbols =
      admit_typed_expression(definition.dag, relation, context, scope, root_mode, diagnostics);

  const graph::RawIdSet dependencies =
      edge_targets(context.edges, relation, graph::EdgeKind::DependsOn);
  if (dependencies != symbols) {
    diagnostics.push_back(semantic_node_error(
        relation, fmt::format("Relation symbol set {} differs from DependsOn targets {}",
                              debug_raw_id_set(symbols), debug_raw_id_set(dependencies))));
  }

  // Store edges are unique per (source, target, kind), so the sources are the
  // Activates edges one for one.
  const graph::RawIdSet activators =
      edge_sources(context.edges, relation, graph::EdgeKind::Activates);
  const std::vector<RawId> activations(activators.begin(), activators.end());
  if (definition.initial) {
    admit_initial_relation(relation, definition.dag, activations, context, diagnostics);
  } else {
    admit_activated_relation(relation, definition, activations, context, diagnostics);
  }
}

// Field and Parameter definitions, as record member typing reads them.
class RecordMemberDefinitions final : public schema::ModelDefinitionLookup {
 public:
  explicit RecordMemberDefinitions(const DefinitionMap& definitions) {
    for (const auto& [id, definition] : definitions) {
      if (const auto* field = std::get_if<graph::FieldDefinition>(definition.get())) {
        table_.emplace(id, schema::model_definition::Field{field->value_type, std::nullopt});
      } else if (const auto* parameter =
                     std::get_if<graph::ParameterDefinition>(definition.get())) {
        table_.emplace(id, schema::model_definition::Parameter{parameter->value});
      }
    }
  }
  const schema::ModelDefinition* definition(const RawId& key) const override {
    const auto found = table_.find(key);
    return found == table_.end() ? nullptr : &found->second;
  }

 private:
  std::map<RawId, schema::ModelDefinition, graph::RawIdOrder> table_;
};

// The Field symbol a root is, when it is one.
std::optional<RawId> root_field(const schema::ExprDag& dag, schema::ExprId root) {
  const auto* symbol = std::get_if<schema::expr::Symbol>(&dag.nodes()[root].kind);
  const auto* field =
      symbol == nullptr ? nullptr : std::get_if<schema::symbol::Field>(&symbol->symbol.value);
  if (field == nullptr) return std::nullopt;
  return RawId{OntologyKind::Field, field->id};
}

void admit_record_bus(const RawId& instance, const schema::ExprDag& dag,
                      const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
                      std::vector<Diagnostic>& diagnostics) {
  graph::RawIdSet owned;
  std::optional<std::pair<bool, graph::RawIdSet>> ownership;
  for (const schema::ExprId root : dag.roots()) {
    const auto field = root_field(dag, root);
    if (!field) {
      diagnostics.push_back(semantic_node_error(
          instance,
          "record bus roots must be direct owned Fields; static members cannot mix with bus "
          "ownership"));
      continue;
    }
    if (!owned.insert(*field).second) {
      diagnostics.push_back(
          semantic_node_error(instance, "record bus requires distinct owned member Fields"));
    }
    graph::RawIdSet clocks = edge_targets(edges, *field, graph::EdgeKind::ClockedBy);
    if (clocks.size() > 1 || std::ranges::any_of(clocks, [&](const RawId& clock) {
          return !is_periodic_clock(definitions, clock);
        })) {
      diagnostics.push_back(semantic_node_error(
          instance, "record member requires at most one exact periodic ClockDomain"));
    }
    const auto* definition = find_definition_as<graph::FieldDefinition>(definitions, *field);
    std::pair<bool, graph::RawIdSet> member{definition != nullptr && definition->state,
                                            std::move(clocks)};
    if (!ownership) {
      ownership = std::move(member);
    } else if (*ownership != member) {
      diagnostics.push_back(semantic_node_error(
          instance, "record bus members must share one exact temporal ownership"));
    }
  }
}

void admit_record_instance(const RawId& instance,
                           const schema::RecordInstanceDefinition& definition,
                           const DefinitionMap& definitions,
                           std::span<const graph::GraphEdge> edges,
                           std::vector<Diagnostic>& diagnostics) {
  const auto* record = find_definition_as<graph::RecordDefinition>(
      definitions, RawId{OntologyKind::Record, definition.record.ulid});
  if (record == nullptr) {
    diagnostics.push_back(semantic_node_error(
        instance, "record instance requires its exact selected Record declaration"));
    return;
  }
  const schema::ExprDag& dag = definition.members;
  if (dag.roots().size() != record->member_types.size()) {
    diagnostics.push_back(semantic_node_error(
        instance, "record instance must bind every declared member exactly once"));
    return;
  }
  for (const schema::ExprNode& node : dag.nodes()) {
    if (const auto* constant = std::get_if<schema::expr::Constant>(&node.kind)) {
      check_enum_member_tags(instance, constant->value.get(), definitions, diagnostics);
    }
  }
  const RecordMemberDefinitions lookup(definitions);
  auto typed = schema::type_expr_dag(dag, std::nullopt, schema::RecordMemberTypingContext(lookup),
                                     schema::RootContract::Unchecked);
  if (!typed) {
    diagnostics.push_back(std::move(typed).error());
    return;
  }
  if (!*typed) {
    diagnostics.push_back(semantic_node_error(
        instance,
        "record member expression requires exact selected static Parameters or owned bus Fields "
        "and valid typed operations"));
    return;
  }
  for (std::size_t i = 0; i < record->member_types.size(); ++i) {
    if (!((*typed)->types[dag.roots()[i]].value_type == record->member_types[i])) {
      diagnostics.push_back(semantic_node_error(
          instance, "record member disagrees with its declared type or ordered member identity"));
    }
  }
  if (has_node(dag, is_symbol<schema::symbol::Field>)) {
    admit_record_bus(instance, dag, definitions, edges, diagnostics);
  }
}

}  // namespace

void admit_relations(const AdmissionContext& context, std::vector<Diagnostic>& diagnostics) {
  for (const auto& [id, definition] : context.definitions) {
    if (const auto* relation = std::get_if<graph::RelationDefinition>(definition.get())) {
      admit_relation(id, *relation, context, diagnostics);
    }
  }
}

void admit_records(const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
                   std::vector<Diagnostic>& diagnostics) {
  for (const auto& [id, definition] : definitions) {
    if (const auto* record = std::get_if<graph::RecordDefinition>(definition.get())) {
      for (const core::ValueType& type : record->member_types) {
        check_nominal_value_type(id, type, definitions, diagnostics);
      }
    } else if (const auto* instance =
                   std::get_if<schema::RecordInstanceDefinition>(definition.get())) {
      admit_record_instance(id, *instance, definitions, edges, diagnostics);
    }
  }
}

}  // namespace zentar::sem
