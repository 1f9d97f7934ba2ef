// Event guards: the crossing test, guard values, crossings detected against
// recorded signs, and localization by bisection.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/events.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using schema::EventDirection;

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

RawId activation(std::uint64_t n) {
  return id(OntologyKind::Activation, n);
}

TEST(GuardCrossed, DirectionsAndSigns) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    bool rising, falling;
  };
  const std::vector<Case> cases = {
      {-1.0, 0.0, true, false},  {1.0, 0.0, false, true},    {-1.0, -0.0, true, false},
      {-1.0, 2.0, true, false},  {1.0, -2.0, false, true},   {0.0, 1.0, false, false},
      {0.0, -1.0, false, false}, {-1.0, -0.5, false, false}, {1.0, 0.5, false, false},
      {nan, 1.0, false, false},  {-1.0, nan, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard_crossed(EventDirection::Rising, c.a, c.b), c.rising) << c.a << " " << c.b;
    EXPECT_EQ(guard_crossed(EventDirection::Falling, c.a, c.b), c.falling) << c.a << " " << c.b;
    EXPECT_EQ(guard_crossed(EventDirection::Any, c.a, c.b), c.rising || c.falling)
        << c.a << " " << c.b;
  }
}

// Field 1 is a dimensionless real state.
class Events {
 public:
  Events() { b.field(1, real_type(), true); }
  // An event on activation `n` whose guard is built by `guard`.
  void event(std::uint64_t n, EventDirection direction,
             const std::function<std::vector<schema::ExprId>(Expr&)>& guard) {
    Expr e;
    auto roots = guard(e);
    plan.event_roots.push_back(EventRoot{e.finish(roots), activation(n), {}, direction});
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

// x - c
std::function<std::vector<schema::ExprId>(Expr&)> state_minus(double c) {
  return [c](Expr& e) { return std::vector{e.sub(e.field(1), e.constant(real(c)))}; };
}
// c - t, in seconds
std::function<std::vector<schema::ExprId>(Expr&)> seconds_minus_time(double c) {
  return [c](Expr& e) { return std::vector{e.sub(e.constant(real(c, time_dim())), e.time())}; };
}

TEST(EventGuards, ValuesAndRefusals) {
  Events s;
  s.event(1, EventDirection::Any, state_minus(0.25));
  s.event(2, EventDirection::Any, [](Expr& e) { return std::vector{e.field(1), e.field(1)}; });
  s.event(3, EventDirection::Any, [](Expr& e) {
    return std::vector{e.constant(*core::value_literal_from_integer(integer_type(), 1))};
  });
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  EXPECT_EQ(*evaluate_event_guard(program, s.plan, s.plan.event_roots[0], values, 0.5), 0.75);
  EXPECT_EQ(failure(evaluate_event_guard(program, s.plan, s.plan.event_roots[1], values, 0.5)),
            "error[ZT0302]: validated event guard did not produce exactly one value (at "
            "execution.reference.t=0.50000000000000000)");
  EXPECT_EQ(failure(evaluate_event_guard(program, s.plan, s.plan.event_roots[2], values, 0.5)),
            "error[ZT0001]: numerical reference execution requires a real scalar value");
}

TEST(EventGuards, CrossingsAgainstRecordedSigns) {
  // Guard x - c at x = 1: c = 1 gives 0, c = 2 gives -1, c = 0 gives +1.
  struct Case {
    EventDirection direction;
    double c;
    std::int8_t sign;
    bool crosses;
  };
  const std::vector<Case> cases = {
      {EventDirection::Rising, 1.0, -1, true},   {EventDirection::Rising, 0.0, -1, true},
      {EventDirection::Rising, 2.0, -1, false},  {EventDirection::Rising, 0.0, 1, false},
      {EventDirection::Falling, 1.0, 1, true},   {EventDirection::Falling, 2.0, 1, true},
      {EventDirection::Falling, 2.0, -1, false}, {EventDirection::Any, 1.0, 1, true},
      {EventDirection::Any, 1.0, -1, true},      {EventDirection::Any, 0.0, 1, false},
      {EventDirection::Any, 2.0, 0, false},      {EventDirection::Any, 0.0, 0, false},
  };
  Events s;
  GuardSigns signs;
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    s.event(i + 1, cases[i].direction, state_minus(cases[i].c));
    signs[activation(i + 1)] = cases[i].sign;
    if (cases[i].crosses) expected.push_back(i);
  }
  const SemanticProgram program = s.admit();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  EXPECT_EQ(*detect_guard_crossings(program, s.plan, signs, values, 0.0), expected);
}

TEST(EventLocalization, BisectsATimeGuardToTheTolerance) {
  // c - t falls through zero at t = c; the width tolerance over [0, 1] with
  // a largest step of 1 is max(2^-46, 1e-10) = 1e-10. At c = 0.5 the first
  // midpoint is the root itself.
  for (const double c : {0.3, 0.5}) {
    Events s;
    s.event(1, EventDirection::Falling, seconds_minus_time(c));
    const SemanticProgram program = s.admit();
    const ReferenceValues values;
    const auto bracket = localize_event(program, s.plan, 0, values, 0.0, values, 1.0, s.config);
    ASSERT_TRUE(bracket) << failure(bracket);
    EXPECT_LE(bracket->lo, c);
    EXPECT_GE(bracket->hi, c);
    EXPECT_LE(bracket->hi - bracket->lo, 1e-10);
    if (c == 0.5) {
      EXPECT_EQ(*bracket, (EventBracket{0.5, 0.5}));
    }
  }
}

TEST(EventLocalization, EachTrialRestepsFromTheStart) {
  // x' = -x from x(0) = 1: one backward Euler step to t gives 1 / (1 + t),
  // so the guard x - 0.5 reaches zero at t = 1 when re-stepped from 0
  // (stepping on from each trial would land elsewhere).
  Events s;
  {
    Expr e;
    const RawId node = s.b.relation(
        10, e.finish({e.plus(e.mul(e.rate(1), e.constant(real(1.0, time_dim()))), e.field(1)),
                      e.constant(real(0.0))}));
    s.b.depends(node, {fld(1)});
    s.b.activate(110, node);
    s.plan.continuous_relations.insert(node);
    s.plan.derivative_orders[fld(1)] = 1;
  }
  s.event(1, EventDirection::Falling, state_minus(0.5));
  const SemanticProgram program = s.admit();
  ReferenceValues lo;
  lo.real_field_values[fld(1)] = 1.0;
  ReferenceValues hi;
  hi.real_field_values[fld(1)] = 0.25;
  const ReferenceValues before = lo;
  const auto bracket = localize_event(program, s.plan, 0, lo, 0.0, hi, 3.0, s.config);
  ASSERT_TRUE(bracket) << failure(bracket);
  EXPECT_NEAR(bracket->lo, 1.0, 1e-9);
  EXPECT_NEAR(bracket->hi, 1.0, 1e-9);
  EXPECT_LE(bracket->hi - bracket->lo, 1e-10);
  EXPECT_EQ(lo, before);
}

TEST(EventLocalization, Refusals) {
  struct Case {
    const char* name;
    EventDirection direction;
    std::uint64_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"rising bracket of a falling guard", EventDirection::Rising, 80,
       "error[ZT0302]: event localization received a bracket without the requested crossing "
       "(at execution.reference.t=0.00000000000000000)"},
      {"halvings used up", EventDirection::Falling, 1,
       on(activation(1), "event root localization exceeded 1 iterations", "ZT0504")},
  };
  for (const Case& c : cases) {
    Events s;
    s.config.event_localization_limit = c.limit;
    s.event(1, c.direction, seconds_minus_time(0.3));
    const SemanticProgram program = s.admit();
    const ReferenceValues values;
    EXPECT_EQ(failure(localize_event(program, s.plan, 0, values, 0.0, values, 1.0, s.config)),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace zentar::sem
