#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "artifact/model/activation.hpp"
#include "node_wire_fixture.hpp"

namespace zentar::artifact {
namespace {

using namespace testing;

// A guard expression of `roots` roots over one dimensionless constant.
schema::ExprDag guard_dag(std::size_t roots = 1) {
  sem::testing::Expr e;
  const schema::ExprId c = e.constant(sem::testing::real(1.0));
  return e.finish(std::vector<schema::ExprId>(roots, c));
}

WireExpression guard_wire() {
  return expression_to_wire(guard_dag()).value();
}

std::string expression_text(const WireExpression& expression) {
  return written([](std::string& o, const WireExpression& e) { return write_wire(o, e); },
                 expression);
}

TEST(ActivationWire, WritesTagFirstAndMembersInDeclaredOrder) {
  const std::string guard = expression_text(guard_wire());
  const std::string d4 = id_text("domain", 4);
  const std::string d5 = id_text("domain", 5);
  EXPECT_EQ(written(write_wire_activation_kind, WireActivationKind(wire_activation::Continuous{})),
            R"({"kind":"continuous"})");
  EXPECT_EQ(
      written(write_wire_activation_kind, WireActivationKind(wire_activation::Event{
                                              guard_wire(), schema::EventDirection::Falling, -1})),
      R"({"kind":"event","guard":)" + guard + R"(,"direction":"falling","priority":-1})");
  EXPECT_EQ(
      written(write_wire_activation_kind, WireActivationKind(wire_activation::Guard{guard_wire()})),
      R"({"kind":"guard","guard":)" + guard + "}");
  EXPECT_EQ(written(write_wire_connection_kind, WireConnectionKind(wire_connection::Conserving{})),
            R"({"kind":"conserving"})");
  EXPECT_EQ(written(write_wire_connection_kind,
                    WireConnectionKind(wire_connection::Signal{wire_id(WireIdKind::Port, 3)})),
            R"({"kind":"signal","driver":)" + id_text("port", 3) + "}");
  EXPECT_EQ(written(write_wire_clock_kind, WireClockKind(wire_clock::Inherited{})),
            R"({"kind":"inherited"})");
  EXPECT_EQ(
      written(write_wire_clock_kind, WireClockKind(wire_clock::Periodic{{1, 10}, {0, 1}})),
      R"({"kind":"periodic","period":{"numerator":1,"denominator":10},"phase":{"numerator":0,"denominator":1}})");
  EXPECT_EQ(
      written(write_wire_observable_reduction, WireObservableReduction(wire_reduction::Value{})),
      R"({"kind":"value"})");
  EXPECT_EQ(
      written(write_wire_observable_reduction,
              WireObservableReduction(wire_reduction::Integral{
                  schema::ObservableReductionKind::VolumeIntegral, wire_id(WireIdKind::Domain, 4),
                  wire_id(WireIdKind::Domain, 5), std::nullopt})),
      R"({"kind":"volume-integral","input":)" + d4 + R"(,"domain":)" + d5 + R"(,"limits":null})");
  EXPECT_EQ(written(write_wire_observable_reduction,
                    WireObservableReduction(wire_reduction::Integral{
                        schema::ObservableReductionKind::SphericalVolumeIntegral,
                        wire_id(WireIdKind::Domain, 4), wire_id(WireIdKind::Domain, 5),
                        std::array<std::uint32_t, 2>{0, 3}})),
            R"({"kind":"spherical-volume-integral","input":)" + d4 + R"(,"domain":)" + d5 +
                R"(,"limits":[0,3]})");
}

TEST(ActivationWire, ReadersTakeAnyOrderAndRestoreTheWriterOrder) {
  const std::string guard = expression_text(guard_wire());
  auto event =
      read_text(R"({"priority":7,"direction":"rising","guard":)" + guard + R"(,"kind":"event"})",
                read_wire_activation_kind);
  ASSERT_TRUE(event.has_value()) << event.error().message;
  EXPECT_EQ(written(write_wire_activation_kind, *event),
            R"({"kind":"event","guard":)" + guard + R"(,"direction":"rising","priority":7})");

  // An integral without limits reads as one with null limits.
  auto reduction =
      read_text(R"({"domain":)" + id_text("domain", 5) + R"(,"kind":"boundary-integral","input":)" +
                    id_text("domain", 4) + "}",
                read_wire_observable_reduction);
  ASSERT_TRUE(reduction.has_value()) << reduction.error().message;
  EXPECT_EQ(*reduction,
            WireObservableReduction(wire_reduction::Integral{
                schema::ObservableReductionKind::BoundaryIntegral, wire_id(WireIdKind::Domain, 4),
                wire_id(WireIdKind::Domain, 5), std::nullopt}));
}

TEST(ActivationWire, ReadersRefuseShapesOutsideTheRecords) {
  const std::string guard = expression_text(guard_wire());
  const auto activation = [](std::string_view text) {
    auto r = read_text(text, read_wire_activation_kind);
    return r ? std::string("read") : r.error().message;
  };
  const auto clock = [](std::string_view text) {
    auto r = read_text(text, read_wire_clock_kind);
    return r ? std::string("read") : r.error().message;
  };
  const auto reduction = [](std::string_view text) {
    auto r = read_text(text, read_wire_observable_reduction);
    return r ? std::string("read") : r.error().message;
  };
  EXPECT_EQ(
      activation(R"({"kind":"event","guard":)" + guard + R"(,"direction":"up","priority":0})"),
      "unknown variant `up`, expected one of `any`, `rising`, `falling` at line 1 column " +
          std::to_string(38 + guard.size()));
  EXPECT_EQ(activation(R"({"kind":"guard"})"), "missing field `guard` at line 1 column 1");
  EXPECT_EQ(clock(R"({"kind":"periodic","period":{"numerator":1,"denominator":2}})"),
            "missing field `phase` at line 1 column 1");
  EXPECT_EQ(clock(R"({"kind":"daily"})"),
            "unknown variant `daily`, expected one of `continuous`, `periodic`, `aperiodic`, "
            "`inherited` at line 1 column 9");
  EXPECT_EQ(clock(R"({"kind":"periodic","period":{"numerator":-1,"denominator":2},"phase":[0,1]})"),
            "invalid value: integer `-1`, expected u64 at line 1 column 42");
  EXPECT_EQ(reduction(R"({"kind":"volume-integral","domain":)" + id_text("domain", 5) + "}"),
            "missing field `input` at line 1 column 1");
  EXPECT_EQ(reduction(R"({"kind":"volume-integral","input":)" + id_text("domain", 4) +
                      R"(,"domain":)" + id_text("domain", 5) + R"(,"limits":[1]})"),
            "invalid length 1, expected an array of length 2 at line 1 column 161");
}

TEST(ActivationWire, ModelTimesAndClocksMustBeCanonicalAndPositive) {
  const std::vector<std::pair<WireClockKind, std::string>> refused = {
      {wire_clock::Periodic{{0, 1}, {0, 1}},
       "periodic ClockDomain requires a strictly positive period"},
      {wire_clock::Periodic{{1, 0}, {0, 1}}, "rational model time denominator must be non-zero"},
      {wire_clock::Periodic{{2, 4}, {0, 1}},
       "wire rational time must already be in canonical reduced form"},
      {wire_clock::Periodic{{1, 2}, {0, 7}},
       "wire rational time must already be in canonical reduced form"},
  };
  for (const auto& [kind, message] : refused) {
    auto result = clock_kind_from_wire(kind, u(3));
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(failure(result.error()), "ZT0901 " + message);
  }
  auto periodic = clock_kind_from_wire(wire_clock::Periodic{{1, 10}, {0, 1}}, u(3));
  ASSERT_TRUE(periodic.has_value()) << periodic.error().message;
  EXPECT_EQ(*periodic, schema::ClockDomainKind(schema::clock::Periodic{{1, 10}, {0, 1}}));
  EXPECT_EQ(clock_kind_to_wire(*periodic), WireClockKind(wire_clock::Periodic{{1, 10}, {0, 1}}));
  EXPECT_EQ(clock_kind_from_wire(wire_clock::Aperiodic{}, u(3)).value(),
            schema::ClockDomainKind(schema::clock::Aperiodic{}));
}

TEST(ActivationWire, ReductionLimitsMustNameNodesOfTheExpression) {
  const schema::ExprDag one_node = guard_dag();
  const auto integral = [](std::optional<std::array<std::uint32_t, 2>> limits) {
    return WireObservableReduction(wire_reduction::Integral{
        schema::ObservableReductionKind::VolumeIntegral, wire_id(WireIdKind::Domain, 4),
        wire_id(WireIdKind::Domain, 5), limits});
  };
  auto accepted =
      observable_reduction_from_wire(integral(std::array<std::uint32_t, 2>{0, 0}), one_node);
  ASSERT_TRUE(accepted.has_value());
  ASSERT_TRUE(accepted->has_value());
  EXPECT_EQ(**accepted,
            (schema::ObservableReduction{schema::ObservableReductionKind::VolumeIntegral,
                                         schema::DomainId{u(4)}, schema::DomainId{u(5)},
                                         std::pair<schema::ExprId, schema::ExprId>{0, 0}}));
  EXPECT_EQ(observable_reduction_to_wire(*accepted), integral(std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_TRUE(observable_reduction_from_wire(integral(std::nullopt), one_node).has_value());
  EXPECT_FALSE(observable_reduction_from_wire(wire_reduction::Value{}, one_node)->has_value());

  const std::vector<std::pair<WireObservableReduction, std::string>> refused = {
      {integral(std::array<std::uint32_t, 2>{1, 0}),
       "lower integral limit is outside its expression DAG"},
      {integral(std::array<std::uint32_t, 2>{0, 1}),
       "upper integral limit is outside its expression DAG"},
      {wire_reduction::Integral{schema::ObservableReductionKind::BoundaryIntegral,
                                wire_id(WireIdKind::Field, 4), wire_id(WireIdKind::Domain, 5),
                                std::nullopt},
       "wire ID kind Field does not match expected Domain"},
  };
  for (const auto& [reduction, message] : refused) {
    auto result = observable_reduction_from_wire(reduction, one_node);
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(failure(result.error()), "ZT0901 " + message);
  }
}

TEST(ActivationWire, ConnectionAndActivationKindsConvertBothWays) {
  auto signal = connection_kind_from_wire(wire_connection::Signal{wire_id(WireIdKind::Port, 3)});
  ASSERT_TRUE(signal.has_value());
  EXPECT_EQ(*signal,
            graph::ConnectionSemantics(graph::connection_semantics::Signal{graph::PortId{u(3)}}));
  EXPECT_EQ(connection_kind_to_wire(*signal),
            WireConnectionKind(wire_connection::Signal{wire_id(WireIdKind::Port, 3)}));
  auto wrong = connection_kind_from_wire(wire_connection::Signal{wire_id(WireIdKind::Domain, 3)});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(failure(wrong.error()), "ZT0901 wire ID kind Domain does not match expected Port");

  const schema::ActivationKind event =
      schema::activation::Event{guard_dag(), schema::EventDirection::Rising, -3};
  auto wire = activation_kind_to_wire(event);
  ASSERT_TRUE(wire.has_value()) << wire.error().message;
  auto back = activation_kind_from_wire(*wire);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, event);

  // The guard's own failure is returned.
  wire_activation::Guard empty{guard_wire()};
  empty.guard.roots.clear();
  auto refused = activation_kind_from_wire(empty);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(failure(refused.error()), "ZT0901 wire expression requires non-empty nodes and roots");
}

TEST(ActivationWire, ExpressionServicesSeeOnlyGuards) {
  WireActivationKind periodic = wire_activation::Periodic{};
  EXPECT_EQ(activation_guard(periodic), nullptr);
  EXPECT_EQ(expression_literal_component_total(periodic).value(), 0u);
  EXPECT_TRUE(expression_wire_references(periodic).empty());
  const WireActivationKind guard = wire_activation::Guard{guard_wire()};
  EXPECT_EQ(expression_literal_component_total(guard).value(),
            expression_literal_component_total(guard_wire()).value());
  EXPECT_EQ(expression_literal_component_total(guard).value(), 1u);
}

}  // namespace
}  // namespace zentar::artifact
