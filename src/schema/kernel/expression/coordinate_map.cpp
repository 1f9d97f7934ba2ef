#include "schema/kernel/expression/coordinate_map.hpp"

#include <utility>
#include <variant>

#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::schema {

namespace {

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0301", message));
}

// Whether `node` computes exactly what the release's meaning describes.
core::Expected<bool> node_matches_release(const ExprNode& node, const PropertyRelease& release) {
  if (const auto* constant = std::get_if<property_meaning::Constant>(&release.meaning)) {
    const auto* literal = std::get_if<expr::Constant>(&node.kind);
    return literal != nullptr && *literal->value == constant->value;
  }
  const auto* application = std::get_if<expr::PureOperatorApplication>(&node.kind);
  if (application == nullptr) return false;
  const PureOperatorDefinition* definition = property_release_calculus(release);
  const PureOperatorDigest digest = ZT_TRY(pure_operator_definition_digest(*definition));
  return application->definition == digest;
}

}  // namespace

core::Expected<ExprId> push_coordinate_pullback(ExprDagBuilder& builder, ExprId value,
                                                std::vector<ExprId> source,
                                                std::vector<ExprIdPair> at) {
  if (source.empty() || at.empty()) {
    return refuse("coordinate pullback requires nonempty source and target coordinates");
  }
  return push_expr_node(builder, ExprNode{expr::Pullback{value, std::move(source), std::move(at)}});
}

core::Expected<ExprId> push_coordinate_map_factor(ExprDagBuilder& builder,
                                                  CoordinateMapFactorKind factor,
                                                  std::vector<ExprId> source,
                                                  std::vector<ExprIdPair> at) {
  if (source.empty() || at.empty()) {
    return refuse("coordinate map factor requires nonempty coordinate inventories");
  }
  return push_expr_node(
      builder, ExprNode{expr::CoordinateMapFactor{factor, std::move(source), std::move(at)}});
}

core::Expected<ExprId> push_coordinate_map_factor_action(ExprDagBuilder& builder, ExprId value,
                                                         ExprId parameter,
                                                         std::vector<ExprId> directions) {
  const auto& nodes = builder.nodes();
  const auto* factor =
      value < nodes.size() ? std::get_if<expr::CoordinateMapFactor>(&nodes[value].kind) : nullptr;
  if (factor == nullptr || factor->at.size() != directions.size()) {
    return refuse(
        "coordinate-map action requires its exact factor and one direction per mapped row");
  }
  return push_expr_node(
      builder, ExprNode{expr::CoordinateMapFactorAction{value, parameter, std::move(directions)}});
}

core::Expected<void> annotate_property(ExprDagBuilder& builder, ExprId row,
                                       PropertyRelease release) {
  constexpr std::string_view kRefused =
      "property annotation must identify one exact unannotated value occurrence";
  if (row >= builder.nodes_.size()) return refuse(kRefused);
  auto matches_release = ZT_TRY(node_matches_release(builder.nodes_[row], release));
  if (!matches_release) return refuse(kRefused);
  if (builder.properties_.contains(row)) return refuse(kRefused);
  builder.properties_.emplace(row, std::move(release));
  return {};
}

}  // namespace zentar::schema
