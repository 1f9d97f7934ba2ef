// Backward Euler steps, consistency solves, microstep updates and the
// bookkeeping of periodic clocks and input-bound Fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/steps.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

std::string at_stage(const std::string& code, const std::string& message, const std::string& stage,
                     const std::string& time) {
  return "error[" + code + "]: " + message + " (at execution." + stage + ".t=" + time + ")";
}

core::ValueLiteral integer(std::int64_t n) {
  return *core::value_literal_from_integer(integer_type(), n);
}
schema::ExprId second(Expr& e) {
  return e.constant(real(1.0, time_dim()));
}
schema::ExprId derivative(Expr& e, std::uint64_t n, std::uint32_t order) {
  return e.symbol({schema::symbol::Derivative{u(n), order}});
}

// Fields 1 and 2 are dimensionless real states; each equation `side = 0` is
// a continuous Relation.
class System {
 public:
  System() {
    b.field(1, real_type(), true);
    b.field(2, real_type(), true);
  }
  void equation(std::uint64_t n, const std::function<schema::ExprId(Expr&)>& side,
                std::initializer_list<RawId> reads) {
    Expr e;
    const schema::ExprId left = side(e);
    const RawId node = b.relation(n, e.finish({left, e.constant(real(0.0))}));
    b.depends(node, reads);
    b.activate(n + 100, node);
    plan.continuous_relations.insert(node);
  }
  SemanticProgram admit() {
    auto program = b.admit();
    EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
    return std::move(program).value();
  }
  ProgramBuilder b;
  ReferenceExecutionPlan plan;
  ReferenceConfig config = *default_reference_config(10.0, 1.0);
};

