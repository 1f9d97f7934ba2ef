// Reference sessions: creation from a solved initial state, field values,
// ticks of the sampled calendars, checkpoints and their resumption.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/interpreter/session.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

double number(const core::ValueLiteral& literal) {
  return (*core::literal_floating_components(literal))[0].first;
}

template <class T>
std::string failure(const T& result) {
  if (result) return "success";
  if constexpr (std::is_same_v<T, core::ExpectedMany<ReferenceSession>>)
    return rendered(result.error()).front();
  else
    return core::display_diagnostic(result.error());
}

std::string config_error(const std::string& message) {
  return "error[ZT0501]: " + message + " (at execution.reference-config)";
}

// x' = -x with x(0) = x0 (Field 1), and the algebraic y^3 + y = x (Field 2).
SemanticProgram decay(double x0) {
  ProgramBuilder b;
  b.field(1, real_type(), true);
  b.field(2, real_type());
  Expr e;
  const schema::ExprId rate = e.mul(e.rate(1), e.constant(real(1.0, time_dim())));
  b.depends(
      b.relation(10, e.finish({rate, e.add(schema::ExprNode{schema::expr::Neg{e.field(1)}})})),
      {fld(1)});
  b.activate(110, rel(10));
  Expr a;
  const schema::ExprId y = a.field(2);
  b.depends(b.relation(12, a.finish({a.plus(a.add(schema::ExprNode{schema::expr::PowI{y, 3}}), y),
                                     a.field(1)})),
            {fld(1), fld(2)});
  b.activate(112, rel(12));
  Expr i;
  b.depends(b.relation(11, i.finish({i.field(1), i.constant(real(x0))}), true), {fld(1)});
  b.periodic_clock(40);  // period 1/10, phase 0
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

TEST(ReferenceSession, StartsFromTheSolvedInitialState) {
  const SemanticProgram program = decay(2.0);
  const auto session = create_reference_session(program, *default_reference_config(1.0, 0.1), {});
  ASSERT_TRUE(session.has_value()) << failure(session);
  EXPECT_EQ(session->time, 0.0);
  EXPECT_EQ(session->accepted_boundaries, 0u);
  // x = 2 by the initial Relation; y^3 + y = 2 has its one real root y = 1.
  EXPECT_NEAR(number(*session_field_value(*session, fld(1))), 2.0, 1e-12);
  EXPECT_NEAR(number(*session_field_value(*session, fld(2))), 1.0, 1e-12);
  EXPECT_EQ(session_field_value(*session, fld(1))->value_type, real_type());
  EXPECT_NEAR(number(session->values.derivative_values.at(DerivativeKey{fld(1), 1})), -2.0, 1e-12);
  EXPECT_FALSE(session_field_value(*session, fld(3)).has_value());   // no such Field
  EXPECT_FALSE(session_field_value(*session, rel(10)).has_value());  // not a Field

  const auto refused = create_reference_session(program, ReferenceConfig{}, {});
  EXPECT_EQ(failure(refused).substr(0, 15), "error[ZT0501]: ");
}

TEST(ReferenceSession, CheckpointsResumeOnlyOnTheirExactProgram) {
  const SemanticProgram program = decay(2.0);
  auto session = create_reference_session(program, *default_reference_config(1.0, 0.1), {});
  ASSERT_TRUE(session.has_value()) << failure(session);
  const ReferenceSession saved = checkpoint(*session);
  session->values.real_field_values[fld(1)] = 5.0;
  session->time = 0.5;
  EXPECT_NEAR(number(*session_field_value(saved, fld(1))), 2.0, 1e-12);  // independent copy

  const auto resumed = resume_checkpoint(program, saved);
  ASSERT_TRUE(resumed.has_value()) << failure(resumed);
  EXPECT_EQ(resumed->time, 0.0);
  EXPECT_EQ(resumed->values, saved.values);
  // The same Model built again is the same exact program; another initial
  // value is not.
  EXPECT_TRUE(resume_checkpoint(decay(2.0), saved).has_value());
  EXPECT_EQ(failure(resume_checkpoint(decay(3.0), saved)),
            config_error("sampled checkpoint belongs to a different exact program"));
}

TEST(ReferenceSession, ModelTimesCompareExactlyWithBinary64Times) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    schema::ModelTime tick;
    double time;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{0, 1}, 0.0, true},
      {{1, 1}, 1.0, true},
      {{1, 1}, 0.0, false},
      {{1, 10}, 0.1, true},   // 0.1 rounds up: 0.1000000000000000055...
      {{3, 10}, 0.3, false},  // 0.3 rounds down: 0.2999999999999999888...
      {{1, 3}, 1.0 / 3.0, false},
      {{2, 3}, 2.0 / 3.0, false},
      {{1, 1ull << 62}, 0x1p-62, true},
      {{1, (1ull << 62) + 1}, 0x1p-62, true},
      {{1, 1ull << 62}, std::nextafter(0x1p-62, 0.0), false},
      {{~0ull, 1}, 0x1p64, true},
      {{~0ull, 1}, 0x1p63, false},
      {{1, 1}, inf, true},
      {{1, 1}, std::nan(""), false},
      {{1, 1}, 5e-324, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(model_time_not_after(c.tick, c.time), c.expected)
        << c.tick.numerator << "/" << c.tick.denominator << " vs " << c.time;
}

TEST(ReferenceSession, SampledCalendarsAndNextTicks) {
  const SemanticProgram program = decay(2.0);
  const RawId clock = id(OntologyKind::ClockDomain, 40);
  const auto length = [&](double end_time, std::uint64_t budget = 1'000'000) {
    ReferenceConfig config = *default_reference_config(end_time, 0.1);
    config.accepted_step_budget = budget;
    const auto n = sampled_calendar_length(program, clock, config);
    return n ? std::to_string(*n) : core::display_diagnostic(n.error());
  };
  EXPECT_EQ(length(1.0), "11");  // 0, 1/10, ..., 1: 1/1 is exactly 1.0
  EXPECT_EQ(length(0.3), "3");   // 3/10 lies just after the double 0.3
  EXPECT_EQ(length(0.0), "1");
  EXPECT_EQ(length(1.0, 11), "11");
  EXPECT_EQ(length(1.0, 10), config_error("sampled calendar exceeds step budget"));
  EXPECT_EQ(failure(sampled_calendar_length(program, fld(1), *default_reference_config(1.0, 0.1))),
            config_error("sampled clock is not a ClockDomain"));
  EXPECT_EQ(failure(port_activation_clock(program, fld(1))), "success");

  ReferenceSession session;
  session.config = *default_reference_config(0.3, 0.1);
  EXPECT_FALSE(session_next_tick(session).has_value());  // no clocks
  session.plan.periodic_clocks.push_back({clock, rel(1), {1, 10}, {3, 10}});
  EXPECT_FALSE(session_next_tick(session).has_value());  // after the end time
  session.plan.periodic_clocks.push_back({clock, rel(2), {1, 10}, {1, 5}});
  EXPECT_EQ(session_next_tick(session), (schema::ModelTime{1, 5}));
  session.plan.periodic_clocks.push_back({clock, rel(3), {1, 10}, {2, 15}});
  EXPECT_EQ(session_next_tick(session), (schema::ModelTime{2, 15}));
}

}  // namespace
}  // namespace zentar::sem
