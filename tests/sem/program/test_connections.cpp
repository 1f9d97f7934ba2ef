#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

using graph::SignalDirection;
using schema::BoundarySide;
namespace semantics = graph::connection_semantics;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId con(std::uint64_t n) {
  return id(OntologyKind::Connection, n);
}

void physical_domain(ProgramBuilder& b, std::uint64_t n) {
  auto domain = schema::new_scalar_physical_domain(u(n), real_type(length()), real_type(mass()));
  ASSERT_TRUE(domain.has_value());
  b.define(std::move(*domain));
}

// Port n on Domain `domain`, owned by Relation n + 100 (Across(n) = 0,
// continuously activated).
RawId scalar_port(ProgramBuilder& b, std::uint64_t n, std::uint64_t domain) {
  const RawId port = b.port(n, graph::port_payload::ScalarPhysical{u(domain)});
  Expr e;
  const auto across = e.symbol({schema::symbol::Across{u(n)}});
  const RawId owner = b.relation(n + 100, e.finish({across, e.zero(real_type(length()))}));
  b.connect(owner, port, EdgeKind::HasPort);
  b.depends(owner, {port});
  b.activate(n + 200, owner);
  return port;
}

RawId connection(ProgramBuilder& b, std::uint64_t n, graph::ConnectionSemantics kind,
                 std::initializer_list<std::uint64_t> ports) {
  const RawId node = b.define(graph::ConnectionDefinition{graph::ConnectionId{u(n)}, kind});
  for (std::uint64_t port : ports) b.connect(node, prt(port), EdgeKind::Connects);
  return node;
}

graph::ConnectionSemantics driven_by(std::uint64_t port) {
  return semantics::Signal{graph::PortId{u(port)}};
}

