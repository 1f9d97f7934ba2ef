#include "graph/apply.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"

namespace zentar::graph {

namespace {

using core::Diagnostic;
using core::RawId;

Diagnostic node_error(core::Code code, std::string_view message, const RawId& id) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic(code, message),
                                          store_node_graph_path(id));
}

Diagnostic view_error(core::Code code, std::string_view message, std::string_view name,
                      const core::Ulid& ulid) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic(code, message),
                                          core::ontology_view_graph_path(name, ulid));
}

std::string view_text(const ModelView& view) {
  return core::display_ontology_view_id(core::OntologyViewId{view.name, view.ulid});
}

bool value_completely_equal(const NodeRecord& node, const core::ValueLiteral& value) {
  return node.value.has_value() && *node.value == value;
}

// A value edit that would change a Parameter some static declaration or
// expression was built from is refused: that structure would silently go
// stale. Setting the value it already has changes nothing and passes.
std::optional<Diagnostic> check_structural_value_edit(const GraphTables& state,
                                                      const op::SetValue& edit) {
  const NodeRecord* target = state.node(edit.target);
  if (target != nullptr && value_completely_equal(*target, edit.value)) {
    return std::nullopt;
  }
  if (state.has_edge_to(edit.target, EdgeKind::StructurallyDependsOn)) {
    return node_error("ZT0105",
                      "value edit would change a Parameter that determines a static declaration "
                      "or expression; recompile the structural definition",
                      edit.target);
  }
  return std::nullopt;
}

std::optional<Diagnostic> check_precondition(const GraphTables& state, std::uint64_t revision,
                                             const GraphPrecondition& condition) {
  if (const auto* expected = std::get_if<precondition::RevisionIs>(&condition)) {
    if (expected->revision == revision) return std::nullopt;
    return core::new_error_diagnostic(
        "ZT0106", fmt::format("revision precondition failed: expected {}, found {}",
                              expected->revision, revision));
  }
  const auto& equals = std::get<precondition::ValueEquals>(condition);
  const NodeRecord* target = state.node(equals.target);
  if (target == nullptr) {
    return node_error("ZT0106", "value precondition failed: target does not exist", equals.target);
  }
  if (!value_completely_equal(*target, equals.value)) {
    return node_error("ZT0106", "value precondition failed: current complete value differs",
                      equals.target);
  }
  return std::nullopt;
}

// Each operation checks everything before it changes anything, so a refused
// operation leaves the state exactly as it found it.
class OperationApplier {
 public:
  explicit OperationApplier(GraphTables& state) : state_(state) {}

