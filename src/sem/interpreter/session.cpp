#include "sem/interpreter/session.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "schema/kernel/expression/kernel_definition.hpp"
#include "sem/interpreter/initialization.hpp"

namespace zentar::sem {

namespace {

using core::Expected;
using u128 = unsigned __int128;

// The retention budget of sampled values and the hard cap of one calendar.
constexpr std::uint64_t kSampledValueBudget = 1'000'000;
constexpr std::uint64_t kCalendarCap = 1'000'000;

std::unexpected<core::Diagnostic> config_failure(std::string_view message) {
  return std::unexpected(reference_config_diagnostic(message));
}

}  // namespace

bool SampledOutputKeyOrder::operator()(const SampledOutputKey& a, const SampledOutputKey& b) const {
  const graph::RawIdOrder less;
  if (less(a.first, b.first)) return true;
  if (less(b.first, a.first)) return false;
  return a.second < b.second;
}

bool model_time_not_after(const schema::ModelTime& tick, double time) {
  if (tick.numerator == 0) return true;
  if (!(time > 0.0)) return false;                      // a positive tick, and zero or NaN
  if (std::isinf(time) || time >= 0x1p64) return true;  // every tick is below 2^64
  // time = mantissa x 2^shift exactly, with an integer mantissa below 2^53.
  int exponent = 0;
  const double fraction = std::frexp(time, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = exponent - 53;
  // a/b <= m x 2^shift  <=>  a x 2^-shift <= m x b.
  const u128 product = static_cast<u128>(mantissa) * tick.denominator;
  if (shift >= 0) return static_cast<u128>(tick.numerator) <= (product << shift);  // shift <= 11
  const int down = -shift;
  if (down >= 128) return false;
  // For an integer a: a x 2^d <= p  <=>  a <= floor(p / 2^d).
  return static_cast<u128>(tick.numerator) <= (product >> down);
}

std::optional<schema::ModelTime> session_next_tick(const ReferenceSession& session) {
  const auto& clocks = session.plan.periodic_clocks;
  if (clocks.empty()) return std::nullopt;
  schema::ModelTime earliest = clocks.front().next_tick;
  for (std::size_t i = 1; i < clocks.size(); ++i) {
    const schema::ModelTime& tick = clocks[i].next_tick;
    if (static_cast<u128>(tick.numerator) * earliest.denominator <
        static_cast<u128>(earliest.numerator) * tick.denominator)
      earliest = tick;
  }
  if (!model_time_not_after(earliest, session.config.end_time)) return std::nullopt;
  return earliest;
}

std::optional<core::ValueLiteral> session_field_value(const ReferenceSession& session,
                                                      const core::RawId& field) {
  if (find_definition_as<graph::FieldDefinition>(session.program.definitions, field) == nullptr)
    return std::nullopt;
  if (const auto found = session.values.field_values.find(field);
      found != session.values.field_values.end())
    return found->second;
  const auto real = session.values.real_field_values.find(field);
  if (real == session.values.real_field_values.end()) return std::nullopt;
  auto type = numerical_unknown_type(unknown::FieldVariable{field}, session.program);
  if (!type) return std::nullopt;
  auto literal = core::value_literal_from_real(std::move(*type), real->second);
  if (!literal) return std::nullopt;
  return std::move(*literal);
}

ReferenceSession checkpoint(const ReferenceSession& session) {
  return session;
}

bool same_exact_program(const SemanticProgram& a, const SemanticProgram& b) {
  const auto same_definitions = [](const DefinitionMap& x, const DefinitionMap& y) {
    return std::ranges::equal(x, y, [](const auto& l, const auto& r) {
      return l.first == r.first && (l.second == r.second || *l.second == *r.second);
    });
  };
  return a.model_view == b.model_view && a.revision == b.revision &&
         same_definitions(a.definitions, b.definitions) &&
         a.parameter_values == b.parameter_values && a.edges == b.edges &&
         a.boundary == b.boundary && a.domain_supports == b.domain_supports &&
         a.cartesian_bounds == b.cartesian_bounds && a.geometry_artifacts == b.geometry_artifacts &&
         a.geometry_connections == b.geometry_connections;
}

Expected<ReferenceSession> resume_checkpoint(const SemanticProgram& program,
                                             const ReferenceSession& checkpoint) {
  if (!same_exact_program(program, checkpoint.program))
    return config_failure("sampled checkpoint belongs to a different exact program");
  return checkpoint;
}

Expected<std::optional<core::RawId>> port_activation_clock(const SemanticProgram& program,
                                                           const core::RawId& port) {
  const graph::RawIdSet clocks = edge_targets(program.edges, port, graph::EdgeKind::ClockedBy);
  if (clocks.empty()) return std::nullopt;
  if (clocks.size() > 1) return config_failure("Port has ambiguous activation");
  return *clocks.begin();
}

Expected<std::uint64_t> sampled_calendar_length(const SemanticProgram& program,
                                                const core::RawId& clock,
                                                const ReferenceConfig& config) {
  const auto* definition =
      find_definition_as<schema::ClockDomainDefinition>(program.definitions, clock);
  if (definition == nullptr) return config_failure("sampled clock is not a ClockDomain");
  const auto* periodic = std::get_if<schema::clock::Periodic>(&definition->kind);
  if (periodic == nullptr) return config_failure("sampled clock is not periodic");
  const std::uint64_t cap = std::min(config.accepted_step_budget, kCalendarCap);
  std::uint64_t count = 0;
  schema::ModelTime tick = periodic->phase;
  while (model_time_not_after(tick, config.end_time)) {
    if (count == cap) return config_failure("sampled calendar exceeds step budget");
    ++count;
    tick = ZT_TRY(schema::model_time_add(tick, periodic->period));
  }
  return count;
}

Expected<void> check_sampled_output_budget(const SemanticProgram& program,
                                           const ReferenceConfig& config, std::uint64_t budget) {
  std::map<core::RawId, std::uint64_t, graph::RawIdOrder> lengths;
  std::uint64_t total = 0;
  for (const core::RawId& port : program.boundary) {
    if (port.kind != core::OntologyKind::Port || !is_valued_port(program, port)) continue;
    const std::optional<core::RawId> clock = ZT_TRY(port_activation_clock(program, port));
    if (!clock) continue;
    auto length = lengths.find(*clock);
    if (length == lengths.end()) {
      const std::uint64_t ticks = ZT_TRY(sampled_calendar_length(program, *clock, config));
      length = lengths.emplace(*clock, ticks).first;
    }
    const core::ValueType type =
        ZT_TRY(numerical_unknown_type(unknown::PortVariable{port}, program));
    const std::optional<std::uint64_t> components = checked_component_count(type);
    std::uint64_t values = 0;
    if (!components || __builtin_mul_overflow(*components, length->second, &values))
      return config_failure("sampled output component count exceeds bounds");
    if (__builtin_add_overflow(total, values, &total) || total > budget)
      return config_failure("sampled values exceed the retention budget");
  }
  return {};
}

core::ExpectedMany<ReferenceSession> create_reference_session(
    const SemanticProgram& program, const ReferenceConfig& config,
    std::map<core::RawId, InputTable, graph::RawIdOrder> input_tables) {
  const auto one = [](core::Diagnostic d) { return std::unexpected(std::vector{std::move(d)}); };
  if (auto valid = validate_reference_config(config); !valid) return one(std::move(valid.error()));
  auto plan = plan_reference_session(program);
  if (!plan) return one(std::move(plan.error()));
  if (auto budget = check_sampled_output_budget(program, config, kSampledValueBudget); !budget)
    return one(std::move(budget.error()));
  auto values = initial_reference_values(program, *plan);
  if (!values) return one(std::move(values.error()));
  if (auto solved = initialize_reference_values(program, *plan, *values, config, 0.0); !solved)
    return one(std::move(solved.error()));
  ReferenceSession session{program, std::move(*plan), config, std::move(*values),
                           std::move(input_tables)};
  return session;
}

}  // namespace zentar::sem
