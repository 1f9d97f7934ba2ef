#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/connections.hpp"
#include "compiler/identity/encoder.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/members.hpp"
#include "test_source_identity_fixtures.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::component_of;
using testing::concat;
using testing::fields_of;
using testing::payload_of;
using testing::tags_of;

const lang::AstConnection* connection_of(const lang::AstDeclaration& member) {
  const auto* connection = std::get_if<lang::declaration::Connection>(&member);
  return connection == nullptr ? nullptr : &connection->value;
}

core::Expected<std::vector<CanonicalRecord>> body_records(
    const lang::AstComponentDefinition& component, SourceIdentityEncoder& encoder) {
  return encode_members_with_connection_sets(std::span(component.body), encoder, connection_of,
                                             encode_component_member, 6);
}

std::vector<CanonicalRecord> records_of(std::string_view body) {
  SourceIdentityEncoder encoder;
  return testing::value_of(body_records(component_of(body), encoder));
}

std::string failure_of_body(const lang::AstComponentDefinition& component) {
  SourceIdentityEncoder encoder;
  return testing::failure_of(body_records(component, encoder));
}

TEST(SourceIdentityConnections, SetRecordLayout) {
  const lang::AstComponentDefinition component = component_of("connect b, a;");
  const auto& ports = std::get<lang::declaration::Connection>(component.body[0]).value.endpoints;
  auto endpoint = [](const lang::AstExpression& port) {
    return testing::written([&](auto& buffer, auto& encoder) {
      return expression_source_identity(buffer, port, encoder, 0);
    });
  };
  const Bytes b = endpoint(ports[0]);
  const Bytes a = endpoint(ports[1]);
  ASSERT_LT(a, b);
  const auto records = records_of("connect b, a;");
  ASSERT_EQ(records.size(), 1u);
  const std::uint8_t length = static_cast<std::uint8_t>(12 + a.size() + b.size());
  EXPECT_EQ(records[0], concat({{0, 6},
                                {1, 0, 0, 0, 1, 2},
                                {2, 0, 0, 0, length, 0, 0, 0, 2},
                                {0, 0, 0, static_cast<std::uint8_t>(a.size())},
                                a,
                                {0, 0, 0, static_cast<std::uint8_t>(b.size())},
                                b}));
}

TEST(SourceIdentityConnections, RegroupingConservingConnectionsKeepsTheRecords) {
  const auto merged = records_of("connect a, b, c;\nvariable v: V;");
  EXPECT_EQ(merged.size(), 2u);
  for (const char* body :
       {"connect a, b;\nconnect b, c;\nvariable v: V;",
        "variable v: V;\nconnect c, b;\nconnect b, a;", "connect c, a, b;\nvariable v: V;",
        "connect b, c;\nconnect a, c;\nvariable v: V;"}) {
    EXPECT_EQ(records_of(body), merged) << body;
  }
  EXPECT_EQ(records_of("connect a, b;\nconnect c, d;").size(), 2u);
  EXPECT_EQ(records_of("connect a, b;\nconnect c, d;\nconnect b, c;"),
            records_of("connect a, b, c, d;"));
}

TEST(SourceIdentityConnections, OtherConnectionsAreNotMerged) {
  // Signal, family and spatial-periodic plain Connections keep one record
  // each, under the Connection kind, with their own kind byte.
  for (const char* body : {"connect u -> y;\nconnect y -> z;",
                           "connect [i in I] a.p, b.p;\nconnect [i in I] b.p, c.p;"}) {
    const auto records = records_of(body);
    ASSERT_EQ(records.size(), 2u) << body;
    for (const CanonicalRecord& record : records) EXPECT_EQ(record[1], 6) << body;
  }
  lang::AstComponentDefinition periodic = component_of("connect a, b;\nconnect b, c;");
  for (lang::AstDeclaration& member : periodic.body) {
    std::get<lang::declaration::Connection>(member).value.kind =
        lang::AstConnectionKind::SpatialPeriodic;
  }
  SourceIdentityEncoder encoder;
  const auto records = testing::value_of(body_records(periodic, encoder));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(payload_of(fields_of(records[0], 2), 1), (Bytes{3}));
}

