#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "artifact/model/node_convert.hpp"
#include "node_wire_fixture.hpp"
#include "schema/kernel/nominal.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::artifact {
namespace {

using namespace testing;
using sem::testing::length;
using sem::testing::real;
using sem::testing::real_type;

schema::ExprDag constants(std::size_t roots, double value = 1.0) {
  sem::testing::Expr e;
  const schema::ExprId c = e.constant(real(value));
  return e.finish(std::vector<schema::ExprId>(roots, c));
}

std::string node_text(const WireNode& node) {
  std::string out;
  EXPECT_TRUE(write_wire(out, node));
  return out;
}

// Kernel definitions without == (the Domain's) compare by their wire text.
bool same_node(const graph::KernelDefinition& a, const graph::KernelDefinition& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        if constexpr (std::equality_comparable<T>) {
          return left == std::get<T>(b);
        } else {
          return node_text(kernel_node_to_wire(a).value()) ==
                 node_text(kernel_node_to_wire(b).value());
        }
      },
      a);
}

core::FiniteBasis atomic(std::uint64_t space, std::uint32_t extent) {
  return core::FiniteBasis{core::FiniteSpaceId{u(space)}, extent, false, std::nullopt};
}

// One kernel node of every kind, with the wire kind of its id.
std::vector<std::pair<graph::KernelDefinition, std::string>> every_kind() {
  namespace payload = graph::port_payload;
  std::vector<std::pair<graph::KernelDefinition, std::string>> nodes;
  nodes.emplace_back(
      schema::DomainDefinition{
          u(1),
          schema::domain_kind::CoordinateInterval{
              schema::new_coordinate_interval(sem::testing::metres(0.0), sem::testing::metres(2.0))
                  .value()}},
      "domain");
  nodes.emplace_back(graph::RepresentationDefinition{graph::RepresentationId{u(2)}},
                     "representation");
  nodes.emplace_back(graph::FieldDefinition{graph::FieldId{u(3)}, real_type(length()), true,
                                            schema::SpatialRegularity::H1},
                     "field");
  nodes.emplace_back(
      graph::FieldDefinition{graph::FieldId{u(20)}, real_type(), false, std::nullopt}, "field");
  nodes.emplace_back(
      schema::new_observable_definition(
          schema::ObservableId{u(4)}, real_type(), constants(1),
          schema::ObservableReduction{schema::ObservableReductionKind::BoundaryIntegral,
                                      schema::DomainId{u(1)}, schema::DomainId{u(1)},
                                      std::pair<schema::ExprId, schema::ExprId>{0, 0}})
          .value(),
      "observable");
  nodes.emplace_back(graph::ParameterDefinition{graph::ParameterId{u(5)}, real(2.0)}, "parameter");
  nodes.emplace_back(
      graph::PortDefinition{graph::PortId{u(6)},
                            payload::Signal{graph::SignalDirection::Output, real_type()}},
      "port");
  nodes.emplace_back(graph::PortDefinition{graph::PortId{u(7)}, payload::ScalarPhysical{u(1)}},
                     "port");
  nodes.emplace_back(
      graph::PortDefinition{graph::PortId{u(8)}, payload::BoundaryPhysical{u(1), u(21)}}, "port");
  nodes.emplace_back(
      graph::RelationDefinition{
          schema::new_equation_relation(schema::RelationId{u(9)}, constants(2)).value(), false},
      "relation");
  nodes.emplace_back(
      graph::RelationDefinition{
          schema::new_equation_relation(schema::RelationId{u(22)}, constants(4)).value(), true},
      "relation");
  nodes.emplace_back(schema::check_activation(schema::ActivationId{u(10)},
                                              schema::activation::Event{
                                                  constants(1), schema::EventDirection::Rising, -2})
                         .value(),
                     "activation");
  nodes.emplace_back(
      schema::ActivationDefinition{schema::ActivationId{u(23)}, schema::activation::Periodic{}},
      "activation");
  nodes.emplace_back(
      graph::ConnectionDefinition{graph::ConnectionId{u(11)},
                                  graph::connection_semantics::Signal{graph::PortId{u(6)}}},
      "connection");
  nodes.emplace_back(
      schema::FiniteSpaceDefinition{
          core::FiniteSpaceId{u(12)}, {"x", "y"}, schema::finite_space::Atomic{}},
      "finite-space");
  nodes.emplace_back(
      schema::new_product_finite_space(core::FiniteSpaceId{u(13)}, atomic(12, 2), atomic(14, 3))
          .value(),
      "finite-space");
  nodes.emplace_back(schema::new_index_set(core::IndexSetId{u(15)}, 4).value(), "index-set");
  nodes.emplace_back(
      schema::build_enumeration(core::EnumId{u(16)}, std::vector<std::string>{"a", "b"}).value(),
      "enum");
  nodes.emplace_back(
      graph::RecordDefinition{
          schema::new_record_definition(schema::RecordId{u(17)}, {"mass", "volume"}).value(),
          {real_type(), real_type(length())}},
      "record");
  nodes.emplace_back(schema::new_record_instance(schema::RecordInstanceId{u(18)},
                                                 schema::RecordId{u(17)}, constants(2))
                         .value(),
                     "record-instance");
  nodes.emplace_back(
      schema::new_periodic_clock(schema::ClockDomainId{u(19)}, {1, 10}, {0, 1}).value(),
      "clock-domain");
  return nodes;
}

