#include "sem/interpreter/assignments.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/inputs.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

using core::Expected;

namespace {

namespace s = schema::symbol;

std::optional<schema::ExprSymbol> direct_symbol(const SemanticProgram& program,
                                                const schema::ExprDag& graph, schema::ExprId id) {
  if (id >= graph.nodes().size()) return std::nullopt;
  const auto* node = std::get_if<schema::expr::Symbol>(&graph.nodes()[id].kind);
  if (node == nullptr) return std::nullopt;
  const schema::ExprSymbol& symbol = node->symbol;
  const bool kind_fits = std::holds_alternative<s::Field>(symbol.value) ||
                         std::holds_alternative<s::Pre>(symbol.value) ||
                         std::holds_alternative<s::Next>(symbol.value) ||
                         std::holds_alternative<s::Port>(symbol.value);
  if (!kind_fits || !is_exact_symbol(program, symbol)) return std::nullopt;
  return symbol;
}

core::RawId field_key(const core::Ulid& id) {
  return {core::OntologyKind::Field, id};
}

// The target as recorded at this activation, or none when it is refused.
std::optional<DirectTargetKind> admissible_kind(const SemanticProgram& program,
                                                const ReferenceExecutionPlan& plan,
                                                const schema::ExprSymbol& symbol, bool fresh) {
  if (const auto* f = std::get_if<s::Field>(&symbol.value)) {
    if (fresh || is_input_field(program, field_key(f->id))) return DirectTargetKind::Field;
    return std::nullopt;
  }
  if (std::holds_alternative<s::Pre>(symbol.value)) {
    return fresh ? std::optional(DirectTargetKind::Field) : std::nullopt;
  }
  if (std::holds_alternative<s::Next>(symbol.value)) {
    return fresh ? std::nullopt : std::optional(DirectTargetKind::Next);
  }
  const core::RawId port{core::OntologyKind::Port, std::get<s::Port>(symbol.value).id};
  if (!fresh && is_valued_port(program, port) && !plan.signal_drivers.contains(port))
    return DirectTargetKind::Port;
  return std::nullopt;
}

// The target as recorded: a Pre target is the Field itself.
schema::ExprSymbol recorded_symbol(const schema::ExprSymbol& symbol) {
  if (const auto* p = std::get_if<s::Pre>(&symbol.value)) return {s::Field{p->id}};
  return symbol;
}

core::Ulid symbol_id(const schema::ExprSymbol& symbol) {
  return std::visit(
      [](const auto& sym) -> core::Ulid {
        if constexpr (requires { sym.id; }) {
          return sym.id;
        } else {
          return core::Ulid{};
        }
      },
      symbol.value);
}

Expected<void> collect(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                       const graph::RawIdSet& active_relations, bool fresh, double time,
                       std::vector<DirectAssignment>& pending) {
  std::vector<std::pair<DirectTargetKind, schema::ExprSymbol>> assigned;
  for (const core::RawId& key : active_relations) {
    const auto* relation = find_definition_as<graph::RelationDefinition>(program.definitions, key);
    if (relation == nullptr) continue;
    const auto& roots = relation->dag.roots();
    for (std::size_t k = 0; k + 1 < roots.size(); k += 2) {
      const auto target = direct_target(program, relation->dag, roots[k], roots[k + 1]);
      if (!target) continue;
      const auto kind = admissible_kind(program, plan, target->symbol, fresh);
      const schema::ExprSymbol symbol = recorded_symbol(target->symbol);
      const bool repeated = kind && std::find(assigned.begin(), assigned.end(),
                                              std::pair{*kind, symbol}) != assigned.end();
      if (!kind || repeated) {
        return std::unexpected(reference_diagnostic(
            "typed direct assignments require one direct target at its owning activation", time));
      }
      assigned.emplace_back(*kind, symbol);
      pending.push_back({*kind, symbol, key, &relation->dag, target->value_side});
    }
  }
  return {};
}

void write_value(const DirectAssignment& assignment, core::ValueLiteral value,
                 ReferenceValues& values) {
  const core::Ulid id = symbol_id(assignment.target);
  switch (assignment.kind) {
    case DirectTargetKind::Field:
      values.field_values.insert_or_assign(field_key(id), std::move(value));
      break;
    case DirectTargetKind::Next:
      values.next_field_values.insert_or_assign(field_key(id), std::move(value));
      break;
    case DirectTargetKind::Port:
      values.port_values.insert_or_assign(core::RawId{core::OntologyKind::Port, id},
                                          std::move(value));
      break;
  }
}

}  // namespace

std::optional<DirectTarget> direct_target(const SemanticProgram& program,
                                          const schema::ExprDag& graph, schema::ExprId left,
                                          schema::ExprId right) {
  if (auto symbol = direct_symbol(program, graph, left)) return DirectTarget{*symbol, right};
  if (auto symbol = direct_symbol(program, graph, right)) return DirectTarget{*symbol, left};
  return std::nullopt;
}

std::vector<EquationSides> non_direct_equation_sides(const SemanticProgram& program,
                                                     const schema::ExprDag& graph) {
  std::vector<EquationSides> out;
  const auto& roots = graph.roots();
  for (std::size_t k = 0; k + 1 < roots.size(); k += 2) {
    if (!direct_target(program, graph, roots[k], roots[k + 1]))
      out.emplace_back(roots[k], roots[k + 1]);
  }
  return out;
}

Expected<void> apply_direct_assignments(const SemanticProgram& program,
                                        const ReferenceExecutionPlan& plan, ReferenceValues& values,
                                        const graph::RawIdSet& active_relations, bool fresh,
                                        double time) {
  std::vector<DirectAssignment> pending;
  ZT_TRY_VOID(collect(program, plan, active_relations, fresh, time, pending));

  const ReferenceInputContext context =
      store_input_context(program, values, &plan.signal_drivers, time);
  const DirectInputMode mode = fresh ? DirectInputMode::Exact : DirectInputMode::Any;
  while (!pending.empty()) {
    std::vector<DirectAssignment> waiting;
    for (DirectAssignment& assignment : pending) {
      auto inputs = std::make_shared<DirectAssignmentInputs>(mode, context);
      const schema::ExprId root = assignment.value_side;
      auto result = evaluate_with_reference_source(assignment.relation, *assignment.graph,
                                                   std::span(&root, 1), inputs);
      if (inputs->missing_input()) {
        waiting.push_back(std::move(assignment));
        continue;
      }
      if (!result) return std::unexpected(std::move(result.error()));
      if (result->size() != 1) {
        return std::unexpected(reference_diagnostic(
            "direct assignment requires exactly one evaluated right side", time));
      }
      const auto type = symbol_value_type(program, assignment.target);
      if (!type || result->front().value_type != *type) {
        return std::unexpected(reference_diagnostic(
            "exact assignment value differs from its complete target type", time));
      }
      write_value(assignment, std::move(result->front()), values);
    }
    if (waiting.size() == pending.size()) {
      return std::unexpected(reference_diagnostic(
          "typed direct assignments are cyclic or lack an accepted input", time));
    }
    pending = std::move(waiting);
  }

  if (fresh) {
    for (const core::RawId& field : plan.fields) {
      if (is_exact_definition(program, field) && !is_input_field(program, field) &&
          !values.field_values.contains(field)) {
        return std::unexpected(
            reference_diagnostic("typed State requires an explicit initial assignment", time));
      }
    }
  }
  return {};
}

}  // namespace zentar::sem