TEST(ContinuousStep, FirstOrderDecay) {
  // x' + x = 0 from x(0) = 1 over dt = 0.5: backward Euler solves
  // x1' = -x1 with x1 = 1 + 0.5 x1', so x1 = 1 / 1.5 = 2/3 and x1' = -2/3.
  System s;
  s.equation(10, [](Expr& e) { return e.plus(e.mul(e.rate(1), second(e)), e.field(1)); }, {fld(1)});
  s.plan.derivative_orders[fld(1)] = 1;
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  ASSERT_TRUE(continuous_step(program, s.plan, values, s.config, 0.0, 0.5));
  EXPECT_NEAR(values.real_field_values.at(fld(1)), 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(*value_literal_to_real(values.derivative_values.at({fld(1), 1})), -2.0 / 3.0, 1e-12);
}

TEST(ContinuousStep, SecondOrderOscillator) {
  // x'' + x = 0 from x = 1, x' = 0 over dt = 0.5: x1' = 0 + 0.5 a and
  // x1 = 1 + 0.5 x1' = 1 + 0.25 a with a = -x1, so a = -1 / 1.25 = -0.8,
  // x1' = -0.4 and x1 = 0.8.
  System s;
  s.equation(10,
             [](Expr& e) {
               return e.plus(e.mul(e.mul(derivative(e, 1, 2), second(e)), second(e)), e.field(1));
             },
             {fld(1)});
  s.plan.derivative_orders[fld(1)] = 2;
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  values.derivative_values.emplace(DerivativeKey{fld(1), 1}, real(0.0, per_time({})));
  ASSERT_TRUE(continuous_step(program, s.plan, values, s.config, 0.0, 0.5));
  EXPECT_NEAR(values.real_field_values.at(fld(1)), 0.8, 1e-12);
  EXPECT_NEAR(*value_literal_to_real(values.derivative_values.at({fld(1), 1})), -0.4, 1e-12);
  EXPECT_NEAR(*value_literal_to_real(values.derivative_values.at({fld(1), 2})), -0.8, 1e-12);
}

TEST(ContinuousStep, ConsistencySolveHoldsTheStates) {
  // y = 2 x with x held at 3; the algebraic Field alone is solved.
  System s;
  s.b.field(3, real_type());
  s.equation(10,
             [](Expr& e) { return e.sub(e.field(3), e.mul(e.constant(real(2.0)), e.field(1))); },
             {fld(1), fld(3)});
  s.plan.algebraic_fields.insert(fld(3));
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 3.0;
  values.real_field_values[fld(3)] = 0.0;
  ASSERT_TRUE(consistency_solve(program, s.plan, values, s.config, 1.0));
  EXPECT_NEAR(values.real_field_values.at(fld(3)), 6.0, 1e-12);
  EXPECT_EQ(values.real_field_values.at(fld(1)), 3.0);
}

TEST(ContinuousStep, CandidateRefusals) {
  struct Case {
    const char* name;
    std::uint32_t order;
    std::function<void(ReferenceValues&)> edit;
    double rate;
    std::string expected;
  };
  const auto at_ten = [](const std::string& message) {
    return at_stage("ZT0302", message, "reference", "10.00000000000000000");
  };
  const std::vector<Case> cases = {
      {"Field overflows", 1, [](ReferenceValues&) {}, 1e308,
       at_ten("backward Euler candidate Field is not finite")},
      {"derivative overflows", 2, [](ReferenceValues&) {}, 1e308,
       at_ten("backward Euler candidate derivative coordinate is not finite")},
      {"no accepted Field", 1, [](ReferenceValues& v) { v.real_field_values.clear(); }, 1.0,
       at_ten("continuous derivative coordinate has no accepted initial value")},
      {"no accepted derivative", 2, [](ReferenceValues& v) { v.derivative_values.clear(); }, 1.0,
       at_ten("continuous derivative coordinate has no accepted initial value")},
  };
  for (const Case& c : cases) {
    ReferenceExecutionPlan plan;
    plan.derivative_orders[fld(1)] = c.order;
    ReferenceValues accepted;
    accepted.real_field_values[fld(1)] = 1.0;
    accepted.derivative_values.emplace(DerivativeKey{fld(1), 1}, real(0.0, per_time({})));
    c.edit(accepted);
    NumericalPoint point;
    point.derivative_values.emplace(DerivativeKey{fld(1), c.order}, real(c.rate));
    EXPECT_EQ(failure(backward_euler_candidate(plan, accepted, point, 10.0, 10.0)), c.expected)
        << c.name;
  }
}

TEST(ContinuousStep, AnOverflowingCandidateEndsTheStep) {
  // x' = 1e308 / s, starting from the accepted rate: x(10) = 1 + 10 x 1e308
  // is infinite.
  System s;
  s.equation(10,
             [](Expr& e) { return e.sub(e.mul(e.rate(1), second(e)), e.constant(real(1e308))); },
             {fld(1)});
  s.plan.derivative_orders[fld(1)] = 1;
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  values.derivative_values.emplace(DerivativeKey{fld(1), 1}, real(1e308, per_time({})));
  EXPECT_EQ(failure(continuous_step(program, s.plan, values, s.config, 0.0, 10.0)),
            at_stage("ZT0302", "backward Euler candidate Field is not finite", "reference",
                     "10.00000000000000000"));
}

// Field 5 is real and input-bound (clocked, no state); Field 6 is an
// Integer state; one periodic Relation of clock 30 per test.
class Boundary {
 public:
  Boundary() {
    b.field(5, real_type());
    b.field(6, integer_type(), true);
    b.periodic_clock(30);
    b.connect(fld(5), clock(), EdgeKind::ClockedBy);
    b.connect(fld(6), clock(), EdgeKind::ClockedBy);
  }
  static RawId clock() { return id(OntologyKind::ClockDomain, 30); }
  void relation(schema::ExprDag dag, std::initializer_list<RawId> reads) {
    const RawId node = b.relation(10, std::move(dag));
    b.depends(node, reads);
    b.connect(b.activate(110, node, schema::activation::Periodic{}), clock(), EdgeKind::ClockedBy);
    relations.insert(node);
  }
  SemanticProgram admit() {
    auto program = b.admit();
    EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
    return std::move(program).value();
  }
  ProgramBuilder b;
  graph::RawIdSet relations;
  ReferenceExecutionPlan plan;
  ReferenceConfig config = *default_reference_config(10.0, 1.0);
};

TEST(MicrostepUpdate, DirectAssignmentsPromoteNextValues) {
  // next(6) = 6 + 1 is an exact assignment: no unknowns, no residuals.
  Boundary m;
  {
    Expr e;
    m.relation(e.finish({e.next(6), e.plus(e.field(6), e.constant(integer(1)))}), {fld(6)});
  }
  const SemanticProgram program = m.admit();
  ReferenceValues values;
  values.field_values.emplace(fld(6), integer(4));
  ASSERT_TRUE(microstep_update(program, m.plan, values, m.relations, 0.5, m.config))
      << failure(microstep_update(program, m.plan, values, m.relations, 0.5, m.config));
  EXPECT_EQ(values.field_values.at(fld(6)), integer(5));
  EXPECT_TRUE(values.next_field_values.empty());
  EXPECT_EQ(activated_relations(program, {id(OntologyKind::Activation, 110)}), m.relations);
}

TEST(MicrostepUpdate, InputFieldsAreSolvedFromTheGuessWithARegularJacobian) {
  {
    Boundary m;
    Expr e;
    m.relation(e.finish({e.field(5), e.constant(real(4.0))}), {fld(5)});
    const SemanticProgram program = m.admit();
    ReferenceValues values;
    ASSERT_TRUE(microstep_update(program, m.plan, values, m.relations, 0.5, m.config));
    EXPECT_NEAR(values.real_field_values.at(fld(5)), 4.0, 1e-12);
    discard_input_field_values(program, values);
    EXPECT_FALSE(values.real_field_values.contains(fld(5)));
  }
  {
    Boundary m;
    m.config.initial_newton_guess = 4.0;
    Expr e;  // 0 x u = 0 holds at the guess, but no Jacobian is regular
    m.relation(e.finish({e.mul(e.constant(real(0.0)), e.field(5)), e.constant(real(0.0))}),
               {fld(5)});
    const SemanticProgram program = m.admit();
    ReferenceValues values;
    values.real_field_values[fld(5)] = 1.0;
    const ReferenceValues before = values;
    EXPECT_EQ(failure(microstep_update(program, m.plan, values, m.relations, 0.5, m.config)),
              at_stage("ZT0504", "reference Newton Jacobian is singular", "activation-boundary",
                       "0.50000000000000000"));
    EXPECT_EQ(values, before);
  }
}

TEST(MicrostepUpdate, AnUndrivenOutputPortIsSolved) {
  // port 7 = 2.5 at the microstep: the Port is valued and has no driver.
  Boundary m;
  m.b.connect(m.b.signal(7, graph::SignalDirection::Output), Boundary::clock(),
              EdgeKind::ClockedBy);
  Expr e;
  m.relation(e.finish({e.port(7), e.constant(real(2.5))}), {id(OntologyKind::Port, 7)});
  const SemanticProgram program = m.admit();
  ReferenceValues values;
  ASSERT_TRUE(microstep_update(program, m.plan, values, m.relations, 0.5, m.config))
      << failure(microstep_update(program, m.plan, values, m.relations, 0.5, m.config));
  EXPECT_NEAR(values.real_port_values.at(id(OntologyKind::Port, 7)), 2.5, 1e-12);
}

TEST(PeriodicTicks, ClocksDueAtTheTickAdvance) {
  const auto time = [](std::uint64_t n, std::uint64_t d) { return *schema::new_model_time(n, d); };
  ReferenceExecutionPlan plan;
  plan.periodic_clocks = {
      {id(OntologyKind::ClockDomain, 1), {}, time(1, 2), time(1, 2), 0, {rel(10)}},
      {id(OntologyKind::ClockDomain, 2), {}, time(1, 3), time(1, 2), 7, {rel(11)}},
      {id(OntologyKind::ClockDomain, 3), {}, time(1, 2), time(1, 1), 0, {rel(12)}},
  };
  EXPECT_EQ(*advance_periodic_ticks(plan, time(1, 2)), (graph::RawIdSet{rel(10), rel(11)}));
  EXPECT_EQ(plan.periodic_clocks[0].next_tick, time(1, 1));
  EXPECT_EQ(plan.periodic_clocks[0].tick_index, 1u);
  EXPECT_EQ(plan.periodic_clocks[1].next_tick, time(5, 6));
  EXPECT_EQ(plan.periodic_clocks[1].tick_index, 8u);
  EXPECT_EQ(plan.periodic_clocks[2].next_tick, time(1, 1));
  EXPECT_EQ(plan.periodic_clocks[2].tick_index, 0u);

  plan.periodic_clocks[2].tick_index = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(failure(advance_periodic_ticks(plan, time(1, 1))),
            "error[ZT0501]: periodic tick index overflow (at execution.reference-config)");
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
  plan.periodic_clocks = {{{}, {}, time(big, 1), time(big, 1), 0, {}}};
  EXPECT_TRUE(failure(advance_periodic_ticks(plan, time(big, 1))).starts_with("error[ZT0305]"));
}

}  // namespace
}  // namespace zentar::sem
