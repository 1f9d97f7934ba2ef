#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compiler/operators/derivative_actions.hpp"
#include "lang/ast/document.hpp"
#include "lang/formatter/format.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

// The body of an operator written around `expression`.
lang::AstExpression parse_value(std::string_view expression) {
  const std::string source = "operator f(input x: 1): 1 = " + std::string(expression) + ";\n";
  core::ExpectedMany<lang::AstDocument> parsed = lang::parse_module_source("actions.znt", source);
  if (!parsed) {
    ADD_FAILURE() << expression << ": " << parsed.error().front().message;
    return {};
  }
  return parsed->operators.front().body;
}

const lang::expr::Call& call_of(const lang::AstExpression& expression) {
  return std::get<lang::expr::Call>(expression.kind);
}

core::Expected<lang::AstExpression> expand(std::string_view text) {
  const lang::AstExpression expression = parse_value(text);
  const lang::expr::Call& call = call_of(expression);
  if (call.callee.text == "vjp") {
    return expand_vjp_action("actions.znt", expression.range, call.arguments);
  }
  return expand_jvp_action("actions.znt", expression.range, call.arguments);
}

TEST(DerivativeActions, RewritesIntoPartialDerivatives) {
  struct Case {
    std::string_view action;
    std::string_view rewritten;
  };
  const Case cases[] = {
      {"vjp(v * v, x, w)", "w * partial(v * v, wrt = x)"},
      {"vjp(v, a.b, w)", "w * partial(v, wrt = a.b)"},
      {"jvp(v, [x], [s])", "partial(v, wrt = x) * s"},
      {"jvp(v, [x, y], [s, t])",
       "partial(v, wrt = x, holding = (y)) * s + partial(v, wrt = y, holding = (x)) * t"},
      {"jvp(v, [x, y, z], [s, t, u])",
       "partial(v, wrt = x, holding = (y, z)) * s + partial(v, wrt = y, holding = (x, z)) * t + "
       "partial(v, wrt = z, holding = (x, y)) * u"},
  };
  for (const Case& c : cases) {
    const core::Expected<lang::AstExpression> result = expand(c.action);
    ASSERT_TRUE(result.has_value()) << c.action << ": " << result.error().message;
    EXPECT_EQ(lang::format_expression(*result), lang::format_expression(parse_value(c.rewritten)))
        << c.action;
  }
}

TEST(DerivativeActions, EveryNewNodeCarriesTheCallRange) {
  const lang::AstExpression call = parse_value("jvp(v, [x, y], [s, t])");
  const core::Expected<lang::AstExpression> sum = expand("jvp(v, [x, y], [s, t])");
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(sum->range, call.range);
  const auto& product = std::get<lang::expr::Binary>(sum->kind).right;
  EXPECT_EQ(product->range, call.range);
  EXPECT_EQ(std::get<lang::expr::Binary>(product->kind).left->range, call.range);
}

TEST(DerivativeActions, RefusedForms) {
  struct Case {
    std::string_view action;
    std::string_view message;
  };
  std::string sixty_four = "[";
  std::string sixty_five;
  for (int i = 0; i < 64; ++i) sixty_four += (i ? ", x" : "x") + std::to_string(i);
  sixty_five = sixty_four + ", x64]";
  sixty_four += "]";
  const std::string too_long = "jvp(v, " + sixty_five + ", " + sixty_five + ")";
  const Case cases[] = {
      {"vjp(v, x)", "vjp requires value, selected input and output cotangent"},
      {"vjp(v, x, w, z)", "vjp requires value, selected input and output cotangent"},
      {"vjp(v, x, w = w)", "vjp requires value, selected input and output cotangent"},
      {"vjp(v, 2, w)", "derivative action selector must name an independent binding"},
      {"jvp(v, [x])", "jvp requires value, ordered binding list and ordered direction list"},
      {"jvp(v, x, t)", "jvp bindings and directions require explicit lists"},
      {"jvp(v, [x], [s, t])", "jvp requires equally sized nonempty bounded lists"},
      {too_long, "jvp requires equally sized nonempty bounded lists"},
      {"jvp(v, [x, 2], [s, t])", "derivative action selector must name an independent binding"},
  };
  for (const Case& c : cases) {
    const core::Expected<lang::AstExpression> result = expand(c.action);
    ASSERT_FALSE(result.has_value()) << c.action;
    EXPECT_EQ(result.error().message, c.message) << c.action;
    EXPECT_EQ(result.error().code.text(), "ZT0603");
  }
  const std::string widest = "jvp(v, " + sixty_four + ", " + sixty_four + ")";
  EXPECT_TRUE(expand(widest).has_value());
}

TEST(DerivativeActions, SelectorsAndFormFailuresCarryTheirRanges) {
  const lang::AstExpression expression = parse_value("vjp(v, 2, w)");
  const auto& values = std::get<lang::call_args::Positional>(call_of(expression).arguments).values;
  const core::Expected<VjpAction> action =
      parse_vjp_action("actions.znt", expression.range, call_of(expression).arguments);
  ASSERT_FALSE(action.has_value());
  ASSERT_TRUE(action.error().source_span() != nullptr);
  EXPECT_EQ(action.error().source_span()->file, "actions.znt");
  EXPECT_EQ(action.error().source_span()->start, values[1].range.start);

  const lang::AstExpression empty_lists = parse_value("jvp(v, [x], [s, t])");
  const core::Expected<JvpAction> jvp =
      check_jvp_action("actions.znt", empty_lists.range, call_of(empty_lists).arguments);
  ASSERT_FALSE(jvp.has_value());
  EXPECT_EQ(jvp.error().source_span()->start, empty_lists.range.start);
  EXPECT_EQ(jvp.error().source_span()->end, empty_lists.range.end);

  const core::Expected<lang::NamePath> dotted =
      derivative_action_selector("actions.znt", parse_value("a.b"));
  ASSERT_TRUE(dotted.has_value());
  EXPECT_EQ(dotted->segment_count(), 2U);
  EXPECT_EQ(dotted->text, "a.b");
}

}  // namespace
}  // namespace zentar::compiler