TEST(ConnectionAdmission, ScalarFamilies) {
  const RawId q50 = con(50), q51 = con(51);
  const std::string contract =
      "expression symbol does not satisfy its signal or physical Port contract";
  expect_refusals({
      {"two scalar physical Ports on one physical Domain",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 3);
         connection(b, 50, semantics::Conserving{}, {40, 41});
       },
       {}},
      {"Ports listed by two conserving Connections",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 3);
         connection(b, 50, semantics::Conserving{}, {40, 41});
         connection(b, 51, semantics::Conserving{}, {40, 41});
       },
       {on(q51, "Port " + shown(prt(40)) + " belongs to both Connection " + shown(q50) +
                    " and Connection " + shown(q51)),
        on(q51, "Port " + shown(prt(41)) + " belongs to both Connection " + shown(q50) +
                    " and Connection " + shown(q51)),
        on(prt(40), "scalar physical Port requires exactly one Connection membership, found 2"),
        on(prt(41), "scalar physical Port requires exactly one Connection membership, found 2")}},
      {"one driver feeding two signal Connections",
       [](ProgramBuilder& b) {
         b.signal(40, SignalDirection::Output);
         b.signal(41, SignalDirection::Input);
         b.signal(42, SignalDirection::Input);
         connection(b, 50, driven_by(40), {40, 41});
         connection(b, 51, driven_by(40), {40, 42});
       },
       {}},
      {"two outputs and one input",
       [](ProgramBuilder& b) {
         b.signal(40, SignalDirection::Output);
         b.signal(41, SignalDirection::Output);
         b.signal(42, SignalDirection::Input);
         connection(b, 50, driven_by(40), {40, 41, 42});
       },
       {on(q50,
           "signal Connection requires one output and one or more inputs; found 2 outputs and 1 "
           "inputs")}},
      {"an input of another dimension",
       [](ProgramBuilder& b) {
         b.signal(40, SignalDirection::Output);
         b.signal(41, SignalDirection::Input, real_type(length()));
         connection(b, 50, driven_by(40), {40, 41});
       },
       {on(q50,
           "connected signal Ports must have identical physical dimensions and compatible scalar "
           "domains, shapes and frames",
           "ZT0304")}},
      {"one Port, and no Port",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         connection(b, 50, semantics::Conserving{}, {40});
         connection(b, 51, semantics::Conserving{}, {});
       },
       {on(q50, "Connection requires at least two Ports, found 1"),
        on(q51, "Connection requires at least two Ports, found 0")}},
      {"scalar physical Ports on two Domains",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         physical_domain(b, 4);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 4);
         connection(b, 50, semantics::Conserving{}, {40, 41});
       },
       {on(q50, "scalar physical Ports in a conserving Connection must share one exact Domain")}},
      {"scalar physical Ports on an abstract Domain",
       [](ProgramBuilder& b) {
         b.abstract(3);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 3);
         connection(b, 50, semantics::Conserving{}, {40, 41});
       },
       {at(rel(140), 0, contract), at(rel(141), 0, contract),
        on(q50, "scalar physical Connection refers to a non-physical Domain"),
        on(prt(40), "scalar physical Port must name a scalar physical Domain"),
        on(prt(41), "scalar physical Port must name a scalar physical Domain")}},
      {"a signal Port in a conserving Connection",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         b.signal(41, SignalDirection::Input);
         connection(b, 50, semantics::Conserving{}, {40, 41});
       },
       {on(prt(41), "internal Input has no incoming driver"),
        on(q50, "conserving Connection cannot mix signal and scalar physical Ports")}},
      {"spatial-periodic scalar Ports, a newer payload, an unconnected physical Port",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 3);
         b.port(42, graph::port_payload::Unrecognized{9});
         scalar_port(b, 43, 3);
         connection(b, 50, semantics::SpatialPeriodic{}, {40, 41});
         connection(b, 51, semantics::Conserving{}, {42, 43});
         scalar_port(b, 44, 3);
       },
       {on(q50, "spatial-periodic Connection requires boundary-physical Ports"),
        on(q51, "Connection contains a Port payload newer than this semantic validator"),
        on(prt(44),
           "physical Port requires exactly one explicit conserving or spatial-periodic "
           "Connection"),
        on(prt(44), "scalar physical Port requires exactly one Connection membership, found 0")}},
  });
}

// Port n on boundary `face` with Connector 6, owned by Relation n + 100
// (PortTrace(n) = 0 on the face, continuously activated).
void boundary_port(ProgramBuilder& b, std::uint64_t n, std::uint64_t face) {
  b.port(n, graph::port_payload::BoundaryPhysical{u(6), u(face)});
  Expr e;
  const auto trace = e.symbol({schema::symbol::PortTrace{u(n)}});
  const RawId owner = b.relation(n + 100, e.finish({trace, e.zero(real_type())}));
  b.connect(owner, prt(n), EdgeKind::HasPort);
  b.depends(owner, {prt(n)});
  b.connect(owner, dom(face), EdgeKind::AppliesOn);
  b.activate(n + 200, owner);
}

// The unit square 3 with its lower and upper x faces 4 and 5, its lower y
// face 7, and the Connector 6.
void faces(ProgramBuilder& b) {
  b.square(3);
  b.face(4, 3, 0, BoundarySide::Lower);
  b.face(5, 3, 0, BoundarySide::Upper);
  b.face(7, 3, 1, BoundarySide::Lower);
  b.domain(6, schema::domain_kind::BoundaryPhysical{real_type(), real_type()});
}

