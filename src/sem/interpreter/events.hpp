#pragma once
// Zero-crossing events of a running reference session: the guard value at a
// state, the events whose guard crossed over a continuous step in their
// declared direction, and the localization of one crossing by bisection of
// the step, re-stepping from the step's start to each trial time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Whether a guard going from `a` to `b` crossed zero in `direction`: rising
// from below zero to zero or above, falling from above to zero or below.
// A NaN at either end is never a crossing, nor is a start at zero.
bool guard_crossed(schema::EventDirection direction, double a, double b);

// The recorded sign (-1, 0 or +1) of each event's guard, by Activation.
using GuardSigns = std::map<core::RawId, std::int8_t, graph::RawIdOrder>;

// The guard's single real scalar value at the state and time.
core::Expected<double> evaluate_event_guard(const SemanticProgram& program,
                                            const ReferenceExecutionPlan& plan,
                                            const EventRoot& event, const ReferenceValues& values,
                                            double time);

// The indices of the events whose guard crossed from its recorded sign, in
// plan order; the first evaluation failure otherwise.
core::Expected<std::vector<std::size_t>> detect_guard_crossings(const SemanticProgram& program,
                                                                const ReferenceExecutionPlan& plan,
                                                                const GuardSigns& signs,
                                                                const ReferenceValues& values,
                                                                double time);

struct EventBracket {
  double lo = 0.0;
  double hi = 0.0;
  friend bool operator==(const EventBracket&, const EventBracket&) = default;
};

// Narrows the step [t_lo, t_hi] around event `index`'s crossing. Each trial
// time is reached by a fresh continuous step from (t_lo, values_lo); the
// given values are not changed.
core::Expected<EventBracket> localize_event(const SemanticProgram& program,
                                            const ReferenceExecutionPlan& plan, std::size_t index,
                                            const ReferenceValues& values_lo, double t_lo,
                                            const ReferenceValues& values_hi, double t_hi,
                                            const ReferenceConfig& config);

}  // namespace zentar::sem
