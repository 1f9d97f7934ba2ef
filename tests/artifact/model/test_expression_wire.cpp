#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/expression.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "expression_test_support.hpp"
#include "json/record_reader.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::artifact {
namespace {

namespace ex = schema::expr;
namespace calc = schema::calculus;

using namespace wire_test;  // NOLINT: the shared fixtures

schema::ExprId push(schema::ExprDagBuilder& b, schema::ExprNode node) {
  auto id = schema::push_expr_node(b, std::move(node));
  EXPECT_TRUE(id.has_value()) << id.error().message;
  return id.value_or(0);
}

// One node of most wire shapes, with two applications of two definitions
// listed in the graph's digest order whatever the application order.
schema::ExprDag rich_graph() {
  schema::ExprDagBuilder b;
  const auto field = push(b, {ex::Symbol{{schema::symbol::Field{kField}}}});                    // 0
  const auto coord = push(b, {ex::Symbol{{schema::symbol::Coordinate{kDomain, kDomain, 1}}}});  // 1
  const auto two = push(b, constant(2.0));                                                      // 2
  push_point_evaluation(b, field, {{coord, two}}, std::nullopt).value();                        // 3
  push(b, {ex::Sample{field, kClock}});                                                         // 4
  push(b, {ex::FiniteUnary{field, {schema::FiniteUnaryKind::Permutation, {1, 0}}}});            // 5
  push(b, {ex::FiniteUnary{field, {schema::FiniteUnaryKind::Transpose, {}}}});                  // 6
  push(b, {ex::PowI{field, -2}});                                                               // 7
  push(b, {ex::Trace{field, kDomain}});                                                         // 8
  const auto first = schema::add_pure_operator_application(b, shift(5), two).value();           // 9
  schema::add_pure_operator_application(b, shift(7), first).value();  // 10
  push(b, {ex::Symbol{{schema::symbol::Time{}}}});                    // 11
  const auto factor = schema::push_coordinate_map_factor(
                          b, schema::CoordinateMapFactorKind::VolumeScale, {coord}, {{coord, two}})
                          .value();                                                // 12
  schema::push_coordinate_map_factor_action(b, factor, field, {coord}).value();    // 13
  push(b, {ex::FiniteBinary{field, two, schema::FiniteBinaryOp::TensorProduct}});  // 14
  push(b, {ex::Select{two, field, two}});                                          // 15
  const std::vector<schema::ExprId> roots = {3, 10};
  return schema::finish_expr_dag(std::move(b), roots).value();
}

std::string bytes_of(const WireExpression& wire) {
  std::string out;
  EXPECT_TRUE(write_wire(out, wire).has_value());
  return out;
}

std::string bytes_of(const WireExpressionNode& node) {
  std::string out;
  EXPECT_TRUE(write_wire(out, node).has_value());
  return out;
}

std::string message_of(const core::Expected<schema::ExprDag>& result) {
  if (result) return "accepted";
  EXPECT_EQ(result.error().code.text(), "ZT0901");
  EXPECT_EQ(result.error().details, nullptr);
  return result.error().message;
}

TEST(ExpressionWire, SingleConstantIsWrittenAndReadBack) {
  schema::ExprDagBuilder b;
  push(b, constant(1.5));
  const schema::ExprDag dag = schema::finish_expr_dag(std::move(b), schema::ExprId{0}).value();
  const WireExpression wire = expression_to_wire(dag).value();
  std::string literal;
  write_wire(literal, std::get<wire_expr::Constant>(wire.nodes[0].kind).value);
  const std::string bytes = bytes_of(wire);
  EXPECT_EQ(bytes, R"({"definitions":[],"properties":[],"nodes":[{"op":"constant","value":)" +
                       literal + R"(}],"roots":[0]})");
  const auto read = read_json_document(bytes, read_wire_expression);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const auto back = expression_from_wire(*read);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, dag);
}

