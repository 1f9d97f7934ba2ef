#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/boundary_physical/junction.hpp"

namespace zentar::sem::testing {
namespace {

using schema::BoundarySide;
namespace semantics = graph::connection_semantics;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId con(std::uint64_t n) {
  return id(OntologyKind::Connection, n);
}

std::string bp(const RawId& node, const std::string& message) {
  return "error[ZT0302]: " + message + " (at semantic.boundary-physical." + shown(node) + ")";
}

// The unit square 3 with its lower x face 4 and upper x face 9, Connector 5,
// and Connection 40 of the given semantics over Ports placed on faces. Each
// Port n is owned by Relation 100 + n (PortTrace(n) = 0 on its face) under
// the continuous Activation 200 + n.
struct JunctionModel {
  graph::ConnectionSemantics semantics = semantics::Conserving{};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ports = {{6, 4}, {8, 4}};
};

SemanticProgram admitted(const JunctionModel& m) {
  ProgramBuilder b;
  b.square(3);
  b.face(4, 3, 0, BoundarySide::Lower);
  b.face(9, 3, 0, BoundarySide::Upper);
  b.domain(5, schema::domain_kind::BoundaryPhysical{real_type(), real_type()});
  const RawId connection =
      b.define(graph::ConnectionDefinition{graph::ConnectionId{u(40)}, m.semantics});
  for (const auto& [port, face] : m.ports) {
    b.port(port, graph::port_payload::BoundaryPhysical{u(5), u(face)});
    Expr e;
    const auto trace = e.symbol({schema::symbol::PortTrace{u(port)}});
    const auto zero = e.zero(real_type());
    const RawId owner = b.relation(100 + port, e.finish({trace, zero}));
    b.connect(owner, prt(port), EdgeKind::HasPort);
    b.depends(owner, {prt(port)});
    b.connect(owner, dom(face), EdgeKind::AppliesOn);
    b.activate(200 + port, owner);
    b.connect(connection, prt(port), EdgeKind::Connects);
  }
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
  return std::move(program).value();
}

void redefine(SemanticProgram& program, graph::KernelDefinition definition) {
  const RawId node = graph::kernel_definition_id(definition);
  program.definitions[node] =
      std::make_shared<const graph::KernelDefinition>(std::move(definition));
}
void boundary_port(SemanticProgram& program, std::uint64_t port, std::uint64_t connector,
                   std::uint64_t boundary) {
  redefine(program,
           graph::PortDefinition{graph::PortId{u(port)},
                                 graph::port_payload::BoundaryPhysical{u(connector), u(boundary)}});
}
void connector(SemanticProgram& program, std::uint64_t n, core::ValueType trace,
               core::ValueType flux = real_type()) {
  redefine(program, schema::DomainDefinition{u(n), schema::domain_kind::BoundaryPhysical{
                                                       std::move(trace), std::move(flux)}});
}
// Connection 40 joins geometry boundaries from here on.
void as_geometry(SemanticProgram& program, std::optional<RawId> lower = std::nullopt) {
  std::optional<PeriodicPair> chart;
  if (lower) chart = PeriodicPair{{}, 2, 0, 0.0, 2.0};
  program.geometry_connections[con(40)] = GeometryInterface{lower, chart, 2};
}
core::ValueType vector_type(std::uint32_t extent,
                            core::ValueFrame frame = core::ValueFrame::SpatialCartesian) {
  core::ValueType type = real_type();
  type.frame = frame;
  type.shape.extents = {extent};
  return type;
}

schema::ExprId trace(Expr& e, std::uint64_t port) {
  return e.symbol({schema::symbol::PortTrace{u(port)}});
}
schema::ExprId flux(Expr& e, std::uint64_t port) {
  return e.symbol({schema::symbol::PortFlux{u(port)}});
}

TEST(BoundaryJunctions, CoincidentPortsAnchorOnTheSmallestKey) {
  // Connects edges are read in key order, whatever order the model lists them.
  auto two = type_boundary_junction(admitted({.ports = {{8, 4}, {6, 4}}}), u(40));
  ASSERT_TRUE(two.has_value()) << two.error().message;
  Expr e2;
  const auto t6 = trace(e2, 6), t8 = trace(e2, 8), d8 = e2.sub(t8, t6);
  const auto f6 = flux(e2, 6), f8 = flux(e2, 8), s = e2.plus(f6, f8);
  EXPECT_EQ(two->typed.dag, e2.finish({d8, s}));
  EXPECT_EQ(two->typed.types.size(), 6u);
  EXPECT_EQ(two->connection, u(40));
  EXPECT_FALSE(two->chart.has_value());

  auto three = type_boundary_junction(admitted({.ports = {{6, 4}, {7, 4}, {8, 4}}}), u(40));
  ASSERT_TRUE(three.has_value()) << three.error().message;
  Expr e3;
  const auto a = trace(e3, 6), b = trace(e3, 7), db = e3.sub(b, a), c = trace(e3, 8),
             dc = e3.sub(c, a);
  const auto g6 = flux(e3, 6), g7 = flux(e3, 7), s7 = e3.plus(g6, g7), g8 = flux(e3, 8),
             s8 = e3.plus(s7, g8);
  EXPECT_EQ(three->typed.dag, e3.finish({db, dc, s8}));
  EXPECT_EQ(three->typed.dag.nodes().size(), 10u);
}

TEST(BoundaryJunctions, PeriodicPairAnchorsOnTheLowerSide) {
  // Port 6 has the smaller key but sits on the upper face.
  auto junction = type_boundary_junction(
      admitted({.semantics = semantics::SpatialPeriodic{}, .ports = {{6, 9}, {8, 4}}}), u(40));
  ASSERT_TRUE(junction.has_value()) << junction.error().message;
  Expr e;
  const auto t8 = trace(e, 8), t6 = trace(e, 6), d = e.sub(t6, t8);
  const auto f8 = flux(e, 8), f6 = flux(e, 6), s = e.plus(f8, f6);
  EXPECT_EQ(junction->typed.dag, e.finish({d, s}));
  ASSERT_TRUE(junction->chart.has_value());
  EXPECT_EQ(junction->chart->axis, 0u);
  EXPECT_EQ(junction->chart->axis_count, 2u);
  EXPECT_EQ(junction->chart->upper - junction->chart->lower, 1.0);
}

TEST(BoundaryJunctions, GeometryJunctionTakesTheRecordedChart) {
  SemanticProgram program =
      admitted({.semantics = semantics::SpatialPeriodic{}, .ports = {{6, 9}, {8, 4}}});
  as_geometry(program, prt(8));
  auto junction = type_boundary_junction(program, u(40));
  ASSERT_TRUE(junction.has_value()) << junction.error().message;
  EXPECT_EQ(junction->chart, program.geometry_connections.at(con(40)).chart);
  EXPECT_EQ(junction->typed.dag.roots().size(), 2u);
  const auto& anchor = std::get<schema::expr::Symbol>(junction->typed.dag.nodes().front().kind);
  EXPECT_EQ(std::get<schema::symbol::PortTrace>(anchor.symbol.value).id, u(8));
}

struct FailureCase {
  std::string_view name;
  JunctionModel model;
  std::function<void(SemanticProgram&)> change;
  std::uint64_t selected = 40;
  std::string failure;
};

TEST(BoundaryJunctions, FailuresNameTheirNode) {
  const JunctionModel periodic{.semantics = semantics::SpatialPeriodic{},
                               .ports = {{6, 9}, {8, 4}}};
  const auto none = [](SemanticProgram&) {};
  const std::vector<FailureCase> cases = {
      {"a Port selected", {}, none, 6, bp(con(6), "selected node is not a boundary Connection")},
      {"nothing selected", {}, none, 99, bp(con(99), "selected node is not a boundary Connection")},
      {"a signal Connection",
       {},
       [](SemanticProgram& p) {
         redefine(p, graph::ConnectionDefinition{graph::ConnectionId{u(40)},
                                                 semantics::Signal{graph::PortId{u(6)}}});
       },
       40,
       bp(con(40), "selected node is not a conserving boundary Connection")},
      {"a Domain among the members",
       {},
       [](SemanticProgram& p) {
         p.edges.push_back({con(40), dom(3), EdgeKind::Connects});
         std::ranges::sort(p.edges, graph::GraphEdgeOrder{});
       },
       40,
       bp(con(40), "boundary junction contains a non-Port member")},
      {"a scalar physical member",
       {},
       [](SemanticProgram& p) {
         redefine(p, graph::PortDefinition{
                         graph::PortId{u(6)},
                         graph::port_payload::Signal{graph::SignalDirection::Input, real_type()}});
       },
       40,
       bp(prt(6), "Connection member is not a boundary-physical Port")},
      {"a member rejected by the Port check",
       {},
       [](SemanticProgram& p) { boundary_port(p, 8, 77, 4); },
       40,
       bp(prt(8), "boundary-physical Port names a missing Connector Domain")},
      {"Ports on opposite faces joined as coincident",
       {},
       [](SemanticProgram& p) { boundary_port(p, 8, 5, 9); },
       40,
       bp(con(40), "coincident boundary Connection is not valid")},
      {"a periodic pair on one face", periodic,
       [](SemanticProgram& p) { boundary_port(p, 6, 5, 4); }, 40,
       bp(con(40), "spatial-periodic boundary pair is not valid")},
      {"a geometry pair without chart", periodic, [](SemanticProgram& p) { as_geometry(p); }, 40,
       bp(con(40), "Geometry junction has no admitted periodic chart")},
      {"a geometry junction without members",
       {},
       [](SemanticProgram& p) {
         std::erase_if(p.edges, [](const graph::GraphEdge& e) { return e.from == con(40); });
         as_geometry(p);
       },
       40,
       bp(con(40), "boundary junction has no anchor Port")},
      {"a member without definition",
       {},
       [](SemanticProgram& p) {
         p.definitions.erase(prt(8));
         as_geometry(p);
       },
       40,
       bp(prt(8), "boundary Port definition is missing")},
      {"a geometry member of another family",
       {},
       [](SemanticProgram& p) {
         redefine(p, graph::PortDefinition{
                         graph::PortId{u(8)},
                         graph::port_payload::Signal{graph::SignalDirection::Input, real_type()}});
         as_geometry(p);
       },
       40,
       bp(prt(8), "boundary junction contains another Port family")},
      {"a missing Connector",
       {},
       [](SemanticProgram& p) {
         boundary_port(p, 8, 77, 4);
         as_geometry(p);
       },
       40,
       bp(prt(8), "boundary Connector definition is missing")},
      {"a Connector of another kind",
       {},
       [](SemanticProgram& p) {
         boundary_port(p, 6, 3, 4);
         as_geometry(p);
       },
       40,
       bp(prt(6), "boundary Port names another Connector family")},
      {"trace extents [3] and [2]",
       {},
       [](SemanticProgram& p) {
         connector(p, 5, vector_type(3));
         connector(p, 15, vector_type(2));
         boundary_port(p, 8, 15, 4);
         as_geometry(p);
       },
       40,
       bp(con(40), "validated boundary junction has inconsistent shapes")},
      {"an anchor boundary with no parent",
       {},
       [](SemanticProgram& p) {
         boundary_port(p, 6, 5, 3);
         as_geometry(p);
       },
       40,
       bp(prt(6), "boundary junction anchor has no unique parent Domain")},
  };
  for (const FailureCase& c : cases) {
    SemanticProgram program = admitted(c.model);
    c.change(program);
    auto junction = type_boundary_junction(program, u(c.selected));
    ASSERT_FALSE(junction.has_value()) << c.name;
    EXPECT_EQ(core::display_diagnostic(junction.error()), c.failure) << c.name;
  }
}

TEST(BoundaryJunctions, OnlyExtentsAreCompared) {
  SemanticProgram program = admitted({});
  connector(program, 5, vector_type(3));
  connector(program, 15, vector_type(3, core::ValueFrame::Invariant));
  boundary_port(program, 8, 15, 4);
  as_geometry(program);
  auto junction = type_boundary_junction(program, u(40));
  // The shape step passes; the trace difference of two frames is a typing fault.
  ASSERT_FALSE(junction.has_value());
  EXPECT_EQ(junction.error().code.text(), "ZT0304");
  EXPECT_TRUE(
      junction.error().message.starts_with("addition/subtraction combines incompatible types"))
      << junction.error().message;
}

TEST(BoundaryJunctions, TypingReportsItsFirstDiagnosticOnly) {
  SemanticProgram program = admitted({});
  core::ValueType boolean = real_type();
  boolean.scalar_domain = core::ScalarDomain::Boolean;
  connector(program, 5, boolean, boolean);
  // Both roots fail to type (expression nodes 2 and 5); only the first is kept.
  auto junction = type_boundary_junction(program, u(40));
  ASSERT_FALSE(junction.has_value());
  EXPECT_EQ(core::display_diagnostic(junction.error()),
            at(con(40), 2, "operation requires compatible admitted scalar domains", "ZT0304"));
}

}  // namespace
}  // namespace zentar::sem::testing
