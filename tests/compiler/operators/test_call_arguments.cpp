#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../identity/test_source_identity_fixtures.hpp"
#include "compiler/operators/call_arguments.hpp"

namespace zentar::compiler {
namespace {

// The value of `observable o: 1 = TEXT;` in a model, parsed.
lang::AstExpression expression_of(std::string_view text) {
  const lang::AstModelDefinition model =
      testing::model_of("observable o: 1 = " + std::string(text) + ";");
  if (model.body.empty()) return {};
  return std::get<lang::model_item::Observable>(model.body.front()).value.value;
}

TEST(OperatorCallArguments, BindInFormalOrderAndCheckInOrder) {
  const std::vector<std::string> formals = {"a", "b"};
  auto call_of = [](std::string_view text) {
    return std::get<lang::expr::Call>(expression_of(text).kind);
  };
  auto message = [&](const lang::expr::Call& call) {
    const auto result =
        bind_operator_call_arguments("label", lang::TextRange{3, 9}, formals, call.arguments);
    return result ? std::string("<bound>") : result.error().message;
  };
  EXPECT_EQ(message(call_of("op(x, y)")), "operator calls require named arguments");
  lang::expr::Call repeated = call_of("op(a = x, b = y)");
  std::get<lang::call_args::Named>(repeated.arguments).arguments[1].name = "a";
  EXPECT_EQ(message(repeated), "duplicate operator argument");
  const lang::expr::Call reordered = call_of("op(b = y, a = x)");
  const auto bound = bind_operator_call_arguments("label", {}, formals, reordered.arguments);
  ASSERT_TRUE(bound);
  EXPECT_EQ(std::get<lang::expr::Name>((*bound)[0]->kind).name, "x");
  EXPECT_EQ(std::get<lang::expr::Name>((*bound)[1]->kind).name, "y");
}

}  // namespace
}  // namespace zentar::compiler