TEST(ExpressionWire, RichGraphRoundTripsThroughBytes) {
  const schema::ExprDag dag = rich_graph();
  const WireExpression wire = expression_to_wire(dag).value();
  ASSERT_EQ(wire.definitions.size(), 2u);
  EXPECT_LT(wire.definitions[0].digest, wire.definitions[1].digest);
  EXPECT_EQ(wire_expression_op_name(wire.nodes[5]), "finite-permutation");
  EXPECT_EQ(wire_expression_op_name(wire.nodes[6]), "finite-transpose");
  EXPECT_EQ(wire_expression_op_name(wire.nodes[14]), "finite-tensor-product");

  const std::string bytes = bytes_of(wire);
  const auto read = read_json_document(bytes, read_wire_expression);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, wire);
  const auto back = expression_from_wire(*read);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, dag);
}

TEST(ExpressionWire, NodeForms) {
  const WireExpression wire = expression_to_wire(rich_graph()).value();
  EXPECT_EQ(bytes_of(wire.nodes[3]), R"({"op":"evaluate","value":0,"at":[[1,2]],"side":null})");
  EXPECT_EQ(
      bytes_of(wire.nodes[4]),
      R"({"op":"sample","value":0,"clock":{"kind":"clock-domain","ulid":"01BX5ZZKBKACTAV9WEVGEMMVS0"}})");
  EXPECT_EQ(bytes_of(wire.nodes[5]), R"({"op":"finite-permutation","value":0,"order":[1,0]})");
  EXPECT_EQ(bytes_of(wire.nodes[6]), R"({"op":"finite-transpose","value":0})");
  EXPECT_EQ(bytes_of(wire.nodes[7]), R"({"op":"pow-i","base":0,"exponent":-2})");
  EXPECT_EQ(bytes_of(wire.nodes[11]), R"({"op":"symbol","symbol":{"kind":"time"}})");
  EXPECT_EQ(bytes_of(wire.nodes[12]),
            R"({"op":"coordinate-map-factor","factor":"volume_scale","source":[1],"at":[[1,2]]})");
  EXPECT_EQ(
      bytes_of(wire.nodes[1]),
      R"({"op":"symbol","symbol":{"kind":"coordinate","support":{"kind":"domain","ulid":"01BX5ZZKBKACTAV9WEVGEMMVRZ"},"factor":{"kind":"domain","ulid":"01BX5ZZKBKACTAV9WEVGEMMVRZ"},"axis":1}})");
  EXPECT_EQ(bytes_of(wire.nodes[9]), R"({"op":"pure-operator-application","definition":")" +
                                         digest_of(shift(5)) + R"(","arguments":[2]})");
}

TEST(ExpressionWire, NodeReaderRefusals) {
  struct Case {
    std::string_view json;
    std::string_view expected_part;
  };
  const std::vector<Case> cases = {
      {"5", "expected internally tagged enum WireExpressionNode"},
      {R"({"op":"pow-i","base":0,"exponent":"2"})", "expected i32"},
      {R"({"op":"coordinate-map-factor","factor":"volume-scale","source":[0],"at":[[0,0]]})",
       "unknown variant `volume-scale`, expected one of `signed_jacobian`, `volume_scale`, "
       "`orientation`"},
      {R"({"op":"finite-permutation","value":0,"order":[1,256]})", "expected u8"},
      {R"({"op":"evaluate","value":0,"at":[[1,2,3]]})",
       "invalid length 3, expected a tuple of size 2"},
      {R"({"op":"neg","value":0,"extra":1})", "unknown field `extra`, expected `value`"},
      {R"({"op":"frobnicate"})",
       "unknown variant `frobnicate`, expected one of `select`, `require`"},
      {R"({"op":"symbol","symbol":{"kind":"field","id":{"kind":"Field","ulid":"x"}}})",
       "unknown variant `Field`"},
  };
  for (const Case& c : cases) {
    const auto read = read_json_document(c.json, read_wire_expression_node);
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_NE(read.error().message.find(c.expected_part), std::string::npos)
        << c.json << " -> " << read.error().message;
  }
  // A missing side reads as null; "index" is a number, not an operand.
  const auto evaluate =
      read_json_document(R"({"at":[[1,2]],"op":"evaluate","value":3})", read_wire_expression_node);
  ASSERT_TRUE(evaluate.has_value());
  EXPECT_EQ(std::get<ex::Evaluate>(evaluate->kind).side, std::nullopt);
  const auto op_number = read_json_document(R"({"op":3,"value":0})", read_wire_expression_node);
  EXPECT_FALSE(op_number.has_value());
}