TEST(NodeConvert, EveryKernelKindSurvivesKernelWireBytesWireKernel) {
  for (const auto& [node, kind] : every_kind()) {
    auto wire = kernel_node_to_wire(node);
    ASSERT_TRUE(wire.has_value()) << kind << ": " << wire.error().message;
    EXPECT_EQ(wire_id_kind_spelling(wire->id.kind), kind);
    EXPECT_EQ(wire->id.ulid, core::ulid_text(graph::kernel_definition_id(node).ulid));
    const std::string text = node_text(*wire);
    auto read = read_text(text, read_wire_node);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message;
    EXPECT_EQ(*read, *wire) << text;
    auto back = kernel_node_from_wire(*read);
    ASSERT_TRUE(back.has_value()) << text << ": " << back.error().message;
    EXPECT_TRUE(same_node(*back, node)) << text;
  }
}

TEST(NodeConvert, WireKindsFollowTheNodeShape) {
  const auto wire_kind = [](const graph::KernelDefinition& node) {
    return std::string(wire_node_definition_spelling(kernel_node_to_wire(node)->definition));
  };
  const auto nodes = every_kind();
  EXPECT_EQ(wire_kind(nodes[14].first), "finite-space");
  EXPECT_EQ(wire_kind(nodes[15].first), "finite-product");
  EXPECT_EQ(wire_kind(nodes[6].first), "signal-port");
  EXPECT_EQ(wire_kind(nodes[7].first), "scalar-physical-port");
  EXPECT_EQ(wire_kind(nodes[8].first), "boundary-physical-port");
}

TEST(NodeConvert, WritingFailsOnlyThroughAMember) {
  core::ValueType too_deep = real_type();
  too_deep.array_rank = std::size_t{1} << 32;
  // The value type is converted before the expression, whose empty root
  // list would fail too.
  schema::ObservableDefinition observable{constants(1), too_deep, std::nullopt,
                                          schema::ObservableId{u(4)}};
  auto result = kernel_node_to_wire(observable);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(failure(result.error()), "ZT0901 array rank exceeds u32");

  auto port = kernel_node_to_wire(
      graph::PortDefinition{graph::PortId{u(6)}, graph::port_payload::Unrecognized{9}});
  ASSERT_FALSE(port.has_value());
  EXPECT_EQ(failure(port.error()), "ZT0901 unrecognized Port payload has no wire form");
}

WireNode wire_node(WireIdKind kind, std::uint64_t n, WireNodeDefinition definition) {
  return WireNode{wire_id(kind, n), std::move(definition)};
}

std::vector<std::string> names(std::size_t count) {
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back("m" + std::to_string(i));
  return out;
}

