#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/modules/builders.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::compiler {
namespace {

using lang::TextRange;

lang::AstExpression name_expression(std::string name) {
  return lang::new_checked_expression(lang::expr::Name{std::move(name)}, 0, 1).value();
}

// A negation chain `levels` deep around a name.
lang::AstExpression nested(std::size_t levels) {
  lang::AstExpression expression = name_expression("x");
  for (std::size_t i = 1; i < levels; ++i) {
    expression = lang::AstExpression{
        std::nullopt, std::nullopt,
        lang::expr::Unary{lang::AstUnaryOperator::Neg, std::move(expression)}, TextRange{0, 1}};
  }
  return expression;
}

lang::AstType named_type(TextRange range = {0, 1}) {
  return lang::AstType{lang::type_kind::Named{lang::name_path_from_segment("V", range)}, range,
                       std::nullopt};
}

template <class T>
void expect_message(const lang::AstResult<T>& result, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << message;
  EXPECT_EQ(result.error().message, message);
}

TEST(CheckedBuildersTest, Parameters) {
  const auto built = checked_parameter("p", named_type(), name_expression("q"), TextRange{2, 9});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->name, "p");
  EXPECT_EQ(built->range, (TextRange{2, 9}));
  EXPECT_TRUE(built->metadata == lang::AstComments{});

  expect_message(checked_parameter("2x", named_type(), name_expression("q"), TextRange{0, 1}),
                 "Parameter `2x` is not an Zentar identifier");
  expect_message(checked_parameter("p", named_type(), name_expression("q"), TextRange{5, 2}),
                 "source range 5..2 is reversed");
  // The expression is checked first.
  EXPECT_TRUE(checked_parameter("p", named_type(), nested(256), TextRange{0, 1}).has_value());
  expect_message(checked_parameter("2x", named_type(), nested(257), TextRange{5, 2}),
                 "expression tree exceeds the 256-level limit");
}

TEST(CheckedBuildersTest, ComponentParameters) {
  // Without a default there is nothing to validate but the type, the name
  // and the range; the type is checked at its own range.
  const auto built =
      checked_component_parameter(true, "p", named_type(TextRange{3, 4}), std::nullopt, {0, 9});
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE(built->is_public);
  EXPECT_EQ(built->kind.range, (TextRange{3, 4}));
  expect_message(
      checked_component_parameter(true, "2x", named_type(TextRange{5, 2}), std::nullopt, {0, 9}),
      "source range 5..2 is reversed");
  expect_message(checked_component_parameter(false, "p", named_type(), nested(257), {0, 9}),
                 "expression tree exceeds the 256-level limit");
  expect_message(checked_component_parameter(false, "2x", named_type(), std::nullopt, {0, 9}),
                 "component Parameter `2x` is not an Zentar identifier");
}

TEST(CheckedBuildersTest, Ports) {
  const auto port = checked_component_port(
      true, "flange", lang::port_interface::ScalarPhysical{"thermal"}, TextRange{1, 2});
  ASSERT_TRUE(port.has_value());
  EXPECT_TRUE(port->is_public);
  EXPECT_FALSE(
      checked_port("flange", lang::port_interface::ScalarPhysical{"thermal"}, {1, 2})->is_public);

  // Interface first, then the name under each builder's role, then the range.
  expect_message(checked_port("1p", lang::port_interface::ScalarPhysical{"2d"}, {0, 1}),
                 "scalar physical Domain `2d` is not an Zentar identifier");
  expect_message(checked_port("1p", lang::port_interface::ScalarPhysical{"d"}, {3, 1}),
                 "Port `1p` is not an Zentar identifier");
  expect_message(
      checked_component_port(true, "1p", lang::port_interface::ScalarPhysical{"d"}, {3, 1}),
      "component Port `1p` is not an Zentar identifier");
  expect_message(checked_port("p", lang::port_interface::ScalarPhysical{"d"}, {3, 1}),
                 "source range 3..1 is reversed");
}

TEST(CheckedBuildersTest, Instances) {
  const lang::NamePath pump = lang::name_path_from_segment("Pump", TextRange{0, 4});
  const auto binding = lang::checked_named_binding("rate", name_expression("r"), {0, 1}).value();
  const auto built = checked_instance("p1", pump, std::nullopt, {binding}, {0, 10});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->bindings.size(), 1u);

  lang::AstNamedArgument bad_binding = binding;
  bad_binding.name = "1rate";
  // The component path is checked before any binding.
  expect_message(checked_instance("p1", lang::NamePath{}, std::nullopt, {bad_binding}, {0, 10}),
                 "a NamePath cannot be empty");
  expect_message(checked_instance("1p", pump, std::nullopt, {bad_binding}, {0, 10}),
                 "Parameter binding `1rate` is not an Zentar identifier");
  expect_message(checked_instance("1p", pump, std::nullopt, {binding}, {0, 10}),
                 "instance `1p` is not an Zentar identifier");
}

TEST(CheckedBuildersTest, Models) {
  const auto index_set = lang::new_index_set("I", name_expression("n"), TextRange{0, 1});
  ASSERT_TRUE(index_set.has_value()) << index_set.error().message;
  const auto built =
      checked_model(false, "Plant", {}, {lang::model_item::IndexSet{*index_set}}, TextRange{0, 20});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->body.size(), 1u);
  EXPECT_TRUE(built->formulations.empty());

  lang::AstLet wrong = *index_set;
  wrong.value = name_expression("three");
  const auto refused =
      checked_model(false, "2Plant", {}, {lang::model_item::IndexSet{wrong}}, TextRange{0, 20});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), lang::check_nominal_definition(wrong, "range").error());
  expect_message(checked_model(false, "2Plant", {}, {}, TextRange{0, 20}),
                 "model `2Plant` is not an Zentar identifier");
}

}  // namespace
}  // namespace zentar::compiler
