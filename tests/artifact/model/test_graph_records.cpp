#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artifact/model/graph_records.hpp"
#include "core/diagnostic.hpp"
#include "envelope_fixture.hpp"
#include "graph/edge_kind.hpp"
#include "json/reader.hpp"

namespace zentar::artifact::testing {
namespace {

using core::OntologyKind;

std::string written(const auto& record) {
  std::string out;
  write_wire(out, record);
  return out;
}

std::string read_error(std::string_view text, auto read) {
  auto parsed = json::parse_json(text);
  EXPECT_TRUE(parsed.has_value());
  auto record = read(*parsed);
  return record ? std::string() : record.error().message;
}

TEST(GraphRecords, IdsOrderByKindIndexThenUlidBytes) {
  // "parameter" (index 9) sorts before "port" (index 10) whatever the ULID.
  EXPECT_TRUE(compare_wire_ids(wid(WireIdKind::Parameter, 9), wid(WireIdKind::Port, 1)) < 0);
  EXPECT_NE(wid(WireIdKind::Parameter, 1), wid(WireIdKind::Port, 1));
  // A proper prefix comes first; bytes compare unsigned.
  EXPECT_TRUE(compare_wire_ids({WireIdKind::Field, "AB"}, {WireIdKind::Field, "ABC"}) < 0);
  EXPECT_TRUE(compare_wire_ids({WireIdKind::Field, "B"}, {WireIdKind::Field, "AZ"}) > 0);
  const WireEdge a{wid(WireIdKind::Field, 1), wid(WireIdKind::Domain, 2), WireEdgeKind::DefinedOn};
  WireEdge b = a;
  b.kind = WireEdgeKind::DependsOn;
  EXPECT_TRUE(compare_wire_edges(a, b) < 0);
}

TEST(GraphRecords, KindsMapOneToOne) {
  for (std::size_t i = 0; i < kWireIdKindCount; ++i) {
    const auto kind = static_cast<WireIdKind>(i);
    EXPECT_EQ(wire_id_kind_of(kernel_node_kind_of(kind)), kind);
    EXPECT_EQ(wire_id_kind_from_spelling(wire_id_kind_spelling(kind)), kind);
  }
  EXPECT_EQ(kernel_node_kind_of(WireIdKind::ClockDomain), OntologyKind::ClockDomain);
  EXPECT_EQ(wire_id_kind_of(OntologyKind::Transaction), std::nullopt);
  for (std::size_t i = 0; i < kWireEdgeKindCount; ++i) {
    const auto kind = static_cast<WireEdgeKind>(i);
    EXPECT_EQ(wire_edge_kind_of(graph_edge_kind(kind)), kind);
  }
  EXPECT_EQ(graph_edge_kind(WireEdgeKind::ClockedBy), graph::EdgeKind::ClockedBy);
  EXPECT_EQ(wire_edge_kind_of(graph::EdgeKind::Realizes), std::nullopt);
}

TEST(GraphRecords, IdConversion) {
  const auto parameter = semantic_id_from_wire(wid(WireIdKind::Parameter, 4));
  ASSERT_TRUE(parameter.has_value());
  EXPECT_EQ(*parameter, sem::testing::par(4));
  EXPECT_EQ(wire_id_of(*parameter), wid(WireIdKind::Parameter, 4));
  EXPECT_EQ(read_wire_id(wid(WireIdKind::Port, 4), WireIdKind::Parameter).error().message,
            "wire ID kind Port does not match expected Parameter");
  const auto lower =
      read_wire_id({WireIdKind::Port, "01arz3ndektsv4rrffq69g5fav"}, WireIdKind::Port);
  ASSERT_FALSE(lower.has_value());
  EXPECT_EQ(lower.error().code.text(), "ZT0901");
  EXPECT_TRUE(
      lower.error().message.starts_with("invalid canonical ULID `01arz3ndektsv4rrffq69g5fav`: "));
  EXPECT_FALSE(wire_id_of(core::RawId{OntologyKind::Run, sem::testing::u(1)}).has_value());
}

TEST(GraphRecords, WritesMembersInOrder) {
  const WireEdge edge{wid(WireIdKind::Relation, 3), wid(WireIdKind::Port, 5),
                      WireEdgeKind::HasPort};
  EXPECT_EQ(written(edge), R"({"from":{"kind":"relation","ulid":")" + ulid(3) +
                               R"("},"to":{"kind":"port","ulid":")" + ulid(5) +
                               R"("},"kind":"has-port"})");
  const WireModelView view{ulid(9), {wid(WireIdKind::Relation, 3)}, {}};
  EXPECT_EQ(written(view), R"({"ulid":")" + ulid(9) +
                               R"(","members":[{"kind":"relation","ulid":")" + ulid(3) +
                               R"("}],"boundary":[]})");
  auto parsed = json::parse_json(written(view));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(read_wire_model_view(*parsed), view);
}