TEST(NodeConvert, ReadingReportsTheFirstFailingStep) {
  const std::string ulid_text = ulid_of(1);
  WireExpression empty = expression_to_wire(constants(1)).value();
  empty.nodes.clear();
  WireExpression two_roots = expression_to_wire(constants(2)).value();
  WireExpression many_roots = expression_to_wire(constants(65537)).value();
  const WireValueType real_wire = value_type_to_wire(real_type()).value();
  using K = WireIdKind;
  const std::vector<std::tuple<WireNode, std::string, std::string>> cases = {
      {wire_node(K::Record, 1,
                 {wire_node::RecordInstance{wire_id(K::Record, 2),
                                            expression_to_wire(constants(1)).value()}}),
       "ZT0901", "wire ID kind Record does not match expected RecordInstance"},
      {WireNode{WireId{K::Enum, "0" + ulid_text.substr(1, 24)}, {wire_node::Enum{{"a"}}}}, "ZT0901",
       "invalid canonical ULID `0" + ulid_text.substr(1, 24) +
           "`: ULID text must be exactly 26 characters"},
      // The expression is read before the own id.
      {wire_node(K::Field, 1, {wire_node::Observable{real_wire, empty, wire_reduction::Value{}}}),
       "ZT0901", "wire expression requires non-empty nodes and roots"},
      {wire_node(K::Observable, 1,
                 {wire_node::Observable{real_wire, two_roots, wire_reduction::Value{}}}),
       "ZT0302", "Observable requires exactly one expression root"},
      {wire_node(K::RecordInstance, 1,
                 {wire_node::RecordInstance{wire_id(K::Record, 2), many_roots}}),
       "ZT0901", "record instance requires between 1 and 65536 member roots"},
      {wire_node(K::Record, 1, {wire_node::Record{{{"_", real_wire}}}}), "ZT0901",
       "record requires unique non-wildcard identifier members"},
      {wire_node(K::Enum, 1, {wire_node::Enum{{"a", "a"}}}), "ZT0901",
       "error[ZT0302]: enum requires unique identifier members within the tag bound"},
      {wire_node(K::Enum, 1, {wire_node::Enum{{"1a"}}}), "ZT0901",
       "error[ZT0302]: enum requires unique identifier members within the tag bound"},
      {wire_node(K::Enum, 1, {wire_node::Enum{{"a-b"}}}), "ZT0901",
       "error[ZT0302]: enum requires unique identifier members within the tag bound"},
      {wire_node(K::Enum, 1, {wire_node::Enum{}}), "ZT0901",
       "error[ZT0302]: enum requires at least one member"},
      {wire_node(K::Enum, 1, {wire_node::Enum{names(65537)}}), "ZT0901",
       "error[ZT0302]: enum requires unique identifier members within the tag bound"},
      // A zero extent stops before the second factor's malformed id.
      {wire_node(K::FiniteSpace, 1,
                 {wire_node::FiniteProduct{{WireFiniteFactor{wire_id(K::FiniteSpace, 2), 0},
                                            WireFiniteFactor{WireId{K::FiniteSpace, "x"}, 3}}}}),
       "ZT0901", "array extent must be positive"},
      {wire_node(K::FiniteSpace, 1,
                 {wire_node::FiniteProduct{{WireFiniteFactor{wire_id(K::FiniteSpace, 2), 65536},
                                            WireFiniteFactor{wire_id(K::FiniteSpace, 3), 65536}}}}),
       "ZT0901", "error[ZT0302]: mathematical component count is not representable"},
      {wire_node(K::FiniteSpace, 1, {wire_node::FiniteSpace{{"x", "x"}}}), "ZT0901",
       "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels"},
      {wire_node(K::FiniteSpace, 1, {wire_node::FiniteSpace{{"x", " \t"}}}), "ZT0901",
       "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels"},
      {wire_node(K::FiniteSpace, 1, {wire_node::FiniteSpace{}}), "ZT0901",
       "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels"},
      {wire_node(K::IndexSet, 1, {wire_node::IndexSet{0}}), "ZT0901",
       "error[ZT0302]: index set extent must be positive"},
      {wire_node(K::Domain, 1, {wire_node::Domain{wire_domain_kind::GeometryBoundary{"  "}}}),
       "ZT0901", "geometry Domain requires a named entity set"},
      {wire_node(K::Representation, 1, {wire_node::Representation{WireRepresentation::Abstract}}),
       "ZT0901", "abstract Representation has no kernel definition"},
      {wire_node(K::Port, 1, {wire_node::ScalarPhysicalPort{wire_id(K::Port, 2)}}), "ZT0901",
       "wire ID kind Port does not match expected Domain"},
      {wire_node(K::Activation, 1, {wire_node::Activation{wire_activation::Guard{two_roots}}}),
       "ZT0901", "event and guard Activations require exactly one guard root"},
      {wire_node(K::Relation, 1,
                 {wire_node::Relation{true, wire_relation_meaning::Conservation{std::nullopt, 0, 0},
                                      two_roots}}),
       "ZT0901", "conservation Law cannot be an initialization-only Relation"},
      {wire_node(K::ClockDomain, 1, {wire_node::ClockDomain{wire_clock::Periodic{{0, 1}, {0, 1}}}}),
       "ZT0901", "periodic ClockDomain requires a strictly positive period"},
  };
  for (const auto& [node, code, message] : cases) {
    auto result = kernel_node_from_wire(node);
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(result.error().code.text(), code) << message;
    EXPECT_EQ(result.error().message, message);
    EXPECT_EQ(result.error().details, nullptr) << message;
  }
  // The largest enumeration the tag bound admits.
  EXPECT_TRUE(kernel_node_from_wire(wire_node(K::Enum, 1, {wire_node::Enum{names(65536)}})));
}

