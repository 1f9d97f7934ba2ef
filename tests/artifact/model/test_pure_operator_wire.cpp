#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "artifact/model/expression.hpp"
#include "artifact/model/pure_operator.hpp"
#include "json/record_reader.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::artifact {
namespace {

namespace calc = schema::calculus;

constexpr std::string_view kDimensionless = "[[0,1],[0,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";

schema::PureValueClass real_scalar() {
  return schema::PureValueClass{std::nullopt, std::nullopt, core::DimExponents{},
                                core::ScalarDomain::Real};
}

// x * 3/4 + (-3), over one dimensionless real formal.
schema::PureOperatorDefinition affine_definition(std::int64_t offset = -3) {
  auto builder = schema::new_pure_operator_builder(real_scalar(), real_scalar()).value();
  const auto x = schema::push_calculus_node(builder, calc::FormalComponent{0, {}}).value();
  const auto k = schema::push_calculus_node(builder, calc::Rational{{3, 4}, {}}).value();
  const auto c = schema::push_calculus_node(builder, calc::Rational{{offset, 1}, {}}).value();
  const auto m = schema::push_calculus_node(builder, calc::Mul{x, k}).value();
  const auto root = schema::push_calculus_node(builder, calc::Add{m, c}).value();
  return schema::finish_pure_operator_definition(std::move(builder), root).value();
}

template <class T>
std::string write_with(void (*write)(std::string&, const T&), const T& value) {
  std::string out;
  write(out, value);
  return out;
}

std::string bytes_of(const WirePureOperatorDefinition& wire) {
  std::string out;
  write_wire(out, wire);
  return out;
}

std::string message_of(const core::Expected<schema::PureOperatorDefinition>& result) {
  if (result) return "accepted";
  EXPECT_EQ(result.error().code.text(), "ZT0901");
  return result.error().message;
}

TEST(PureOperatorWire, ValueClassAndNodeForms) {
  EXPECT_EQ(write_with(write_wire_pure_value_class, WirePureValueClass{}),
            R"({"kind":"invariant-scalar","dimension":null,"scalar_domain":null})");
  const WirePureValueClass tensor =
      wire_pure_value_class::SpatialTensor{2, 3u, std::nullopt, core::ScalarDomain::Real};
  EXPECT_EQ(
      write_with(write_wire_pure_value_class, tensor),
      R"({"kind":"spatial-tensor","rank":2,"extent":3,"dimension":null,"scalar_domain":"real"})");
  const auto shuffled = read_json_document(
      R"({"scalar_domain":"real","dimension":null,"extent":3,"kind":"spatial-tensor","rank":2})",
      read_wire_pure_value_class);
  ASSERT_TRUE(shuffled.has_value()) << shuffled.error().message;
  EXPECT_EQ(*shuffled, tensor);

  EXPECT_EQ(write_with(write_wire_pure_calculus_node, WirePureCalculusNode{calc::Boolean{true}}),
            R"({"op":"boolean","value":true})");
  EXPECT_EQ(
      write_with(write_wire_pure_calculus_node, WirePureCalculusNode{calc::Rational{{-3, 4}, {}}}),
      std::string(R"({"op":"rational","numerator":-3,"denominator":4,"dimension":)") +
          std::string(kDimensionless) + "}");
  EXPECT_EQ(
      write_with(write_wire_pure_calculus_node, WirePureCalculusNode{calc::KroneckerDelta{
                                                    schema::ResultAxis{1}, schema::FixedAxis{4}}}),
      R"({"op":"kronecker-delta","left_axis":{"kind":"result","index":1},"right_axis":{"kind":"fixed","index":4}})");
}

TEST(PureOperatorWire, ComponentIndexReading) {
  const auto fixed = read_json_document(R"({"index":4,"kind":"fixed"})", read_wire_component_index);
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(*fixed, WireComponentIndex{schema::FixedAxis{4}});
  const auto wide =
      read_json_document(R"({"kind":"result","index":70000})", read_wire_component_index);
  ASSERT_FALSE(wide.has_value());
  EXPECT_NE(wide.error().message.find("expected u16"), std::string::npos) << wide.error().message;
  const auto bad = read_json_document(R"({"kind":"other","index":1})", read_wire_component_index);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message.rfind("unknown variant `other`, expected `result` or `fixed`", 0),
            0u)
      << bad.error().message;
}

TEST(PureOperatorWire, DefinitionRoundTripKeepsDigest) {
  const schema::PureOperatorDefinition definition = affine_definition();
  const WirePureOperatorDefinition wire = pure_operator_definition_to_wire(definition).value();
  EXPECT_EQ(wire.digest, schema::fmt_definition_digest(
                             schema::pure_operator_definition_digest(definition).value()));
  EXPECT_EQ(wire.required_features, std::vector<std::string>{"zentar.pure-component-calculus/v2"});

  const std::string bytes = bytes_of(wire);
  EXPECT_EQ(
      bytes.rfind(R"({"digest":")" + wire.digest +
                      R"(","required_features":["zentar.pure-component-calculus/v2"],"formals":[)",
                  0),
      0u);
  const auto read = read_json_document(bytes, read_wire_pure_operator_definition);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, wire);
  const auto rebuilt = pure_operator_definition_from_wire(*read);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().message;
  EXPECT_EQ(*rebuilt, definition);
}

