#include "compiler/operators/derivative_actions.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/static_eval/value_types.hpp"
#include "core/reserve.hpp"

namespace zentar::compiler {
namespace {

// The three arguments of an action, or nothing when the call has another
// count or any named argument.
const std::vector<lang::AstExpression>* three_positional(const lang::AstCallArguments& arguments) {
  const auto* positional = std::get_if<lang::call_args::Positional>(&arguments);
  if (positional == nullptr || positional->values.size() != 3) return nullptr;
  return &positional->values;
}

}  // namespace

core::Expected<lang::NamePath> derivative_action_selector(std::string_view source_path,
                                                          const lang::AstExpression& expression) {
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) {
    const std::string_view segment = name->name;
    lang::AstResult<lang::NamePath> path =
        lang::checked_name_path(std::span<const std::string_view>(&segment, 1), expression.range);
    if (!path)
      return declaration_failure(source_path, expression.range, std::move(path.error().message));
    return std::move(*path);
  }
  if (const auto* path = std::get_if<lang::expr::Path>(&expression.kind)) return path->path;
  return declaration_failure(source_path, expression.range,
                             "derivative action selector must name an independent binding");
}

core::Expected<VjpAction> parse_vjp_action(std::string_view source_path, lang::TextRange call_range,
                                           const lang::AstCallArguments& arguments) {
  const std::vector<lang::AstExpression>* values = three_positional(arguments);
  if (values == nullptr) {
    return declaration_failure(source_path, call_range,
                               "vjp requires value, selected input and output cotangent");
  }
  ZT_TRY_VOID(derivative_action_selector(source_path, (*values)[1]));
  return VjpAction{&(*values)[0], &(*values)[1], &(*values)[2]};
}

core::Expected<JvpAction> check_jvp_action(std::string_view source_path, lang::TextRange call_range,
                                           const lang::AstCallArguments& arguments) {
  const std::vector<lang::AstExpression>* values = three_positional(arguments);
  if (values == nullptr) {
    return declaration_failure(
        source_path, call_range,
        "jvp requires value, ordered binding list and ordered direction list");
  }
  const auto* bindings = std::get_if<lang::expr::Array>(&(*values)[1].kind);
  const auto* directions = std::get_if<lang::expr::Array>(&(*values)[2].kind);
  if (bindings == nullptr || directions == nullptr) {
    return declaration_failure(source_path, call_range,
                               "jvp bindings and directions require explicit lists");
  }
  const std::size_t count = bindings->values.size();
  if (count == 0 || count > kMaxJvpBindings || directions->values.size() != count) {
    return declaration_failure(source_path, call_range,
                               "jvp requires equally sized nonempty bounded lists");
  }
  return JvpAction{&(*values)[0], bindings->values, directions->values};
}

core::Expected<lang::AstExpression> validate_action_expression(std::string_view source_path,
                                                               lang::TextRange call_range,
                                                               lang::AstExpressionKind node) {
  lang::AstResult<lang::AstExpression> checked =
      lang::new_checked_expression(std::move(node), call_range.start, call_range.end);
  if (!checked)
    return declaration_failure(source_path, call_range, std::move(checked.error().message));
  return std::move(*checked);
}

core::Expected<lang::AstExpression> expand_vjp_action(std::string_view source_path,
                                                      lang::TextRange call_range,
                                                      const lang::AstCallArguments& arguments) {
  const VjpAction action = ZT_TRY(parse_vjp_action(source_path, call_range, arguments));
  lang::NamePath wrt = ZT_TRY(derivative_action_selector(source_path, *action.selector));
  lang::AstExpression partial = ZT_TRY(validate_action_expression(
      source_path, call_range, lang::expr::Partial{*action.value, std::move(wrt), {}}));
  return validate_action_expression(
      source_path, call_range,
      lang::expr::Binary{lang::AstBinaryOperator::Mul, *action.cotangent, std::move(partial)});
}

core::Expected<lang::AstExpression> expand_jvp_action(std::string_view source_path,
                                                      lang::TextRange call_range,
                                                      const lang::AstCallArguments& arguments) {
  const JvpAction action = ZT_TRY(check_jvp_action(source_path, call_range, arguments));
  std::vector<lang::NamePath> selectors;
  ZT_TRY_VOID(core::try_reserve(selectors, action.bindings.size(), "derivative action selectors"));
  for (const lang::AstExpression& binding : action.bindings) {
    auto action_selector = ZT_TRY(derivative_action_selector(source_path, binding));
    selectors.push_back(std::move(action_selector));
  }

  std::optional<lang::AstExpression> sum;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    std::vector<lang::NamePath> holding;
    ZT_TRY_VOID(core::try_reserve(holding, selectors.size() - 1, "derivative action selectors"));
    for (std::size_t j = 0; j < selectors.size(); ++j) {
      if (j != i) holding.push_back(selectors[j]);
    }
    lang::AstExpression partial = ZT_TRY(validate_action_expression(
        source_path, call_range,
        lang::expr::Partial{*action.value, selectors[i], std::move(holding)}));
    lang::AstExpression product = ZT_TRY(
        validate_action_expression(source_path, call_range,
                                   lang::expr::Binary{lang::AstBinaryOperator::Mul,
                                                      std::move(partial), action.directions[i]}));
    if (!sum) {
      sum = std::move(product);
      continue;
    }
    sum = ZT_TRY(validate_action_expression(
        source_path, call_range,
        lang::expr::Binary{lang::AstBinaryOperator::Add, std::move(*sum), std::move(product)}));
  }
  return std::move(*sum);
}

}  // namespace zentar::compiler