  std::optional<Diagnostic> operator()(const op::AddNode& add) {
    if (add.kind != add.id.kind) {
      return node_error("ZT0103",
                        fmt::format("AddNode declares {}, but ID carries {}",
                                    core::display_ontology_kind(add.kind),
                                    core::display_ontology_kind(add.id.kind)),
                        add.id);
    }
    if (is_semantic_kernel_kind(add.id.kind)) {
      return node_error(
          "ZT0105", "Semantic Kernel nodes require a complete DefineKernelNode operation", add.id);
    }
    if (add.id.kind == core::OntologyKind::Transaction) {
      return node_error("ZT0107", "transaction provenance IDs are minted only by commit", add.id);
    }
    if (state_.has_ulid(add.id.ulid)) {
      return node_error("ZT0102", "identifier is already used in the federation", add.id);
    }
    state_.insert_node(NodeRecord{add.id, nullptr, std::nullopt, std::nullopt});
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::DefineKernelNode& define) {
    const RawId id = kernel_definition_id(define.definition());
    if (state_.has_ulid(id.ulid)) {
      return node_error("ZT0102", "identifier is already used in the federation", id);
    }
    std::optional<core::ValueLiteral> value;
    if (const auto* declared = kernel_definition_declared_value(define.definition())) {
      value = *declared;
    }
    state_.insert_node(NodeRecord{id, define.shared_definition(), std::move(value), std::nullopt});
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::SetValue& edit) {
    if (auto refused = check_structural_value_edit(state_, edit)) return refused;
    const NodeRecord* target = state_.node(edit.target);
    if (target == nullptr) return node_error("ZT0101", "node does not exist", edit.target);
    if (edit.target.kind != core::OntologyKind::Parameter) {
      return node_error("ZT0105",
                        fmt::format("SetValue is not valid for {}",
                                    core::display_ontology_kind(edit.target.kind)),
                        edit.target);
    }
    if (target->value.has_value() && target->value->value_type != edit.value.value_type) {
      constexpr std::string_view kMessage =
          "value edit must preserve the complete declared Parameter type";
      const bool same_dimension =
          target->value->value_type.dimension == edit.value.value_type.dimension;
      return same_dimension ? node_error("ZT0105", kMessage, edit.target)
                            : node_error("ZT0401", kMessage, edit.target);
    }
    state_.edit_node(edit.target).value = edit.value;
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::Connect& connect) {
    if (!state_.has_node(connect.from)) {
      return node_error("ZT0101", "node does not exist", connect.from);
    }
    if (!state_.has_node(connect.to))
      return node_error("ZT0101", "node does not exist", connect.to);
    if (!edge_kind_admits(connect.kind, connect.from.kind, connect.to.kind)) {
      return node_error(
          "ZT0104",
          fmt::format("edge {} does not permit {} -> {}", display_edge_kind(connect.kind),
                      core::display_ontology_kind(connect.from.kind),
                      core::display_ontology_kind(connect.to.kind)),
          connect.from);
    }
    state_.insert_edge(GraphEdge{connect.from, connect.to, connect.kind});
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::RemoveNode& remove) {
    if (remove.id.kind == core::OntologyKind::Transaction) {
      return node_error("ZT0107", "committed transaction provenance cannot be removed", remove.id);
    }
    if (!state_.has_node(remove.id)) return node_error("ZT0101", "node does not exist", remove.id);
    // Views keep their members; the view check reports the ones now gone.
    state_.remove_node(remove.id);
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::DefineModelView& define) {
    const ModelView& view = define.view;
    if (state_.view(ModelViewKey{view.name, view.ulid}) != nullptr) {
      return view_error("ZT0202", "ontology-view identifier is already registered", view.name,
                        view.ulid);
    }
    // Members are checked only after the last operation, so a transaction
    // may define a view before the nodes it names.
    state_.insert_view(view);
    return std::nullopt;
  }

  std::optional<Diagnostic> operator()(const op::RemoveModelView& remove) {
    if (!state_.erase_view(ModelViewKey{remove.name, remove.ulid})) {
      return view_error("ZT0203", "ontology view does not exist", remove.name, remove.ulid);
    }
    return std::nullopt;
  }

 private:
  GraphTables& state_;
};

// Members that are not nodes at the end: those that existed before the
// transaction were removed by it, the others never existed.
std::vector<Diagnostic> check_view_members(const GraphTables& state, const GraphTables& prior) {
  std::vector<Diagnostic> diagnostics;
  for (const auto& [key, view] : state.views()) {
    for (const RawId& member : view.members) {
      if (state.has_node(member)) continue;
      if (prior.has_node(member)) {
        diagnostics.push_back(node_error("ZT0204",
                                         fmt::format("transaction would leave ontology view {} "
                                                     "with a removed member",
                                                     view_text(view)),
                                         member));
      } else {
        diagnostics.push_back(node_error(
            "ZT0101",
            fmt::format("ontology view {} references a missing kernel node", view_text(view)),
            member));
      }
    }
  }
  return diagnostics;
}

}  // namespace

core::ExpectedMany<GraphTables> apply_graph_transaction(const GraphTables& prior,
                                                        std::uint64_t revision,
                                                        const GraphTransaction& transaction) {
  std::vector<Diagnostic> diagnostics;
  for (const GraphPrecondition& condition : transaction.preconditions) {
    if (auto failed = check_precondition(prior, revision, condition)) {
      diagnostics.push_back(std::move(*failed));
    }
  }
  for (const GraphOp& operation : transaction.operations) {
    if (const auto* edit = std::get_if<op::SetValue>(&operation)) {
      if (auto refused = check_structural_value_edit(prior, *edit)) {
        diagnostics.push_back(std::move(*refused));
      }
    }
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));

  GraphTables state = prior;
  std::size_t additions = 0;
  for (const GraphOp& operation : transaction.operations) {
    additions += std::holds_alternative<op::AddNode>(operation) ||
                 std::holds_alternative<op::DefineKernelNode>(operation);
  }
  state.reserve_nodes(additions + 1);  // and the provenance node
  OperationApplier apply(state);
  for (const GraphOp& operation : transaction.operations) {
    if (auto failed = std::visit(apply, operation)) diagnostics.push_back(std::move(*failed));
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));

  diagnostics = check_view_members(state, prior);
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  return state;
}

}  // namespace zentar::graph
