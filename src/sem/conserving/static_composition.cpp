#include "sem/conserving/static_composition.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

bool is_static_node(const schema::ExprNode& node) {
  namespace e = schema::expr;
  namespace s = schema::symbol;
  if (const auto* symbol = std::get_if<e::Symbol>(&node.kind)) {
    const auto& value = symbol->symbol.value;
    return std::holds_alternative<s::Parameter>(value) ||
           std::holds_alternative<s::Across>(value) || std::holds_alternative<s::Through>(value) ||
           std::holds_alternative<s::Time>(value);
  }
  return std::holds_alternative<e::Constant>(node.kind) ||
         std::holds_alternative<e::Neg>(node.kind) || std::holds_alternative<e::Add>(node.kind) ||
         std::holds_alternative<e::Sub>(node.kind) || std::holds_alternative<e::Mul>(node.kind) ||
         std::holds_alternative<e::Div>(node.kind) || std::holds_alternative<e::PowI>(node.kind) ||
         std::holds_alternative<e::UnaryMath>(node.kind);
}

}  // namespace

core::Expected<PhysicalSubsystem> check_static_scalar_composition(const SemanticProgram& program,
                                                                  const core::Ulid& connection) {
  PhysicalSubsystem subsystem = ZT_TRY(extract_physical_subsystem(program, connection));
  // Junction residuals are built from across and through symbols with Sub
  // and Add only, so only the Relations need the walk.
  for (const PhysicalRelationResiduals& relation : subsystem.relations) {
    if (!std::ranges::all_of(relation.residuals.nodes(), is_static_node)) {
      return std::unexpected(semantic_node_error(
          relation.relation, core::OntologyKind::Relation,
          "static scalar physical composition does not admit state, derivative, signal, hybrid, "
          "or spatial expressions"));
    }
  }
  return subsystem;
}

}  // namespace zentar::sem