TEST(PureOperatorWire, DefinitionRefusals) {
  const WirePureOperatorDefinition good =
      pure_operator_definition_to_wire(affine_definition()).value();
  const std::string other_digest =
      pure_operator_definition_to_wire(affine_definition(-5)).value().digest;
  using Edit = void (*)(WirePureOperatorDefinition&);
  struct Case {
    const char* name;
    Edit edit;
    std::string message;
  };
  const std::string mismatch_prefix =
      "pure-operator definition digest mismatch: claimed " + good.digest;
  const std::vector<Case> cases = {
      {"another rational value",
       [](auto& w) {
         std::get<calc::Rational>(w.nodes[2]).value = {-5, 1};
       },
       mismatch_prefix + ", rebuilt " + other_digest},
      {"unreduced rational",
       [](auto& w) {
         std::get<calc::Rational>(w.nodes[1]).value = {6, 8};
       },
       "invalid canonical pure rational: exact rational denominator is zero"},
      {"zero denominator",
       [](auto& w) {
         std::get<calc::Rational>(w.nodes[1]).value = {1, 0};
       },
       "invalid canonical pure rational: exact rational denominator is zero"},
      {"self operand", [](auto& w) { std::get<calc::Mul>(w.nodes[3]).right = 3; },
       "pure calculus operand 3 is not topologically prior"},
      {"root past the end", [](auto& w) { w.root = 5; },
       "pure calculus operand 5 is not topologically prior"},
      {"no nodes",
       [](auto& w) {
         w.nodes.clear();
         w.root = 0;
       },
       "pure calculus operand 0 is not topologically prior"},
      {"no formals", [](auto& w) { w.formals.clear(); },
       "invalid pure-operator definition: pure operator formal count is outside limits"},
      {"upper-case digest (checked after rebuilding)", [](auto& w) { w.digest[0] = 'A'; },
       "pure-operator digest must be exactly 64 lowercase hexadecimal characters"},
      {"faulty node reported before the digest",
       [](auto& w) {
         w.digest = "x";
         w.root = 9;
       },
       "pure calculus operand 9 is not topologically prior"},
      {"formal out of range",
       [](auto& w) { std::get<calc::FormalComponent>(w.nodes[0]).formal = 3; },
       "invalid pure calculus node: pure operator formal 3 is invalid"},
      {"unequal dimensions (found when finishing)",
       [](auto& w) {
         std::get<calc::Rational>(w.nodes[2]).dimension.values[1] = {1, 1};
       },
       "invalid pure-operator definition: pure calculus adds unequal dimensions"},
  };
  for (const Case& c : cases) {
    WirePureOperatorDefinition wire = good;
    c.edit(wire);
    EXPECT_EQ(message_of(pure_operator_definition_from_wire(wire)), c.message) << c.name;
  }
  // A rational 3/1 passes and -3/1 keeps its sign in the numerator.
  EXPECT_EQ(message_of(pure_operator_definition_from_wire(good)), "accepted");
}

TEST(PureOperatorWire, ValueClassRefusals) {
  const std::string limits =
      "invalid pure value class: pure operator value class is outside portable limits";
  const std::string domain =
      "invalid pure value class: pure operator argument violates its exact type rule";
  struct Case {
    WirePureValueClass wire;
    std::string message;
  };
  using wire_pure_value_class::InvariantScalar;
  using wire_pure_value_class::SpatialTensor;
  const std::vector<Case> cases = {
      {SpatialTensor{0, std::nullopt, {}, {}}, limits},
      {SpatialTensor{65, std::nullopt, {}, {}}, limits},
      {SpatialTensor{2, 0u, {}, {}}, limits},
      {SpatialTensor{65, std::nullopt, {}, core::ScalarDomain::Integer}, limits},
      {SpatialTensor{64, std::nullopt, {}, {}}, "accepted"},
      {InvariantScalar{{}, core::ScalarDomain::Integer}, domain},
      {InvariantScalar{{}, core::ScalarDomain::Complex}, "accepted"},
      {InvariantScalar{{}, std::nullopt}, "accepted"},
  };
  for (const Case& c : cases) {
    const auto result = pure_value_class_from_wire(c.wire);
    EXPECT_EQ(result ? std::string("accepted") : result.error().message, c.message);
  }
}

TEST(PureOperatorWire, FeatureChecks) {
  struct Case {
    std::vector<std::string> features;
    std::string message;
  };
  const std::string known(kPureComponentCalculusFeature);
  const std::vector<Case> cases = {
      {{}, "pure-operator definition is missing its required component-calculus feature"},
      {{known, known}, "pure-operator required features must be sorted and duplicate-free"},
      {{known, "zentar.other/v1"},
       "pure-operator definition requires unknown feature `zentar.other/v1`"},
      {{known}, "accepted"},
  };
  for (const Case& c : cases) {
    WirePureOperatorDefinition wire;
    wire.required_features = c.features;
    const auto result = check_definition_features(wire);
    EXPECT_EQ(result ? std::string("accepted") : result.error().message, c.message);
  }
}

TEST(PureOperatorWire, DigestCheckSortsAndRefusesRepeats) {
  WirePureOperatorDefinition a = pure_operator_definition_to_wire(affine_definition(-3)).value();
  WirePureOperatorDefinition b = pure_operator_definition_to_wire(affine_definition(-5)).value();
  if (b.digest < a.digest) std::swap(a, b);
  WireExpression expression;
  expression.definitions = {b, a, b};
  const auto result = check_expression_definition_digests(expression);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "wire expression contains a duplicate pure-operator definition digest");
  ASSERT_EQ(expression.definitions.size(), 3u);
  EXPECT_EQ(expression.definitions[0].digest, a.digest);
  EXPECT_EQ(expression.definitions[1].digest, b.digest);

  expression.definitions = {b, a};
  EXPECT_TRUE(check_expression_definition_digests(expression).has_value());
  EXPECT_EQ(expression.definitions[0].digest, a.digest);
}

}  // namespace
}  // namespace zentar::artifact
