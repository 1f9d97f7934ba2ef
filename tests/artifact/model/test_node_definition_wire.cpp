#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "artifact/model/node_definition.hpp"
#include "node_wire_fixture.hpp"

namespace zentar::artifact {
namespace {

using namespace testing;

std::string definition_text(const WireNodeDefinition& definition) {
  return written([](std::string& o, const WireNodeDefinition& d) { return write_wire(o, d); },
                 definition);
}

std::string refusal(std::string_view text) {
  auto definition = read_text(text, read_wire_node_definition);
  return definition ? "read" : definition.error().message;
}

WireValueType real_wire() {
  return value_type_to_wire(sem::testing::real_type()).value();
}

WireExpression one_constant() {
  sem::testing::Expr e;
  const schema::ExprId c = e.constant(sem::testing::real(2.0));
  return expression_to_wire(e.finish({c, c})).value();
}

TEST(NodeDefinitionWire, WritesKindFirstThenTheKindsMembers) {
  const std::string real = scalar_type_text();
  const std::string expression = written(
      [](std::string& o, const WireExpression& e) { return write_wire(o, e); }, one_constant());
  const std::vector<std::pair<WireNodeDefinition, std::string>> cases = {
      {{wire_node::Field{real_wire(), WireFieldRole::State, schema::SpatialRegularity::H1}},
       R"({"kind":"field","value_type":)" + real + R"(,"role":"state","spatial_regularity":"h1"})"},
      {{wire_node::IndexSet{4}}, R"({"kind":"index-set","extent":4})"},
      {{wire_node::Enum{{"red", "green"}}}, R"({"kind":"enum","members":["red","green"]})"},
      {{wire_node::Record{{{"mass", real_wire()}}}},
       R"({"kind":"record","members":[["mass",)" + real + "]]}"},
      {{wire_node::Domain{wire_domain_kind::Abstract{}}},
       R"({"kind":"domain","domain":{"kind":"abstract"}})"},
      {{wire_node::Representation{WireRepresentation::Continuum}},
       R"({"kind":"representation","representation":"continuum"})"},
      {{wire_node::SignalPort{graph::SignalDirection::Output, real_wire()}},
       R"({"kind":"signal-port","direction":"output","value_type":)" + real + "}"},
      {{wire_node::BoundaryPhysicalPort{wire_id(WireIdKind::Domain, 1),
                                        wire_id(WireIdKind::Domain, 2)}},
       R"({"kind":"boundary-physical-port","connector":)" + id_text("domain", 1) +
           R"(,"boundary":)" + id_text("domain", 2) + "}"},
      {{wire_node::Relation{true,
                            wire_relation_meaning::Conditions{{schema::ConditionKind::Equality}},
                            one_constant()}},
       R"({"kind":"relation","initial":true,"meaning":{"kind":"conditions","conditions":["equality"]},"expression":)" +
           expression + "}"},
      {{wire_node::Observable{real_wire(), one_constant(), wire_reduction::Value{}}},
       R"({"kind":"observable","value_type":)" + real + R"(,"expression":)" + expression +
           R"(,"reduction":{"kind":"value"}})"},
      {{wire_node::FiniteProduct{{WireFiniteFactor{wire_id(WireIdKind::FiniteSpace, 1), 2},
                                  WireFiniteFactor{wire_id(WireIdKind::FiniteSpace, 2), 3}}}},
       R"({"kind":"finite-product","factors":[{"space":)" + id_text("finite-space", 1) +
           R"(,"extent":2},{"space":)" + id_text("finite-space", 2) + R"(,"extent":3}]})"},
      {{wire_node::ClockDomain{wire_clock::Continuous{}}},
       R"({"kind":"clock-domain","clock":{"kind":"continuous"}})"},
  };
  for (const auto& [definition, text] : cases) {
    EXPECT_EQ(definition_text(definition), text);
    auto read = read_text(text, read_wire_node_definition);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message;
    EXPECT_EQ(*read, definition) << text;
  }
}

TEST(NodeDefinitionWire, ReaderTakesAnyOrderAndTheWriterRestoresIt) {
  const std::string real = scalar_type_text();
  auto port =
      read_text(R"({"value_type":)" + real + R"(,"kind":"signal-port","direction":"input"})",
                read_wire_node_definition);
  ASSERT_TRUE(port.has_value()) << port.error().message;
  EXPECT_EQ(definition_text(*port),
            R"({"kind":"signal-port","direction":"input","value_type":)" + real + "}");
}

TEST(NodeDefinitionWire, ReaderRefusesShapesOutsideTheRecord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind":"node"})",
       "unknown variant `node`, expected one of `record`, `record-instance`, `observable`, "
       "`enum`, `finite-product`, `finite-space`, `index-set`, `domain`, `representation`, "
       "`field`, `parameter`, `signal-port`, `scalar-physical-port`, `boundary-physical-port`, "
       "`relation`, `activation`, `connection`, `clock-domain` at line 1 column 9"},
      {R"({"extent":4})", "missing field `kind` at line 1 column 1"},
      {R"({"kind":"enum","members":["a"],"labels":["b"]})",
       "unknown field `labels`, expected `members` at line 1 column 32"},
      {R"({"kind":"field","value_type":)" + scalar_type_text() +
           R"(,"role":"state","spatial_regularity":"h1","reduction":{"kind":"value"}})",
       "unknown field `reduction`, expected one of `value_type`, `role`, `spatial_regularity` at "
       "line 1 column 219"},
      {R"({"kind":"field","value_type":)" + scalar_type_text() +
           R"(,"role":"state","spatial_regularity":"H1"})",
       "unknown variant `H1`, expected one of `unspecified`, `l2`, `h1`, `hcurl`, `hdiv`, "
       "`smooth` at line 1 column 214"},
      {R"({"kind":"index-set","extent":4,"extent":5})",
       "duplicate field `extent` at line 1 column 32"},
      {R"({"kind":"representation","representation":"discrete"})",
       "unknown variant `discrete`, expected `abstract` or `continuum` at line 1 column 43"},
      {R"({"kind":"record","members":[["a"]]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 29"},
      {R"({"kind":"finite-product","factors":[]})",
       "invalid length 0, expected an array of length 2 at line 1 column 36"},
      {"7",
       "invalid type: integer `7`, expected internally tagged enum WireNodeDefinition at line 1 "
       "column 1"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(refusal(text), message) << text;
}

TEST(NodeDefinitionWire, ExpressionsOfADefinition) {
  const WireNodeDefinition relation{wire_node::Relation{
      false, wire_relation_meaning::Conditions{{schema::ConditionKind::Equality}}, one_constant()}};
  const auto expressions = wire_node_expressions(relation);
  ASSERT_EQ(expressions.size(), 1u);
  EXPECT_EQ(expressions[0], &std::get<wire_node::Relation>(relation.kind).expression);
  EXPECT_TRUE(wire_node_expressions(WireNodeDefinition{wire_node::IndexSet{1}}).empty());
  EXPECT_TRUE(wire_node_expressions(
                  WireNodeDefinition{wire_node::Activation{wire_activation::Continuous{}}})
                  .empty());
}

}  // namespace
}  // namespace zentar::artifact
