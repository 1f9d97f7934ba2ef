#pragma once
// The derivative actions of source expressions: the forward action
// jvp(value, [x1, ...], [t1, ...]) and the reverse action vjp(value, x, w).
// Their form is checked here, and outside operator bodies each call is
// rewritten into partial derivatives, products and sums, so that later
// layers meet partial derivatives only. Every failure is one ZT0603
// diagnostic at the source path given.

#include <span>
#include <string_view>

#include "core/expected.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {

// At most this many bindings (and as many directions) in one jvp.
inline constexpr std::size_t kMaxJvpBindings = 64;

// The checked parts of vjp(value, selected input, output cotangent).
struct VjpAction {
  const lang::AstExpression* value = nullptr;
  const lang::AstExpression* selector = nullptr;
  const lang::AstExpression* cotangent = nullptr;
};

// The checked parts of jvp(value, [bindings], [directions]); the two lists
// have the same length, 1 to kMaxJvpBindings.
struct JvpAction {
  const lang::AstExpression* value = nullptr;
  std::span<const lang::AstExpression> bindings;
  std::span<const lang::AstExpression> directions;
};

// A plain name becomes a checked one-segment path at the name's range; a
// dotted path is kept as written; anything else is refused.
core::Expected<lang::NamePath> derivative_action_selector(std::string_view source_path,
                                                          const lang::AstExpression& expression);

// `call_range` is the range of the whole call; the selector is checked.
core::Expected<VjpAction> parse_vjp_action(std::string_view source_path, lang::TextRange call_range,
                                           const lang::AstCallArguments& arguments);

// The form of a jvp; the bindings are not read as selectors here.
core::Expected<JvpAction> check_jvp_action(std::string_view source_path, lang::TextRange call_range,
                                           const lang::AstCallArguments& arguments);

// The node at the call's range through the validating expression
// constructor; its refusal becomes a diagnostic at the call's range.
core::Expected<lang::AstExpression> validate_action_expression(std::string_view source_path,
                                                               lang::TextRange call_range,
                                                               lang::AstExpressionKind node);

// vjp(v, x, w) becomes w * partial(v, wrt x).
core::Expected<lang::AstExpression> expand_vjp_action(std::string_view source_path,
                                                      lang::TextRange call_range,
                                                      const lang::AstCallArguments& arguments);

// jvp(v, [x, y], [s, t]) becomes
// (partial(v, wrt x, holding y) * s) + (partial(v, wrt y, holding x) * t),
// summed to the left for longer lists.
core::Expected<lang::AstExpression> expand_jvp_action(std::string_view source_path,
                                                      lang::TextRange call_range,
                                                      const lang::AstCallArguments& arguments);

}  // namespace zentar::compiler