TEST(ExpressionWire, ConversionRefusals) {
  const WireExpression good = expression_to_wire(rich_graph()).value();
  using Edit = void (*)(WireExpression&);
  struct Case {
    const char* name;
    Edit edit;
    std::string message;
  };
  const std::string operand = "wire expression operand ";
  const std::string prior = " is not topologically prior";
  const std::vector<Case> cases = {
      {"no nodes", [](auto& w) { w.nodes.clear(); },
       "wire expression requires non-empty nodes and roots"},
      {"no roots, before the properties",
       [](auto& w) {
         w.roots.clear();
         w.properties.resize(40);
       },
       "wire expression requires non-empty nodes and roots"},
      {"more properties than nodes", [](auto& w) { w.properties.resize(17); },
       "property occurrences must be unique, ordered, and bounded by expression nodes"},
      {"repeated property root",
       [](auto& w) {
         w.properties.resize(2);
         w.properties[0].root = 2;
         w.properties[1].root = 2;
       },
       "property occurrences must be unique, ordered, and bounded by expression nodes"},
      {"decreasing property roots, before the definitions",
       [](auto& w) {
         w.properties.resize(2);
         w.properties[0].root = 3;
         w.properties[1].root = 1;
         w.definitions[0].required_features.clear();
         w.definitions[0].root = 99;
       },
       "property occurrences must be unique, ordered, and bounded by expression nodes"},
      {"operand naming its own node", [](auto& w) { std::get<ex::PowI>(w.nodes[7].kind).base = 7; },
       operand + "7" + prior},
      {"binding naming a later node",
       [](auto& w) { std::get<ex::Evaluate>(w.nodes[3].kind).at[0].second = 4; },
       operand + "4" + prior},
      {"root equal to the node count", [](auto& w) { w.roots.push_back(16); },
       operand + "16" + prior},
      {"duplicate definition", [](auto& w) { w.definitions.push_back(w.definitions[0]); },
       "wire expression contains a duplicate pure-operator definition digest"},
      {"unused definition",
       [](auto& w) {
         auto& application = std::get<wire_expr::PureOperatorApplication>(w.nodes[10].kind);
         application.definition =
             std::get<wire_expr::PureOperatorApplication>(w.nodes[9].kind).definition;
       },
       "wire expression must supply exactly its referenced pure-operator definitions"},
      {"upper-case application digest",
       [](auto& w) {
         auto& application = std::get<wire_expr::PureOperatorApplication>(w.nodes[9].kind);
         for (char& c : application.definition) {
           if (c >= 'a' && c <= 'f') {
             c = static_cast<char>(c - 'a' + 'A');
             break;
           }
         }
       },
       "pure-operator digest must be exactly 64 lowercase hexadecimal characters"},
      {"unlisted application digest",
       [](auto& w) {
         std::get<wire_expr::PureOperatorApplication>(w.nodes[9].kind).definition =
             std::string(64, '0');
       },
       "pure-operator application references a missing local definition"},
      {"65 bindings",
       [](auto& w) {
         std::get<ex::Evaluate>(w.nodes[3].kind).at.assign(65, {1, 2});
       },
       "point evaluation requires between one and 64 coordinate bindings"},
      {"empty array", [](auto& w) { w.nodes[15].kind = ex::Array{}; },
       "array expressions require at least one element"},
      {"sample clock of kind domain",
       [](auto& w) {
         std::get<wire_expr::Sample>(w.nodes[4].kind).clock.kind = WireIdKind::Domain;
       },
       "wire ID kind Domain does not match expected ClockDomain"},
      {"action on a node that is not a factor",
       [](auto& w) { std::get<ex::CoordinateMapFactorAction>(w.nodes[13].kind).value = 0; },
       "coordinate-map action requires its exact factor and one direction per mapped row"},
  };
  for (const Case& c : cases) {
    WireExpression wire = good;
    c.edit(wire);
    EXPECT_EQ(message_of(expression_from_wire(wire)), c.message) << c.name;
  }
  // 64 bindings are accepted; an index is a number, not an operand.
  WireExpression wide = good;
  std::get<ex::Evaluate>(wide.nodes[3].kind).at.assign(64, {1, 2});
  wide.nodes[15].kind = ex::Index{0, 100};
  EXPECT_EQ(message_of(expression_from_wire(wide)), "accepted");
}

