#include "lang/ast/native_module_limits.hpp"

#include <string>
#include <utility>
#include <variant>

#include "lang/ast/native_checks.hpp"
#include "lang/ast/value_projection.hpp"

namespace zentar::lang {

namespace {

core::Diagnostic limit_error(const std::string& name, std::string message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0603", std::move(message)),
                                          core::GraphPath{{name, "declarations"}});
}

core::Expected<void> check_limits(const NativeModelDocument& document) {
  std::uint64_t total = 0;
  auto add = [&](std::uint64_t nodes) -> core::Expected<void> {
    if (__builtin_add_overflow(total, nodes, &total) || total > kMaxNativeModuleExpressionNodes) {
      return std::unexpected(
          limit_error(document.name, "native module exceeds the shared expression node limit"));
    }
    return {};
  };
  auto add_equations = [&](const std::vector<NativeEquation>& equations) -> core::Expected<void> {
    if (equations.size() > kMaxNativeEquationGroupMembers) {
      return std::unexpected(
          limit_error(document.name, "native equation group exceeds the shared member limit"));
    }
    for (const NativeEquation& equation : equations) {
      ZT_TRY_VOID(add(equation.lhs.node_count));
      ZT_TRY_VOID(add(equation.rhs.node_count));
    }
    return {};
  };
  for (const NativeDeclaration& declaration : document.declarations) {
    if (const auto* parameter = std::get_if<native::Parameter>(&declaration)) {
      AstResult<std::uint64_t> nodes =
          value_projection_node_count(parameter->value, parameter->frame != nullptr);
      if (!nodes) return std::unexpected(limit_error(document.name, nodes.error().message));
      ZT_TRY_VOID(add(*nodes));
    } else if (const auto* initial = std::get_if<native::Initial>(&declaration)) {
      ZT_TRY_VOID(add_equations(initial->equations));
    } else if (const auto* relation = std::get_if<native::Relation>(&declaration)) {
      ZT_TRY_VOID(add_equations(relation->equations));
    } else if (const auto* observable = std::get_if<native::Observable>(&declaration)) {
      ZT_TRY_VOID(add(observable->expression.node_count));
    }
  }
  return {};
}

}  // namespace

core::Expected<void> check_native_declaration_count(std::size_t count) {
  if (count > kMaxNativeModuleDeclarations) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0603",
        "Module exceeds " + std::to_string(kMaxNativeModuleDeclarations) + " declarations"));
  }
  return {};
}

std::expected<void, std::vector<core::Diagnostic>> check_native_module(
    const NativeModelDocument& document) {
  if (auto limits = check_limits(document); !limits) {
    return std::unexpected(std::vector<core::Diagnostic>{std::move(limits.error())});
  }
  return check_native_document(document);
}

}  // namespace zentar::lang