TEST(SourceIdentityConnections, Failures) {
  EXPECT_EQ(
      failure_of_body(component_of("connect a, a;")),
      "cannot encode conserving source connection sets: connection fragment repeats a member");
  EXPECT_EQ(
      failure_of_body(component_of("connect a, b;\nconnect a.x, a.x, b;")),
      "cannot encode conserving source connection sets: connection fragment repeats a member");

  lang::AstComponentDefinition wide = component_of("connect a, b;");
  auto& endpoints = std::get<lang::declaration::Connection>(wide.body[0]).value.endpoints;
  endpoints.resize(65537, endpoints[0]);
  EXPECT_EQ(failure_of_body(wide),
            "Connection has 65537 members, exceeding the 65536 member limit");

  // A body with more fragments than the container allows fails before any
  // endpoint is encoded.
  CanonicalEncodingLimits limits;
  limits.members_per_container = 1;
  SourceIdentityEncoder small(limits);
  EXPECT_EQ(testing::failure_of(body_records(component_of("connect a, b;\nconnect c, d;"), small)),
            "cannot preflight conserving source connection sets: connection fragments requires 2, "
            "exceeding the 1 limit");
  EXPECT_EQ(small.expression_node_count, 0u);
}

TEST(SourceIdentityConnections, Normalizer) {
  const ConnectionSetLimits limits = connection_set_limits(CanonicalEncodingLimits{});
  EXPECT_EQ(limits, (ConnectionSetLimits{65536, 4000000, 4000000, 65536, 65536, 65536}));

  auto fragment = [&](std::vector<CanonicalRecord> members) {
    return *normalize_connection_fragment(std::move(members), limits);
  };
  const CanonicalRecord a = {'a'}, b = {'b'}, c = {'c'}, d = {'d'};
  const std::vector<ConnectionFragment> joined = {fragment({b, a}), fragment({c, b})};
  auto sets = normalize_connection_sets(joined, limits);
  ASSERT_TRUE(sets);
  EXPECT_EQ(sets->sets, (std::vector<std::vector<CanonicalRecord>>{{a, b, c}}));
  EXPECT_EQ(sets->fragment_sets, (std::vector<std::size_t>{0, 0}));

  const std::vector<ConnectionFragment> apart = {fragment({c, d}), fragment({a, b})};
  sets = normalize_connection_sets(apart, limits);
  ASSERT_TRUE(sets);
  EXPECT_EQ(sets->sets, (std::vector<std::vector<CanonicalRecord>>{{a, b}, {c, d}}));
  EXPECT_EQ(sets->fragment_sets, (std::vector<std::size_t>{1, 0}));

  EXPECT_EQ(normalize_connection_fragment({a}, limits).error().text(),
            "connection fragment has 1 members; at least two are required");
  ConnectionSetLimits tight = limits;
  tight.set_members = 2;
  EXPECT_EQ(normalize_connection_sets(joined, tight).error().text(),
            "members in one normalized connection set requires 3, exceeding the 2 limit");
  tight = limits;
  tight.fragment_members = 2;
  EXPECT_EQ(normalize_connection_fragment({a, b, c}, tight).error().text(),
            "members in one connection fragment requires 3, exceeding the 2 limit");
}

TEST(SourceIdentityConnections, BoundaryConnections) {
  auto payload = [](std::string_view body) {
    const lang::AstComponentDefinition component = component_of(body);
    const auto& connection =
        std::get<lang::declaration::BoundaryConnection>(component.body[0]).value;
    return testing::written([&](auto& buffer, auto& encoder) {
      return encode_boundary_connection(buffer, connection, encoder);
    });
  };
  const Bytes forward = payload("connect [e in ext] f[e = x], h;");
  EXPECT_EQ(forward, payload("connect [e in ext] h, f[e = x];"));
  const auto fields = fields_of(forward);
  ASSERT_EQ(tags_of(fields), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(payload_of(fields, 1)[0], 1);
  const lang::AstDocument model =
      testing::parse_document("model M() {\n  connect periodic Lower, Upper;\n}\n");
  ASSERT_EQ(model.models.size(), 1u);
  const auto& periodic =
      std::get<lang::model_item::BoundaryConnection>(model.models[0].body[0]).value;
  const Bytes unbound = testing::written([&](auto& buffer, auto& encoder) {
    return encode_boundary_connection(buffer, periodic, encoder);
  });
  EXPECT_EQ(payload_of(fields_of(unbound), 1), (Bytes{0}));

  lang::AstComponentDefinition wide = component_of("connect [e in ext] f[e = x], h;");
  auto& connection = std::get<lang::declaration::BoundaryConnection>(wide.body[0]).value;
  connection.endpoints.resize(65537, connection.endpoints[1]);
  EXPECT_EQ(failure_of_body(wide),
            "boundary-family Connection has 65537 members, exceeding the 65536 member limit");

  lang::AstComponentDefinition signal = component_of("connect [e in ext] f[e = x], h;");
  std::get<lang::declaration::BoundaryConnection>(signal.body[0]).value.kind =
      lang::AstConnectionKind::Signal;
  EXPECT_EQ(failure_of_body(signal), "boundary Connection cannot use signal semantics");
}

}  // namespace
}  // namespace zentar::compiler
