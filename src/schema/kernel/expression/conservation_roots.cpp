#include "schema/kernel/expression/conservation_roots.hpp"

#include <variant>

namespace zentar::schema {

namespace {

// The node `id`, or nothing when it is beyond the graph.
const ExprNode* node_at(const ExprDag& dag, ExprId id) {
  return id < dag.nodes().size() ? &dag.nodes()[id] : nullptr;
}

bool law_roots_hold(const ConservationLawRoots& law, const ExprDag& dag) {
  const auto& roots = dag.roots();
  if (roots.size() != 2) return false;
  if (roots[1] != law.source || node_at(dag, law.source) == nullptr) return false;
  if (node_at(dag, law.flux) == nullptr) return false;
  ExprId term = roots[0];
  if (law.storage) {
    if (node_at(dag, law.storage->value) == nullptr ||
        node_at(dag, law.storage->accumulation) == nullptr) {
      return false;
    }
    const ExprNode* left = node_at(dag, roots[0]);
    const auto* add = left ? std::get_if<expr::Add>(&left->kind) : nullptr;
    if (add == nullptr || add->left != law.storage->accumulation) return false;
    term = add->right;
  }
  const ExprNode* flux_term = node_at(dag, term);
  const auto* divergence = flux_term ? std::get_if<expr::Divergence>(&flux_term->kind) : nullptr;
  return divergence != nullptr && divergence->value == law.flux;
}

}  // namespace

core::Expected<void> check_conservation_law_roots(const ConservationLawRoots& roots,
                                                  const ExprDag& dag) {
  if (law_roots_hold(roots, dag)) return {};
  return std::unexpected(core::new_error_diagnostic(
      "ZT0302",
      "conservation Law requires exact d(storage)/dt + div(outward flux) = source roots"));
}

}  // namespace zentar::schema