TEST(NodeConvert, LimitsOfOneNode) {
  DecoderLimits limits;
  limits.node_limit = 2;
  limits.value_shape_component_limit = 2;
  limits.literal_component_limit = 2;
  using K = WireIdKind;
  const WireValueType real_wire = value_type_to_wire(real_type()).value();
  const WireValueType vector3 =
      value_type_to_wire(core::new_value_type(core::ScalarDomain::Real, {}, {3}, true).value())
          .value();
  const auto product = [](std::size_t n) {
    std::vector<WireId> factors(n, wire_id(WireIdKind::Domain, 2));
    return WireNodeDefinition{wire_node::Domain{wire_domain_kind::CoordinateProduct{factors}}};
  };
  WireValueLiteral dense3{vector3, wire_components::Dense{{{1, 0}, {2, 0}, {3, 0}}}};
  const std::vector<std::pair<WireNodeDefinition, std::string>> refused = {
      {product(3), "coordinate factors count 3 exceeds decoder limit 2"},
      {{wire_node::Enum{{"a", "b", "c"}}},
       "nominal declaration members count 3 exceeds decoder limit 2"},
      {{wire_node::FiniteSpace{{"a", "b", "c"}}},
       "nominal declaration members count 3 exceeds decoder limit 2"},
      {{wire_node::Record{{{"a", real_wire}, {"b", real_wire}, {"c", real_wire}}}},
       "record members count 3 exceeds decoder limit 2"},
      {{wire_node::Record{{{"a", vector3}}}},
       "value-shape scalar components count 3 exceeds decoder limit 2"},
      {{wire_node::Field{vector3, WireFieldRole::State, schema::SpatialRegularity::H1}},
       "value-shape scalar components count 3 exceeds decoder limit 2"},
      {{wire_node::Domain{wire_domain_kind::ScalarPhysical{real_wire, vector3}}},
       "value-shape scalar components count 3 exceeds decoder limit 2"},
      {{wire_node::Parameter{dense3}},
       "value-shape scalar components count 3 exceeds decoder limit 2"},
  };
  for (const auto& [definition, message] : refused) {
    auto result = check_wire_node_limits(WireNode{wire_id(K::Field, 1), definition}, limits);
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(failure(result.error()), "ZT0901 " + message);
  }
  // A count equal to its limit passes.
  EXPECT_TRUE(check_wire_node_limits(WireNode{wire_id(K::Domain, 1), product(2)}, limits));
  EXPECT_TRUE(
      check_wire_node_limits(WireNode{wire_id(K::Enum, 1), {wire_node::Enum{{"a", "b"}}}}, limits));
}

TEST(NodeConvert, ReferencesAndLiteralTotalsOfADefinition) {
  const auto nodes = every_kind();
  const WireNode observable = kernel_node_to_wire(nodes[4].first).value();
  std::vector<std::string> ids;
  for (const WireId* id : wire_node_references(observable)) {
    ids.push_back(std::string(wire_id_kind_spelling(id->kind)) + ":" + id->ulid);
  }
  // The expression holds a constant only, and a plain real type names no
  // node: the reduction's input and domain are all.
  EXPECT_EQ(ids, (std::vector<std::string>{"domain:" + ulid_of(1), "domain:" + ulid_of(1)}));

  const WireNode boundary_port = kernel_node_to_wire(nodes[8].first).value();
  ASSERT_EQ(wire_node_references(boundary_port).size(), 2u);
  EXPECT_EQ(wire_node_references(boundary_port)[1]->ulid, ulid_of(21));

  const WireValueType vector3 =
      value_type_to_wire(core::new_value_type(core::ScalarDomain::Real, {}, {3}, true).value())
          .value();
  const WireNodeDefinition zero{
      wire_node::Parameter{WireValueLiteral{vector3, wire_components::Zero{}}}};
  const WireNodeDefinition dense{wire_node::Parameter{
      WireValueLiteral{vector3, wire_components::Dense{{{1, 0}, {0, 0}, {3, 0}}}}}};
  EXPECT_EQ(expression_literal_component_total(zero).value(), 0u);
  EXPECT_EQ(expression_literal_component_total(dense).value(), 3u);
  // A Relation counts the constants of its expression.
  EXPECT_EQ(
      expression_literal_component_total(kernel_node_to_wire(nodes[9].first)->definition).value(),
      1u);
  EXPECT_EQ(expression_pure_operator_counts(zero).value(), PureOperatorCounts{});
}

}  // namespace
}  // namespace zentar::artifact
