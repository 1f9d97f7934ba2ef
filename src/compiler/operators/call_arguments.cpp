#include "compiler/operators/call_arguments.hpp"

#include <fmt/format.h>

#include <map>
#include <variant>

#include "core/diagnostic.hpp"
#include "core/reserve.hpp"

namespace zentar::compiler {

core::Expected<std::vector<const lang::AstExpression*>> bind_operator_call_arguments(
    std::string_view label, lang::TextRange call_range, std::span<const std::string> formals,
    const lang::AstCallArguments& arguments) {
  auto error_at = [&](std::string message, lang::TextRange range) {
    return std::unexpected(
        core::diagnostic_with_source_span(core::new_error_diagnostic("ZT0603", message),
                                          core::Span{std::string(label), range.start, range.end}));
  };
  const auto* named = std::get_if<lang::call_args::Named>(&arguments);
  if (named == nullptr) return error_at("operator calls require named arguments", call_range);

  std::map<std::string_view, const lang::AstNamedArgument*> by_name;
  for (const lang::AstNamedArgument& argument : named->arguments) {
    if (!by_name.emplace(argument.name, &argument).second) {
      return error_at("duplicate operator argument", argument.range);
    }
  }
  std::vector<const lang::AstExpression*> values;
  if (!core::try_reserve(values, formals.size(), "operator arguments")) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0604", "cannot reserve canonical source records"));
  }
  for (const std::string& formal : formals) {
    const auto found = by_name.find(formal);
    if (found == by_name.end()) {
      return error_at(fmt::format("missing operator argument `{}`", formal), call_range);
    }
    values.push_back(&*found->second->value);
    by_name.erase(found);
  }
  if (!by_name.empty()) {
    const lang::AstNamedArgument& unknown = *by_name.begin()->second;
    return error_at(fmt::format("unknown operator argument `{}`", unknown.name),
                    unknown.value->range);
  }
  return values;
}

}  // namespace zentar::compiler