TEST(ExpressionWire, PureOperatorCountsAndLimits) {
  const WireExpression wire = expression_to_wire(rich_graph()).value();
  const PureOperatorCounts counts = expression_pure_operator_counts(wire).value();
  EXPECT_EQ(counts, (PureOperatorCounts{2, 2, 6, 2}));

  DecoderLimits limits;
  limits.pure_operator_formal_limit = 2;
  EXPECT_TRUE(check_pure_operator_count_limits(counts, limits, "current Model").has_value());
  limits.pure_operator_formal_limit = 1;
  const auto over = check_pure_operator_count_limits(counts, limits, "current Model");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message,
            "current Model pure-operator formals count 2 exceeds decoder limit 1");

  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const auto overflow = add_pure_operator_counts(PureOperatorCounts{0, kMax, kMax, 0},
                                                 PureOperatorCounts{0, 1, 1, 0});
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "pure-operator formal count overflows usize");
  EXPECT_EQ(add_pure_operator_counts(counts, counts).value(), (PureOperatorCounts{4, 4, 12, 4}));
}

TEST(ExpressionWire, LiteralsAndReferences) {
  const WireExpression wire = expression_to_wire(rich_graph()).value();
  // One constant node: a nonzero real scalar is one dense component.
  EXPECT_EQ(expression_literal_component_total(wire).value(), 1u);
  EXPECT_TRUE(check_expression_literal_payloads(wire, DecoderLimits{}).has_value());

  std::vector<std::string> kinds;
  for (const WireId* id : expression_wire_references(wire)) {
    kinds.emplace_back(wire_id_kind_spelling(id->kind));
  }
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"field", "domain", "domain", "clock-domain", "domain"}));
}

TEST(ExpressionWire, SymbolsRoundTripAndCheckKinds) {
  const std::vector<schema::ExprSymbol> symbols = {
      {schema::symbol::Derivative{kField, 2}},
      {schema::symbol::PortFlux{kField}},
      {schema::symbol::Parameter{kField}},
      {schema::symbol::Time{}},
      {schema::symbol::Coordinate{kDomain, kField, 3}}};
  for (const schema::ExprSymbol& symbol : symbols) {
    EXPECT_EQ(symbol_from_wire(symbol_to_wire(symbol)).value(), symbol);
  }
  const WireSymbol flux = wire_symbol::PortFlux{wire_id_of(kField, WireIdKind::Field)};
  EXPECT_EQ(symbol_from_wire(flux).error().message,
            "wire ID kind Field does not match expected Port");
  const WireSymbol coordinate = wire_symbol::Coordinate{wire_id_of(kDomain, WireIdKind::Domain),
                                                        wire_id_of(kDomain, WireIdKind::Port), 0};
  EXPECT_EQ(symbol_from_wire(coordinate).error().message,
            "wire ID kind Port does not match expected Domain");
}

}  // namespace
}  // namespace zentar::artifact
