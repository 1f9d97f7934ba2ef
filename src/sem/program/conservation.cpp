#include "sem/program/conservation.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>
#include <variant>

#include "core/dimension.hpp"
#include "schema/kernel/expression/time_derivative/projection.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::RawId;

// The storage reads only continuous state Fields: each Field symbol reached
// through the arithmetic that keeps a polynomial in its states must have a
// first time derivative. Each node is visited once, so a Field read through
// one shared node is reported once.
void check_storage_fields(const RawId& relation, const schema::ExprDag& dag, schema::ExprId storage,
                          const schema::SemanticSymbolEnvironment& environment,
                          std::vector<core::Diagnostic>& diagnostics) {
  const std::size_t count = dag.nodes().size();
  std::vector<bool> visited(count, false);
  std::vector<schema::ExprId> stack{storage};
  while (!stack.empty()) {
    const schema::ExprId index = stack.back();
    stack.pop_back();
    if (index >= count || visited[index]) continue;
    visited[index] = true;
    const schema::ExprNode& node = dag.nodes()[index];
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind)) {
      if (const auto* field = std::get_if<schema::symbol::Field>(&symbol->symbol.value)) {
        const schema::ExprSymbol derivative{schema::symbol::Derivative{field->id, 1}};
        if (!schema::type_semantic_symbol(derivative, environment)) {
          diagnostics.push_back(
              semantic_node_error(relation, "Law storage may read only continuous state Fields"));
        }
      }
      continue;
    }
    const bool walked = std::holds_alternative<schema::expr::CoordinateMapFactor>(node.kind) ||
                        std::holds_alternative<schema::expr::Pullback>(node.kind) ||
                        std::holds_alternative<schema::expr::Neg>(node.kind) ||
                        std::holds_alternative<schema::expr::Add>(node.kind) ||
                        std::holds_alternative<schema::expr::Sub>(node.kind) ||
                        std::holds_alternative<schema::expr::Mul>(node.kind) ||
                        std::holds_alternative<schema::expr::PowI>(node.kind) ||
                        std::holds_alternative<schema::expr::PureOperatorApplication>(node.kind);
    if (!walked) continue;
    for (const schema::ExprId operand : schema::expr_node_operands(node)) stack.push_back(operand);
  }
}

}  // namespace

void admit_conservation_law(const RawId& relation, const schema::ConservationLawRoots& law,
                            const TypedExpression& typed, const std::optional<DomainSupport>& scope,
                            const schema::SemanticSymbolEnvironment& environment,
                            std::vector<core::Diagnostic>& diagnostics) {
  if (!scope || !std::holds_alternative<schema::support::Volume<RawId>>(scope->value)) {
    diagnostics.push_back(semantic_node_error(
        relation, "fixed-domain conservation Law requires an exact volume support"));
    return;
  }
  std::vector<std::pair<std::string_view, schema::ExprId>> roles = {{"flux", law.flux},
                                                                    {"source", law.source}};
  if (law.storage) {
    roles.emplace_back("storage", law.storage->value);
    roles.emplace_back("accumulation", law.storage->accumulation);
  }
  for (const auto& [role, root] : roles) {
    if (root >= typed.types.size()) {
      diagnostics.push_back(
          semantic_node_error(relation, fmt::format("Law {} expression is missing", role)));
      continue;
    }
    const ProgramType& type = typed.types[root];
    if (type.value_type.scalar_domain != core::ScalarDomain::Real) {
      diagnostics.push_back(semantic_node_error(
          relation, fmt::format("initial scalar conservation Law requires real {}", role)));
    }
    if (role != "flux" &&
        (!type.value_type.is_scalar() || type.value_type.frame != core::ValueFrame::Invariant)) {
      diagnostics.push_back(semantic_node_error(
          relation, fmt::format("scalar conservation Law requires invariant scalar {}", role)));
    }
    if (type.support && *type.support != *scope) {
      diagnostics.push_back(
          semantic_node_error(relation, fmt::format("Law {} uses a foreign support", role)));
    }
  }
  if (!law.storage) return;

  const schema::ExprId storage = law.storage->value;
  const schema::ExprId accumulation = law.storage->accumulation;
  if (auto proof = schema::prove_storage_accumulation(typed.dag, storage, accumulation); !proof) {
    diagnostics.push_back(semantic_node_error(
        relation, fmt::format("Law storage accumulation correspondence failed: {}",
                              schema::proof_error_text(proof.error().kind))));
  }
  check_storage_fields(relation, typed.dag, storage, environment, diagnostics);
  if (storage < typed.types.size() && accumulation < typed.types.size()) {
    static const core::DimExponents time =
        *core::dim_exponents_from_integers({0, 0, 1, 0, 0, 0, 0});
    const auto expected =
        core::dim_exponents_product(typed.types[accumulation].value_type.dimension, time);
    if (!expected || !(*expected == typed.types[storage].value_type.dimension)) {
      diagnostics.push_back(
          node_type_error(relation.ulid, relation.kind,
                          "Law storage dimension must equal accumulation dimension times time"));
    }
  }
}

}  // namespace zentar::sem