TEST(ConnectionAdmission, CartesianBoundaryPhysicalFamilies) {
  const RawId q50 = con(50);
  const auto pair = [](std::uint64_t a, std::uint64_t b_face, graph::ConnectionSemantics kind) {
    return [=](ProgramBuilder& b) {
      faces(b);
      boundary_port(b, 40, a);
      boundary_port(b, 41, b_face);
      connection(b, 50, kind, {40, 41});
    };
  };
  expect_refusals({
      {"periodic pair of the lower and upper x faces",
       pair(4, 5, semantics::SpatialPeriodic{}),
       {}},
      {"periodic pair of two lower faces",
       pair(4, 7, semantics::SpatialPeriodic{}),
       {on(q50, "spatial-periodic Ports require exactly one lower and one upper side")}},
      {"periodic pair on one face",
       pair(4, 4, semantics::SpatialPeriodic{}),
       {on(q50, "spatial-periodic Ports require exactly one lower and one upper side")}},
      {"conserving pair on one face", pair(4, 4, semantics::Conserving{}), {}},
      {"conserving pair on opposite faces",
       pair(4, 5, semantics::Conserving{}),
       {on(q50, "boundary-physical Ports must lie on one coincident Cartesian boundary")}},
      {"one conserving boundary Port",
       [](ProgramBuilder& b) {
         faces(b);
         boundary_port(b, 40, 4);
         connection(b, 50, semantics::Conserving{}, {40});
       },
       {on(q50, "boundary-physical Connection requires at least two Ports, found 1")}},
      {"boundary-physical and scalar Ports together",
       [](ProgramBuilder& b) {
         faces(b);
         physical_domain(b, 8);
         boundary_port(b, 40, 4);
         scalar_port(b, 41, 8);
         connection(b, 50, semantics::Conserving{}, {40, 41});
       },
       {on(q50, "conserving Connection cannot mix boundary-physical and scalar Port families")}},
  });
}

TEST(ScalarPhysicalAdmission, PortsDomainsAndRelations) {
  const RawId p40 = prt(40), r10 = rel(10);
  const std::string hybrid =
      "scalar physical Relation contains an unsupported hybrid or spatial expression";
  expect_refusals({
      {"an unowned boundary Port in two Connections, a Domain carrying a Field",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         b.port(40, graph::port_payload::ScalarPhysical{u(3)});
         b.mark_boundary(prt(40));
         scalar_port(b, 41, 3);
         scalar_port(b, 42, 3);
         connection(b, 50, semantics::Conserving{}, {40, 41});
         connection(b, 51, semantics::Conserving{}, {40, 42});
         b.connect(b.field(2), dom(3), EdgeKind::DefinedOn);
       },
       {on(con(51), "Port " + shown(p40) + " belongs to both Connection " + shown(con(50)) +
                        " and Connection " + shown(con(51))),
        on(dom(3), "scalar physical Domain cannot be spatial support or a boundary"),
        on(p40, "scalar physical Port requires exactly one owning Relation, found 0"),
        on(p40, "scalar physical Port requires exactly one Connection membership, found 2"),
        on(p40, "scalar physical Port cannot be a Phase 1 model-root boundary")}},
      {"a Relation reading a Port it does not own, scoped, under an event, with a second "
       "derivative",
       [](ProgramBuilder& b) {
         physical_domain(b, 3);
         scalar_port(b, 40, 3);
         scalar_port(b, 41, 3);
         connection(b, 50, semantics::Conserving{}, {40, 41});
         // L T^2, so that its second derivative is a length like the across.
         b.field(2, real_type(*core::dim_exponents_from_integers({0, 1, 2, 0, 0, 0, 0})), true);
         b.abstract(4);
         Expr e;
         const auto across = e.symbol({schema::symbol::Across{u(40)}});
         const auto second = e.symbol({schema::symbol::Derivative{u(2), 2}});
         const RawId relation = b.relation(10, e.finish({across, second}));
         b.depends(relation, {prt(40), fld(2)});
         b.connect(relation, dom(4), EdgeKind::AppliesOn);
         Expr guard;
         b.activate(20, relation, schema::activation::Event{guard.finish({guard.time()})});
       },
       {on(r10, "scalar physical Relation cannot have spatial AppliesOn scope"),
        on(r10, "scalar physical Relation requires exactly one continuous Activation"),
        at(r10, 1, hybrid)}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing
