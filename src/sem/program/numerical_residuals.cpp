#include "sem/program/numerical_residuals.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/reserve.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

namespace {

using core::RawId;

// Whether `right` can stand for zero on its own: it must be the compact zero
// constant, and adding it to the left side must give exactly the left side's
// type, so dropping it changes neither the value nor the type of the residual.
bool is_droppable_zero(const TypedExpression& typed, schema::ExprId left, schema::ExprId right) {
  const auto* constant = std::get_if<schema::expr::Constant>(&typed.dag.nodes()[right].kind);
  if (constant == nullptr ||
      !std::holds_alternative<core::payload::Zero>(constant->value.get().payload)) {
    return false;
  }
  auto sum = schema::type_additive<RawId>(typed.types[left], typed.types[right]);
  return sum && *sum == typed.types[left];
}

}  // namespace

core::ExpectedMany<TypedExpression> type_relation_graph(const SemanticProgram& program,
                                                        const RawId& relation,
                                                        const graph::RelationDefinition& found) {
  const graph::RawIdSet scopes = edge_targets(program.edges, relation, graph::EdgeKind::AppliesOn);
  const std::optional<RawId> scope =
      scopes.empty() ? std::nullopt : std::optional<RawId>(*scopes.begin());
  return type_program_expression(program, found.dag, relation, scope,
                                 found.initial ? schema::RootContract::EquationPairs
                                               : schema::RootContract::ScopedEquationPairs);
}

core::Expected<schema::ExprDag> project_numerical_residuals(const SemanticProgram& program,
                                                            const RawId& relation) {
  const auto* found = find_definition_as<graph::RelationDefinition>(program.definitions, relation);
  if (found == nullptr) {
    return std::unexpected(
        semantic_node_error(relation, "numerical projection requires a Relation"));
  }
  if (const auto* conditions = std::get_if<schema::relation_meaning::Conditions>(&found->meaning)) {
    if (std::ranges::any_of(conditions->conditions, [](schema::ConditionKind kind) {
          return kind != schema::ConditionKind::Equality;
        })) {
      return std::unexpected(semantic_node_error(
          relation,
          "inequalities and complementarity require an explicit constrained realization"));
    }
  }
  auto typed = type_relation_graph(program, relation, *found);
  if (!typed) return std::unexpected(std::move(typed.error().front()));

  const auto& roots = typed->dag.roots();
  for (const schema::ExprId side : roots) {
    const auto domain = typed->types[side].value_type.scalar_domain;
    if (domain != core::ScalarDomain::Real && domain != core::ScalarDomain::Complex) {
      return std::unexpected(core::diagnostic_with_graph_path(
          core::new_error_diagnostic(
              "ZT0001", "discrete equation sides have no numerical residual projection"),
          semantic_node_graph_path(relation.ulid, relation.kind)));
    }
  }

  schema::ExprDagBuilder builder = schema::expr_dag_builder_from_dag(typed->dag);
  std::vector<schema::ExprId> residuals;
  ZT_TRY_VOID(core::try_reserve(residuals, roots.size() / 2, "residual roots"));
  for (std::size_t k = 0; k + 1 < roots.size(); k += 2) {
    const schema::ExprId left = roots[k];
    const schema::ExprId right = roots[k + 1];
    if (is_droppable_zero(*typed, left, right)) {
      residuals.push_back(left);
      continue;
    }
    auto expr_node =
        ZT_TRY(schema::push_expr_node(builder, schema::ExprNode{schema::expr::Sub{left, right}}));
    residuals.push_back(expr_node);
  }
  return schema::finish_expr_dag(std::move(builder), residuals);
}

}  // namespace zentar::sem