TEST(GraphRecords, ReaderRefusals) {
  const std::string u1 = ulid(1);
  EXPECT_EQ(read_error(R"({"kind":"Parameter","ulid":"x"})", read_wire_id_record),
            "unknown variant `Parameter`, expected one of `record`, `record-instance`, "
            "`observable`, `enum`, `finite-space`, `index-set`, `domain`, `representation`, "
            "`field`, `parameter`, `port`, `relation`, `activation`, `connection`, "
            "`clock-domain` at line 1 column 9");
  EXPECT_EQ(read_error(R"({"kind":"parameter","ulid":"x"})", read_wire_id_record), "");
  EXPECT_EQ(read_error(R"({"kind":"parameter"})", read_wire_id_record),
            "missing field `ulid` at line 1 column 1");
  EXPECT_EQ(read_error(R"("x")", read_wire_id_record),
            "invalid type: string \"x\", expected struct WireId at line 1 column 1");
  EXPECT_TRUE(
      read_error(
          R"({"from":{"kind":"field","ulid":"A"},"to":{"kind":"field","ulid":"B"},"edge":"defined-on"})",
          read_wire_edge)
          .starts_with("unknown field `edge`, expected one of `from`, `to`, `kind`"));
  EXPECT_TRUE(
      read_error(
          R"({"from":{"kind":"field","ulid":"A"},"to":{"kind":"field","ulid":"B"},"kind":"defines"})",
          read_wire_edge)
          .starts_with("unknown variant `defines`, expected one of `defined-on`"));
}

TEST(GraphRecords, EdgeSchemaAsTheWireUsesIt) {
  using K = OntologyKind;
  EXPECT_TRUE(
      graph::edge_kind_admits(graph_edge_kind(WireEdgeKind::HasPort), K::Relation, K::Port));
  EXPECT_FALSE(
      graph::edge_kind_admits(graph_edge_kind(WireEdgeKind::HasPort), K::Port, K::Relation));
  EXPECT_TRUE(
      graph::edge_kind_admits(graph_edge_kind(WireEdgeKind::ClockedBy), K::Field, K::ClockDomain));
  EXPECT_FALSE(graph::edge_kind_admits(graph_edge_kind(WireEdgeKind::ClockedBy), K::Parameter,
                                       K::ClockDomain));
}

std::string view_error(const core::Expected<OntologyView>& view) {
  return view ? std::string() : core::display_diagnostic(view.error());
}

TEST(GraphRecords, OntologyViewChecks) {
  using sem::testing::par;
  using sem::testing::rel;
  const core::Ulid view = sem::testing::u(9);
  const core::RawId port{OntologyKind::Port, sem::testing::u(5)};
  const std::string at = " (at ontology-view.zentar.model/v1." + ulid(9) + ")";
  struct Case {
    const char* name;
    graph::RawIdSet members;
    graph::RawIdSet boundary;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a lone Relation", {rel(3)}, {}, ""},
      {"a Relation and its boundary Port", {rel(3), port}, {port}, ""},
      {"no member",
       {},
       {},
       "error[ZT0201]: ontology view must contain at least one kernel node" + at},
      {"a member outside the kernel",
       {rel(3), core::RawId{OntologyKind::Run, sem::testing::u(4)}},
       {},
       "error[ZT0201]: ontology member Run:" + ulid(4) +
           " belongs to Run, not the Semantic Model Graph" + at},
      {"a boundary outside the members",
       {rel(3)},
       {port},
       "error[ZT0201]: boundary ID Port:" + ulid(5) + " is not a member of the view" + at},
      {"a Parameter boundary",
       {rel(3), par(1)},
       {par(1)},
       "error[ZT0201]: boundary ID Parameter:" + ulid(1) + " is not a Port" + at},
      {"no Relation",
       {par(1)},
       {},
       "error[ZT0201]: zentar.model/v1 requires at least one Relation member" + at},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_error(build_ontology_view(view, c.members, c.boundary)), c.error) << c.name;
  }
  const WireModelView wire{ulid(9), {wid(WireIdKind::Relation, 3)}, {wid(WireIdKind::Relation, 3)}};
  EXPECT_EQ(view_error(build_ontology_view(wire)),
            "error[ZT0201]: boundary ID Relation:" + ulid(3) + " is not a Port" + at);
}

TEST(GraphRecords, ViewDefinitionRoundTrip) {
  auto view = build_ontology_view(sem::testing::u(9), {sem::testing::rel(3)}, {});
  ASSERT_TRUE(view.has_value());
  graph::op::DefineModelView payload = ontology_view_definition(*view);
  EXPECT_EQ(payload.view.name, "zentar.model/v1");
  EXPECT_EQ(ontology_view_of_definition(payload), *view);
  payload.view.name += ' ';
  EXPECT_EQ(ontology_view_of_definition(payload), std::nullopt);
}

}  // namespace
}  // namespace zentar::artifact::testing
