#pragma once
// A reference session: one mutable reference execution of one admitted
// program, from its freshly initialized state at model time 0 onwards. It
// owns everything it reads (the program too), so a checkpoint is a plain
// deep copy, and a checkpoint resumes only against the exact program it was
// taken from.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "graph/records.hpp"
#include "schema/kernel/time.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

struct InputTable {
  core::RawId clock;
  std::uint64_t cursor = 0;                // the next tick to consume
  std::vector<core::ValueLiteral> values;  // one per tick of the sampled calendar
};

struct SampledOutput {
  core::ValueLiteral value;
  schema::ModelTime tick;
};

using SampledOutputKey = std::pair<core::RawId, std::uint64_t>;  // output Port, tick index
struct SampledOutputKeyOrder {
  bool operator()(const SampledOutputKey& a, const SampledOutputKey& b) const;
};

struct ReferenceSession {
  SemanticProgram program;
  ReferenceExecutionPlan plan;
  ReferenceConfig config;
  ReferenceValues values;
  std::map<core::RawId, InputTable, graph::RawIdOrder> input_tables;
  std::map<SampledOutputKey, SampledOutput, SampledOutputKeyOrder> sampled_outputs;
  double time = 0.0;
  std::uint64_t accepted_boundaries = 0;
  std::vector<std::vector<core::RawId>> activation_sequence;  // per microstep
  std::map<core::RawId, int, graph::RawIdOrder> guard_signs;  // -1, 0 or +1
  std::optional<double> last_event_commit;
  std::uint64_t event_commit_count = 0;
};

// Validates the configuration, plans the session, checks the output
// retention budget and solves the initial state at time 0. The input tables
// come checked by the caller. Guard signs are left to the event layer.
core::ExpectedMany<ReferenceSession> create_reference_session(
    const SemanticProgram& program, const ReferenceConfig& config,
    std::map<core::RawId, InputTable, graph::RawIdOrder> input_tables);

// Whether the exact rational time is at or before the binary64 time, decided
// without rounding either side.
bool model_time_not_after(const schema::ModelTime& tick, double time);

// The earliest next tick of the periodic clocks (the first clock wins among
// equal ticks), when it is at or before the end time.
std::optional<schema::ModelTime> session_next_tick(const ReferenceSession& session);

// The Field's typed value, or its real value built into the Field's exact
// type; none for a key that names no Field or a value that cannot be built.
std::optional<core::ValueLiteral> session_field_value(const ReferenceSession& session,
                                                      const core::RawId& field);

ReferenceSession checkpoint(const ReferenceSession& session);

// ZT0501 unless the checkpoint was taken on exactly this program.
core::Expected<ReferenceSession> resume_checkpoint(const SemanticProgram& program,
                                                   const ReferenceSession& checkpoint);

// Equal in every definition, edge, table and value.
bool same_exact_program(const SemanticProgram& a, const SemanticProgram& b);

// The target of the Port's clock edges; ZT0501 when they lead to more than
// one target.
core::Expected<std::optional<core::RawId>> port_activation_clock(const SemanticProgram& program,
                                                                 const core::RawId& port);

// The number of ticks of the periodic clock at or before the end time.
core::Expected<std::uint64_t> sampled_calendar_length(const SemanticProgram& program,
                                                      const core::RawId& clock,
                                                      const ReferenceConfig& config);

// The values the clocked output Ports of the boundary will record over the
// whole run must stay within `budget`.
core::Expected<void> check_sampled_output_budget(const SemanticProgram& program,
                                                 const ReferenceConfig& config,
                                                 std::uint64_t budget);

}  // namespace zentar::sem
