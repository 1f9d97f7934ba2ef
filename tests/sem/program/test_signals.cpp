#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

using graph::SignalDirection;
namespace activation = schema::activation;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId clk(std::uint64_t n) {
  return id(OntologyKind::ClockDomain, n);
}

RawId input(ProgramBuilder& b, std::uint64_t n) {
  return b.signal(n, SignalDirection::Input);
}
RawId output(ProgramBuilder& b, std::uint64_t n) {
  return b.signal(n, SignalDirection::Output);
}
// Signal Connection `n` driven by `driver`, connecting the driver and `to`.
void wire(ProgramBuilder& b, std::uint64_t n, std::uint64_t driver,
          std::initializer_list<std::uint64_t> to, bool connect_driver = true) {
  const RawId connection = b.define(graph::ConnectionDefinition{
      graph::ConnectionId{u(n)}, graph::connection_semantics::Signal{graph::PortId{u(driver)}}});
  if (connect_driver) b.connect(connection, prt(driver), EdgeKind::Connects);
  for (std::uint64_t port : to) b.connect(connection, prt(port), EdgeKind::Connects);
}

TEST(SignalConnections, DriversAndRelayChains) {
  const RawId c40 = id(OntologyKind::Connection, 40), p5 = prt(5);
  expect_refusals({
      {"driver outside its Connection",
       [](ProgramBuilder& b) {
         output(b, 4);
         input(b, 5);
         wire(b, 40, 4, {5}, false);
       },
       {on(c40, "signal driver must be a connected signal Port"),
        on(p5, "internal Input has no incoming driver")}},
      {"two drivers of one Input",
       [](ProgramBuilder& b) {
         output(b, 4);
         input(b, 5);
         output(b, 6);
         wire(b, 40, 4, {5});
         wire(b, 41, 6, {5});
       },
       {on(p5, "signal Port has more than one incoming driver")}},
      {"two Inputs driving each other",
       [](ProgramBuilder& b) {
         input(b, 5);
         input(b, 6);
         wire(b, 40, 5, {6});
         wire(b, 41, 6, {5});
       },
       {on(p5, "signal driver cycle")}},
      {"a relay chain from a boundary Input",
       [](ProgramBuilder& b) {
         b.mark_boundary(input(b, 5));
         input(b, 6);
         input(b, 7);
         wire(b, 40, 5, {6});
         wire(b, 41, 6, {7});
       },
       {}},
      {"a relay chain from an undriven internal Input",
       [](ProgramBuilder& b) {
         input(b, 5);
         input(b, 6);
         wire(b, 40, 5, {6});
       },
       {on(p5, "internal Input has no incoming driver"),
        on(p5,
           "signal relay chain has no effective driver; an internal Input needs an incoming "
           "connection")}},
      {"a driven boundary Input",
       [](ProgramBuilder& b) {
         output(b, 4);
         b.mark_boundary(input(b, 5));
         wire(b, 40, 4, {5});
       },
       {on(p5, "boundary Input is an external driver and cannot have an incoming connection")}},
  });
}

// Relation 10 holds `read(e) = 0`; with `clocked` its Activation 20 is
// periodic on ClockDomain 30. Port 4 is an Output, clocked on 30 or 31 when
// asked.
void reading(ProgramBuilder& b, const std::function<schema::ExprId(Expr&)>& read,
             std::initializer_list<RawId> depends, bool clocked,
             std::optional<std::uint64_t> port_clock = std::nullopt) {
  b.periodic_clock(30);
  b.periodic_clock(31);
  output(b, 4);
  if (port_clock) b.connect(prt(4), clk(*port_clock), EdgeKind::ClockedBy);
  Expr e;
  const auto left = read(e);
  const auto right = e.zero(real_type());
  const RawId relation = b.relation(10, e.finish({left, right}));
  b.depends(relation, depends);
  if (clocked) {
    const RawId a = b.activate(20, relation, activation::Periodic{});
    b.connect(a, clk(30), EdgeKind::ClockedBy);
  } else {
    b.activate(20, relation);
  }
}

schema::ExprId sample(Expr& e, schema::ExprId value, std::uint64_t clock) {
  return e.add(schema::ExprNode{schema::expr::Sample{value, u(clock)}});
}

TEST(SignalActivation, ReadsUnderTheirActivation) {
  const RawId r = rel(10);
  const std::string crossing =
      "signal expression crosses activation without explicit Sample or Hold";
  expect_refusals({
      {"a clocked Relation reads a Port of its clock, and an unclocked Port through a Sample",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return e.port(4); }, {prt(4)}, true, 30);
         b.signal(6, SignalDirection::Output);
         b.depends(rel(10), {prt(6), clk(30)});
       },
       // Relation 10's graph reads only Port 4; the extra DependsOn shows the set check still runs.
       {on(r, "Relation symbol set " + debug_raw_id_set({prt(4)}) +
                  " differs from DependsOn targets " +
                  debug_raw_id_set({clk(30), prt(4), prt(6)}))}},
      {"a Sample of an unclocked Port in a clocked Relation",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return sample(e, e.port(4), 30); }, {prt(4), clk(30)}, true);
       },
       {}},
      {"a clocked Relation reads an unclocked Port directly",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return e.port(4); }, {prt(4)}, true);
       },
       {on(r, crossing)}},
      {"a Port on another clock",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return e.port(4); }, {prt(4)}, true, 31);
       },
       {on(r, crossing)}},
      {"an unclocked Relation reads a clocked Port",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return e.port(4); }, {prt(4)}, false, 30);
       },
       {on(r, crossing)}},
      {"a Sample inside a Sample",
       [](ProgramBuilder& b) {
         reading(
             b, [](Expr& e) { return sample(e, sample(e, e.port(4), 30), 30); }, {prt(4), clk(30)},
             true);
       },
       {on(r, "Sample requires the exact active periodic ClockDomain")}},
      {"a Hold of a clocked state nothing updates",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         reading(
             b, [](Expr& e) { return e.add(schema::ExprNode{schema::expr::Hold{e.field(2)}}); },
             {fld(2)}, false);
         b.connect(fld(2), clk(30), EdgeKind::ClockedBy);
       },
       {on(r, "Hold memory requires an explicit periodic update")}},
  });
}

TEST(SignalActivation, SignalPortsLiveOnOnePeriodicClockAndOneDomain) {
  const RawId p4 = prt(4);
  expect_refusals({
      {"two clocks and two Domains",
       [](ProgramBuilder& b) {
         b.periodic_clock(30);
         b.periodic_clock(31);
         b.abstract(2);
         b.abstract(3);
         output(b, 4);
         b.connect(prt(4), clk(30), EdgeKind::ClockedBy);
         b.connect(prt(4), clk(31), EdgeKind::ClockedBy);
         b.connect(prt(4), dom(2), EdgeKind::DefinedOn);
         b.connect(prt(4), dom(3), EdgeKind::DefinedOn);
       },
       {on(p4, "signal Port activation requires at most one exact periodic ClockDomain"),
        on(p4, "signal Port requires at most one exact spatial Domain")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing
