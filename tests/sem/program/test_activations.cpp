#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

namespace activation = schema::activation;

RawId clk(std::uint64_t n) {
  return id(OntologyKind::ClockDomain, n);
}
RawId act(std::uint64_t n) {
  return id(OntologyKind::Activation, n);
}

// A one-root condition graph reading Field 2 (a real scalar) or a Boolean.
schema::ExprDag real_condition() {
  Expr e;
  return e.finish({e.field(2)});
}
schema::ExprDag boolean_condition() {
  Expr e;
  return e.finish(
      {e.constant(core::ValueLiteral{core::plain_boolean_type(), core::payload::Boolean{true}})});
}

TEST(ActivationAdmission, TargetsClocksAndConditions) {
  const RawId a = act(20);
  const std::string unclocked = "Activation must activate at least one Relation";
  expect_refusals({
      {"a continuous Activation of one Relation is admitted",
       [](ProgramBuilder& b) {
         b.field(2);
         Expr e;
         const auto left = e.field(2);
         const RawId relation = b.relation(10, e.finish({left, e.zero(real_type())}));
         b.depends(relation, {fld(2)});
         b.activate(20, relation);
       },
       {}},
      {"continuous Activation with a clock",
       [](ProgramBuilder& b) {
         b.periodic_clock(30);
         b.connect(b.activation(20, activation::Continuous{}), clk(30), EdgeKind::ClockedBy);
       },
       {on(a, unclocked), on(a, "continuous Activation must not have ClockedBy edges", "ZT0305")}},
      {"periodic Activation with two clocks",
       [](ProgramBuilder& b) {
         b.periodic_clock(30);
         b.periodic_clock(31);
         const RawId node = b.activation(20, activation::Periodic{});
         b.connect(node, clk(30), EdgeKind::ClockedBy);
         b.connect(node, clk(31), EdgeKind::ClockedBy);
       },
       {on(a, unclocked),
        on(a, "periodic Activation requires exactly one ClockDomain, found 2", "ZT0305")}},
      {"periodic Activation without a clock",
       [](ProgramBuilder& b) { b.activation(20, activation::Periodic{}); },
       {on(a, unclocked),
        on(a, "periodic Activation requires exactly one ClockDomain, found 0", "ZT0305")}},
      {"periodic Activation on an aperiodic clock",
       [](ProgramBuilder& b) {
         b.define(schema::ClockDomainDefinition{schema::ClockDomainId{u(30)},
                                                schema::clock::Aperiodic{}});
         b.connect(b.activation(20, activation::Periodic{}), clk(30), EdgeKind::ClockedBy);
       },
       {on(a, unclocked),
        on(a, "periodic Activation must be ClockedBy a periodic ClockDomain", "ZT0305")}},
      {"event Activation with a clock and a real guard",
       [](ProgramBuilder& b) {
         b.field(2);
         b.periodic_clock(30);
         b.connect(b.activation(20, activation::Event{real_condition()}), clk(30),
                   EdgeKind::ClockedBy);
       },
       {on(a, unclocked), on(a, "event Activation must not have ClockedBy edges", "ZT0305")}},
      {"guard Activation whose condition is not a real scalar",
       [](ProgramBuilder& b) { b.activation(20, activation::Guard{boolean_condition()}); },
       {on(a, unclocked),
        at(a, 0, "this expression root must be a real invariant scalar", "ZT0304")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing
