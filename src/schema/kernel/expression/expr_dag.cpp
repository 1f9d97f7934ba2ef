#include "schema/kernel/expression/expr_dag.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::schema {

namespace {

std::unexpected<core::Diagnostic> refuse(core::Diagnostic diagnostic) {
  return std::unexpected(std::move(diagnostic));
}

std::unexpected<core::Diagnostic> refuse_plain(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0301", message));
}

std::unexpected<core::Diagnostic> node_limit() {
  return refuse_plain("expression DAG exceeds the u32 node limit");
}

std::optional<core::Diagnostic> undefined_argument(std::span<const ExprId> ids,
                                                   std::uint64_t count) {
  for (ExprId id : ids) {
    if (id >= count) return undefined_expr_id_diagnostic(id);
  }
  return std::nullopt;
}

core::Expected<ExprId> push_comparison_select(ExprDagBuilder& builder, ExprId x, ExprId y,
                                              Comparison comparison) {
  const ExprId condition =
      ZT_TRY(push_expr_node(builder, ExprNode{expr::Compare{comparison, x, y}}));
  return push_expr_node(builder, ExprNode{expr::Select{condition, x, y}});
}

}  // namespace

core::Diagnostic undefined_expr_id_diagnostic(std::uint64_t id) {
  return core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0301",
                                 fmt::format("expression ID {} is not defined before use", id)),
      core::GraphPath{{"semantic", "expression", std::to_string(id)}});
}

core::Diagnostic expression_diagnostic(std::string_view message) {
  return expression_diagnostic(std::string(message));
}

core::Diagnostic expression_diagnostic(std::string&& message) {
  return core::diagnostic_with_graph_path(
      core::Diagnostic(core::Severity::Error, "ZT0301", std::move(message)),
      core::GraphPath{{"semantic", "expression", "pure-operator"}});
}

core::Expected<const PureOperatorDefinition*> applied_definition(
    const ExprDag& dag, const expr::PureOperatorApplication& application) {
  const auto entry = dag.definitions().find(application.definition);
  if (entry == dag.definitions().end()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "ExprDag keeps every pure application definition in its closed table"));
  }
  return &entry->second;
}

core::Expected<ExprId> next_expr_id(const ExprDagBuilder& builder) {
  const std::uint64_t count = builder.nodes().size();
  if (count >= kMaxExprNodes) return node_limit();
  return static_cast<ExprId>(count);
}

core::Expected<ExprId> push_expr_node(ExprDagBuilder& builder, ExprNode node) {
  if (const auto* array = std::get_if<expr::Array>(&node.kind); array && array->elements.empty()) {
    return refuse_plain("array expressions require at least one element");
  }
  if (std::holds_alternative<expr::PureOperatorApplication>(node.kind)) {
    return refuse(expression_diagnostic(
        "pure operator applications must be added with ExprDagBuilder::pure_operator"));
  }
  const std::uint64_t count = builder.nodes_.size();
  if (auto undefined = first_operand_not_below(node, count)) {
    return refuse(undefined_expr_id_diagnostic(*undefined));
  }
  const ExprId id = ZT_TRY(next_expr_id(builder));
  builder.nodes_.push_back(std::move(node));
  return id;
}

core::Expected<ExprId> add_pure_operator_application(ExprDagBuilder& builder,
                                                     const PureOperatorDefinition& definition,
                                                     std::span<const ExprId> arguments) {
  const std::size_t formals = definition.formals().size();
  if (arguments.empty() || arguments.size() != formals) {
    return refuse(expression_diagnostic(
        fmt::format("pure operator requires exactly {} ordered arguments, received {}", formals,
                    arguments.size())));
  }
  if (auto undefined = undefined_argument(arguments, builder.nodes_.size())) {
    return refuse(std::move(*undefined));
  }
  const ExprId id = ZT_TRY(next_expr_id(builder));
  const PureOperatorDigest digest = ZT_TRY(pure_operator_definition_digest(definition));
  auto existing = builder.definitions_.find(digest);
  if (existing != builder.definitions_.end() && !(existing->second == definition)) {
    return refuse(expression_diagnostic("pure operator digest collision for " +
                                        fmt_definition_digest(digest)));
  }
  ExprNode node{expr::PureOperatorApplication{digest, {arguments.begin(), arguments.end()}}};
  // Intern first and undo if the node cannot be stored, so that a refused
  // (thrown) append leaves the table as it was.
  const bool inserted = existing == builder.definitions_.end();
  if (inserted) existing = builder.definitions_.emplace(digest, definition).first;
  try {
    builder.nodes_.push_back(std::move(node));
  } catch (...) {
    if (inserted) builder.definitions_.erase(existing);
    throw;
  }
  return id;
}

core::Expected<ExprId> add_pure_operator_application(ExprDagBuilder& builder,
                                                     const PureOperatorDefinition& definition,
                                                     ExprId argument) {
  return add_pure_operator_application(builder, definition, std::span<const ExprId>(&argument, 1));
}

core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, std::span<const ExprId> roots) {
  if (builder.nodes_.empty() || roots.empty()) {
    return refuse_plain("expression DAG requires at least one node and one output root");
  }
  if (auto undefined = undefined_argument(roots, builder.nodes_.size())) {
    return refuse(std::move(*undefined));
  }
  // The node limit is enforced per append; a builder cannot hold more.
  std::vector<PureOperatorDigest> referenced;
  for (const ExprNode& node : builder.nodes_) {
    if (const auto* application = std::get_if<expr::PureOperatorApplication>(&node.kind)) {
      referenced.push_back(application->definition);
    }
  }
  std::sort(referenced.begin(), referenced.end());
  referenced.erase(std::unique(referenced.begin(), referenced.end()), referenced.end());
  const bool same_table = std::equal(
      referenced.begin(), referenced.end(), builder.definitions_.begin(),
      builder.definitions_.end(),
      [](const PureOperatorDigest& digest, const auto& entry) { return digest == entry.first; });
  if (!same_table) {
    return refuse(expression_diagnostic(
        "expression pure-operator table must contain exactly its referenced definitions"));
  }
  ExprDag dag;
  dag.nodes_ = std::move(builder.nodes_);
  dag.roots_.assign(roots.begin(), roots.end());
  dag.definitions_ = std::move(builder.definitions_);
  dag.properties_ = std::move(builder.properties_);
  return dag;
}

core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, ExprId root) {
  return finish_expr_dag(std::move(builder), std::span<const ExprId>(&root, 1));
}

core::Expected<ExprDag> finish_expr_dag(ExprDagBuilder builder, ExprId first, ExprId second) {
  const ExprId roots[] = {first, second};
  return finish_expr_dag(std::move(builder), std::span<const ExprId>(roots));
}

ExprDagBuilder expr_dag_builder_from_dag(const ExprDag& dag) {
  ExprDagBuilder builder;
  builder.nodes_ = dag.nodes();
  builder.definitions_ = dag.definitions();
  builder.properties_ = dag.properties();
  return builder;
}

core::Expected<ExprId> push_min_node(ExprDagBuilder& builder, ExprId x, ExprId y) {
  return push_comparison_select(builder, x, y, Comparison::LessEqual);
}

core::Expected<ExprId> push_max_node(ExprDagBuilder& builder, ExprId x, ExprId y) {
  return push_comparison_select(builder, x, y, Comparison::GreaterEqual);
}

core::Expected<ExprId> push_point_evaluation(ExprDagBuilder& builder, ExprId value,
                                             std::vector<ExprIdPair> bindings,
                                             std::optional<EvaluationSide> side) {
  if (bindings.empty() || bindings.size() > kMaxPointEvaluationBindings) {
    return refuse_plain("point evaluation requires between one and 64 coordinate bindings");
  }
  return push_expr_node(builder, ExprNode{expr::Evaluate{value, std::move(bindings), side}});
}

core::Expected<ExprId> push_array_node(ExprDagBuilder& builder, std::span<const ExprId> elements) {
  return push_expr_node(
      builder, ExprNode{expr::Array{std::vector<ExprId>(elements.begin(), elements.end())}});
}

}  // namespace zentar::schema
