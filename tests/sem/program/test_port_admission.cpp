#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/program/port_admission.hpp"

namespace zentar::sem::testing {
namespace {

using schema::BoundarySide;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}

// A failure at "semantic.boundary-physical.Kind:ULID".
std::string bp(const RawId& node, const std::string& message) {
  return "error[ZT0302]: " + message + " (at semantic.boundary-physical." + shown(node) + ")";
}

schema::ExprId port_symbol(Expr& e, bool flux, std::uint64_t port) {
  return flux ? e.symbol({schema::symbol::PortFlux{u(port)}})
              : e.symbol({schema::symbol::PortTrace{u(port)}});
}

// Port 6 on the lower x face 4 of the unit square 3, with Connector 5,
// owned by Relation 10 (PortTrace(6) = 0 on face 4, continuously activated)
// and a member of the conserving Connection 40 together with its sound
// partner Port 8 on the same face. Each option breaks one part of Port 6.
struct PortModel {
  core::ValueType trace = real_type();
  std::uint64_t connector = 5;
  std::uint64_t boundary = 4;
  std::uint64_t axis = 0;
  int owners = 1;
  int memberships = 1;
  bool owner_scoped = true;
  bool owner_activated = true;
};

// Relation `relation` owning `port` with PortTrace(port) = 0.
RawId trace_owner(ProgramBuilder& b, std::uint64_t relation, std::uint64_t port,
                  const core::ValueType& trace) {
  Expr e;
  const auto symbol = port_symbol(e, false, port);
  const auto zero = e.zero(trace);
  const RawId owner = b.relation(relation, e.finish({symbol, zero}));
  b.connect(owner, prt(port), EdgeKind::HasPort);
  b.depends(owner, {prt(port)});
  return owner;
}

void build(ProgramBuilder& b, const PortModel& m) {
  b.square(3);
  b.face(4, 3, m.axis, BoundarySide::Lower);
  b.domain(5, schema::domain_kind::BoundaryPhysical{m.trace, real_type()});
  b.abstract(7);
  b.port(6, graph::port_payload::BoundaryPhysical{u(m.connector), u(m.boundary)});
  for (int i = 0; i < m.owners; ++i) {
    const RawId owner = trace_owner(b, 10 + i, 6, m.trace);
    if (m.owner_scoped) b.connect(owner, dom(4), EdgeKind::AppliesOn);
    if (m.owner_activated) b.activate(20 + i, owner);
  }
  if (m.memberships == 0) return;
  b.port(8, graph::port_payload::BoundaryPhysical{u(5), u(4)});
  const RawId partner_owner = trace_owner(b, 30, 8, m.trace);
  b.connect(partner_owner, dom(4), EdgeKind::AppliesOn);
  b.activate(31, partner_owner);
  for (int i = 0; i < m.memberships; ++i) {
    const RawId connection = b.define(graph::ConnectionDefinition{
        graph::ConnectionId{u(40 + i)}, graph::connection_semantics::Conserving{}});
    b.connect(connection, prt(6), EdgeKind::Connects);
    b.connect(connection, prt(8), EdgeKind::Connects);
  }
}

TEST(BoundaryPhysicalPorts, CartesianChecksOwnersAndMemberships) {
  const RawId p6 = prt(6);
  core::ValueType spatial = real_type();
  spatial.frame = core::ValueFrame::SpatialCartesian;
  spatial.shape.extents = {3};
  core::ValueType channels = spatial;
  channels.shape.extents = {4, 2};
  channels.array_rank = 1;
  const auto with = [](PortModel m) { return [m](ProgramBuilder& b) { build(b, m); }; };
  // The owner's typing reports the Port it cannot type as well.
  const std::string contract =
      "expression symbol does not satisfy its signal or physical Port contract";
  const std::string unconnected =
      "physical Port requires exactly one explicit conserving or spatial-periodic Connection";
  // Faults of the shared face or Connector show on the partner Port 8 too.
  const RawId p8 = prt(8);
  expect_refusals({
      {"an owned, connected Port on a box face", with({}), {}},
      {"an array of vectors of the ambient dimension", with({.trace = channels}), {}},
      {"a missing Connector, reported alone",
       with({.connector = 9, .owners = 0, .memberships = 0}),
       {on(p6, unconnected), bp(p6, "boundary-physical Port names a missing Connector Domain")}},
      {"a Connector of another kind",
       with({.connector = 7}),
       {at(rel(10), 0, contract),
        bp(p6, "boundary-physical Port must name a boundary-physical Connector Domain")}},
      {"a support that is not a box face",
       with({.boundary = 7}),
       {at(rel(10), 0, contract),
        bp(p6, "boundary-physical Port support must be a Cartesian boundary Domain")}},
      {"a face axis beyond the box",
       with({.axis = 2}),
       {on(dom(4), "boundary axis 2 is outside parent dimension 2"), at(rel(10), 0, contract),
        at(rel(30), 0, contract),
        bp(p6, "boundary-physical Port boundary axis is outside its parent Domain"),
        bp(p8, "boundary-physical Port boundary axis is outside its parent Domain")}},
      {"spatial extents other than the ambient dimension",
       with({.trace = spatial}),
       {bp(p6, "Cartesian boundary Connector extents must equal the parent ambient dimension"),
        bp(p8, "Cartesian boundary Connector extents must equal the parent ambient dimension")}},
      {"two owners and no membership",
       with({.owners = 2, .memberships = 0}),
       {on(p6, unconnected),
        bp(p6, "boundary-physical Port requires exactly one owning Relation, found 2"),
        bp(p6, "boundary-physical Port requires exactly one conserving membership, found 0")}},
  });
}

TEST(BoundaryPhysicalPorts, OwnerAppliesOnTheBoundaryUnderContinuousActivation) {
  const RawId p6 = prt(6), r10 = rel(10);
  const auto with = [](PortModel m) { return [m](ProgramBuilder& b) { build(b, m); }; };
  expect_refusals({
      {"an owner without scope or Activation",
       with({.owner_scoped = false, .owner_activated = false}),
       {at(r10, 0,
           "residual support Some(Boundary { domain: RawId { kind: Domain, ulid: Ulid(4) }, "
           "parent: RawId { kind: Domain, ulid: Ulid(3) }, dimensions: 2 }) differs from "
           "Relation scope None"),
        on(r10, "Relation requires exactly one Activation, found 0"),
        bp(p6, "boundary-physical owning Relation must apply on the exact Port boundary"),
        bp(p6, "boundary-physical owning Relation requires exactly one continuous Activation")}},
      {"three flux reads of a Port the Relation does not own",
       [&](ProgramBuilder& b) {
         build(b, {});
         Expr e;
         const auto a = port_symbol(e, true, 6);
         const auto c = port_symbol(e, true, 6);
         const auto d = port_symbol(e, true, 6);
         const RawId reader = b.relation(12, e.finish({a, c, d, a}));
         b.depends(reader, {prt(6)});
         b.connect(reader, dom(4), EdgeKind::AppliesOn);
         b.activate(22, reader);
       },
       std::vector<std::string>(3, bp(rel(12), "boundary-physical symbol for Port " + shown(p6) +
                                                   " is outside the owning Relation"))},
  });
}

TEST(BoundaryPhysicalPorts, OtherPortFamiliesAreNotChecked) {
  ProgramBuilder b;
  b.signal(6, graph::SignalDirection::Output);
  auto program = b.admit();
  ASSERT_TRUE(program.has_value());
  EXPECT_TRUE(std::holds_alternative<NotBoundaryPhysicalPort>(check_boundary_physical_port(
      prt(6), program->definitions, program->edges, program->cartesian_bounds)));
}

}  // namespace
}  // namespace zentar::sem::testing
