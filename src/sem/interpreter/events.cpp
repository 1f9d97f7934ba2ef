#include "sem/interpreter/events.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "core/diagnostic.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/entity_path.hpp"
#include "sem/interpreter/inputs.hpp"
#include "sem/interpreter/steps.hpp"

namespace zentar::sem {

using core::Expected;

namespace {

// NaN operands yield the other one.
double larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? b : a;
}

bool bracket_holds_crossing(schema::EventDirection direction, double lo, double hi) {
  const bool rising = lo < 0.0 && hi >= 0.0;
  const bool falling = lo > 0.0 && hi <= 0.0;
  switch (direction) {
    case schema::EventDirection::Rising:
      return rising;
    case schema::EventDirection::Falling:
      return falling;
    case schema::EventDirection::Any:
      break;
  }
  return rising || falling;
}

}  // namespace

bool guard_crossed(schema::EventDirection direction, double a, double b) {
  return bracket_holds_crossing(direction, a, b);
}

Expected<double> evaluate_event_guard(const SemanticProgram& program,
                                      const ReferenceExecutionPlan& plan, const EventRoot& event,
                                      const ReferenceValues& values, double time) {
  const auto provider = std::make_shared<ReferenceInputProvider>(
      reference_input_context(program, values, &plan.signal_drivers, time));
  const auto results = ZT_TRY(
      evaluate_with_reference_source(event.activation, event.guard, event.guard.roots(), provider));
  if (results.size() != 1)
    return std::unexpected(
        reference_diagnostic("validated event guard did not produce exactly one value", time));
  const auto accepted = ZT_TRY(accepted_rate_value(results.front()));
  return accepted.first;
}

Expected<std::vector<std::size_t>> detect_guard_crossings(const SemanticProgram& program,
                                                          const ReferenceExecutionPlan& plan,
                                                          const GuardSigns& signs,
                                                          const ReferenceValues& values,
                                                          double time) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < plan.event_roots.size(); ++i) {
    const EventRoot& event = plan.event_roots[i];
    const double g = ZT_TRY(evaluate_event_guard(program, plan, event, values, time));
    const auto sign = signs.find(event.activation);
    if (sign == signs.end())
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "event guard has no recorded sign"));
    const int s = sign->second;
    bool crosses = false;
    switch (event.direction) {
      case schema::EventDirection::Any:
        crosses = (g <= 0.0 && s > 0) || (g >= 0.0 && s < 0);
        break;
      case schema::EventDirection::Rising:
        crosses = g >= 0.0 && s < 0;
        break;
      case schema::EventDirection::Falling:
        crosses = g <= 0.0 && s > 0;
        break;
    }
    if (crosses) out.push_back(i);
  }
  return out;
}

Expected<EventBracket> localize_event(const SemanticProgram& program,
                                      const ReferenceExecutionPlan& plan, std::size_t index,
                                      const ReferenceValues& values_lo, double t_lo,
                                      const ReferenceValues& values_hi, double t_hi,
                                      const ReferenceConfig& config) {
  if (index >= plan.event_roots.size())
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", "event root index is out of range"));
  const EventRoot& event = plan.event_roots[index];
  double g_lo = ZT_TRY(evaluate_event_guard(program, plan, event, values_lo, t_lo));
  const double g_hi = ZT_TRY(evaluate_event_guard(program, plan, event, values_hi, t_hi));
  if (!bracket_holds_crossing(event.direction, g_lo, g_hi))
    return std::unexpected(reference_diagnostic(
        "event localization received a bracket without the requested crossing", t_lo));

  double lo = t_lo;
  double hi = t_hi;
  for (std::uint64_t round = 0; round < config.event_localization_limit; ++round) {
    double scale = larger(std::fabs(lo), std::fabs(hi));
    scale = larger(scale, config.max_step);
    scale = larger(scale, 1.0);
    double tolerance = scale * 0x1p-46;
    if (!std::isnan(config.event_time_tolerance))
      tolerance = larger(tolerance, config.event_time_tolerance);
    if (hi - lo <= tolerance) return EventBracket{lo, hi};
    const double mid = lo + (hi - lo) * 0.5;
    if (!(lo < mid && mid < hi)) return EventBracket{lo, hi};

    ReferenceValues stepped = values_lo;
    ZT_TRY_VOID(continuous_step(program, plan, stepped, config, t_lo, mid));
    const double g_mid = ZT_TRY(evaluate_event_guard(program, plan, event, stepped, mid));
    if (g_mid == 0.0) return EventBracket{mid, mid};
    if (guard_crossed(event.direction, g_lo, g_mid)) {
      hi = mid;
    } else {
      lo = mid;
      g_lo = g_mid;
    }
  }
  return std::unexpected(core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0504", "event root localization exceeded " +
                                               std::to_string(config.event_localization_limit) +
                                               " iterations"),
      entity_graph_path(event.activation)));
}

}  // namespace zentar::sem
