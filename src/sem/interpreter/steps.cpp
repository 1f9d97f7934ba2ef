#include "sem/interpreter/steps.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "core/diagnostic.hpp"
#include "sem/interpreter/assignments.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/residuals.hpp"

namespace zentar::sem {

using core::Expected;

namespace {

core::Diagnostic internal_fault(std::string_view message) {
  return core::new_error_diagnostic("ZT0002", message);
}

core::RawId field_key(const core::Ulid& ulid) {
  return {core::OntologyKind::Field, ulid};
}

// The decoded point with every stored real Field value it does not solve:
// the states are read as stored.
Expected<NumericalPoint> decode_point(const SemanticProgram& program,
                                      std::span<const NumericalUnknown> unknowns,
                                      std::span<const double> coordinates,
                                      const ReferenceValues& values) {
  NumericalPoint point = ZT_TRY(numerical_point(program, unknowns, coordinates, values));
  for (const auto& [key, x] : values.real_field_values) point.real_field_values.try_emplace(key, x);
  return point;
}

Expected<std::vector<double>> start_vector(std::span<const NumericalUnknown> unknowns,
                                           const ReferenceValues& values,
                                           const SemanticProgram* program, double input_guess) {
  std::vector<double> start;
  start.reserve(unknowns.size());
  for (const NumericalUnknown& unknown : unknowns) {
    const auto* field = std::get_if<unknown::FieldVariable>(&unknown);
    if (program != nullptr && field != nullptr && is_input_field(*program, field->field)) {
      start.push_back(input_guess);
    } else {
      const auto current = ZT_TRY(current_unknown_value(unknown, values));
      start.push_back(current);
    }
  }
  return start;
}

}  // namespace

std::vector<NumericalUnknown> continuous_unknowns(const ReferenceExecutionPlan& plan) {
  std::vector<NumericalUnknown> out;
  for (const auto& [field, order] : plan.derivative_orders)
    out.emplace_back(unknown::FieldDerivative{field, order});
  for (const core::RawId& field : plan.algebraic_fields)
    out.emplace_back(unknown::FieldVariable{field});
  for (const core::RawId& port : plan.valued_ports) out.emplace_back(unknown::PortVariable{port});
  for (const PortQuantity& quantity : plan.port_quantities)
    out.emplace_back(unknown::PortQuantityValue{quantity});
  return out;
}

Expected<void> backward_euler_candidate(const ReferenceExecutionPlan& plan,
                                        const ReferenceValues& accepted, NumericalPoint& point,
                                        double dt, double t_b) {
  for (const auto& [field, highest] : plan.derivative_orders) {
    const auto solved = point.derivative_values.find(DerivativeKey{field, highest});
    if (solved == point.derivative_values.end())
      return std::unexpected(internal_fault("solved highest derivative is absent from the point"));
    double u = ZT_TRY(value_literal_to_real(solved->second));
    for (std::uint32_t n = highest; n >= 1; --n) {
      const std::uint32_t lower = n - 1;
      double previous = 0.0;
      const core::ValueLiteral* accepted_derivative = nullptr;
      if (lower >= 1) {
        const auto it = accepted.derivative_values.find(DerivativeKey{field, lower});
        if (it == accepted.derivative_values.end())
          return std::unexpected(reference_diagnostic(
              "continuous derivative coordinate has no accepted initial value", t_b));
        accepted_derivative = &it->second;
        previous = ZT_TRY(value_literal_to_real(it->second));
      } else {
        const auto it = accepted.real_field_values.find(field);
        if (it == accepted.real_field_values.end())
          return std::unexpected(reference_diagnostic(
              "continuous derivative coordinate has no accepted initial value", t_b));
        previous = it->second;
      }
      // The product is rounded before the sum (the build forbids contraction).
      const double m = previous + dt * u;
      if (!std::isfinite(m))
        return std::unexpected(reference_diagnostic(
            lower >= 1 ? "backward Euler candidate derivative coordinate is not finite"
                       : "backward Euler candidate Field is not finite",
            t_b));
      if (lower == 0) {
        point.real_field_values.insert_or_assign(field, m);
        break;
      }
      auto literal = core::value_literal_from_real(accepted_derivative->value_type, m);
      if (!literal)
        return std::unexpected(
            reference_diagnostic("candidate derivative does not match its type", t_b));
      point.derivative_values.insert_or_assign(DerivativeKey{field, lower}, std::move(*literal));
      u = m;
    }
  }
  return {};
}

Expected<std::vector<double>> ContinuousStepResidual::evaluate(std::span<const double> unknowns) {
  NumericalPoint point = ZT_TRY(decode_point(program_, unknowns_, unknowns, values_));
  ZT_TRY_VOID(backward_euler_candidate(plan_, values_, point, t_b_ - t_a_, t_b_));
  return evaluate_residuals(program_, plan_.continuous_relations, values_, point,
                            plan_.signal_drivers, plan_.physical_subsystems, t_b_);
}

Expected<std::vector<double>> ConsistencyResidual::evaluate(std::span<const double> unknowns) {
  const NumericalPoint point = ZT_TRY(decode_point(program_, unknowns_, unknowns, values_));
  return evaluate_residuals(program_, plan_.continuous_relations, values_, point,
                            plan_.signal_drivers, plan_.physical_subsystems, time_);
}

Expected<std::vector<double>> ActivationBoundaryResidual::evaluate(
    std::span<const double> unknowns) {
  const NumericalPoint point = ZT_TRY(decode_point(program_, unknowns_, unknowns, values_));
  return evaluate_residuals(program_, relations_, values_, point, plan_.signal_drivers, {}, time_);
}

Expected<void> continuous_step(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                               ReferenceValues& values, const ReferenceConfig& config, double t_a,
                               double t_b) {
  const std::vector<NumericalUnknown> unknowns = continuous_unknowns(plan);
  auto start = ZT_TRY(start_vector(unknowns, values, nullptr, 0.0));
  ContinuousStepResidual residual(program, plan, values, unknowns, t_a, t_b);
  const auto solution =
      ZT_TRY(reference_newton(std::move(start), newton_controls(config),
                              reference_graph_path("continuous-step", t_b), residual, false));
  NumericalPoint point = ZT_TRY(decode_point(program, unknowns, solution, values));
  ZT_TRY_VOID(backward_euler_candidate(plan, values, point, t_b - t_a, t_b));
  ZT_TRY_VOID(commit_numerical_point(program, unknowns, solution, values));
  for (const auto& [field, _] : plan.derivative_orders) {
    values.real_field_values.insert_or_assign(field, point.real_field_values.at(field));
  }
  for (auto& [key, value] : point.derivative_values)
    values.derivative_values.insert_or_assign(key, std::move(value));
  discard_input_field_values(program, values);
  return {};
}

Expected<void> consistency_solve(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                                 ReferenceValues& values, const ReferenceConfig& config,
                                 double time) {
  const std::vector<NumericalUnknown> unknowns = continuous_unknowns(plan);
  auto start = ZT_TRY(start_vector(unknowns, values, nullptr, 0.0));
  ConsistencyResidual residual(program, plan, values, unknowns, time);
  const auto solution =
      ZT_TRY(reference_newton(std::move(start), newton_controls(config),
                              reference_graph_path("consistency", time), residual, false));
  return commit_numerical_point(program, unknowns, solution, values);
}

Expected<void> microstep_update(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                                ReferenceValues& values, const graph::RawIdSet& relations,
                                double time, const ReferenceConfig& config) {
  ReferenceValues copy = values;
  ZT_TRY_VOID(apply_direct_assignments(program, plan, copy, relations, false, time));

  namespace s = schema::symbol;
  std::set<NumericalUnknown, NumericalUnknownOrder> open;
  bool input_field = false;
  for (const core::RawId& relation : relations) {
    const auto symbols = ZT_TRY(relation_symbols(program, relation));
    for (const schema::ExprSymbol& symbol : symbols) {
      if (is_exact_symbol(program, symbol)) continue;
      if (const auto* next = std::get_if<s::Next>(&symbol.value)) {
        open.insert(unknown::NextField{field_key(next->id)});
      } else if (const auto* port = std::get_if<s::Port>(&symbol.value)) {
        const core::RawId key{core::OntologyKind::Port, port->id};
        if (is_valued_port(program, key) && !plan.signal_drivers.contains(key))
          open.insert(unknown::PortVariable{key});
      } else if (const auto* field = std::get_if<s::Field>(&symbol.value)) {
        const core::RawId key = field_key(field->id);
        if (is_input_field(program, key)) {
          open.insert(unknown::FieldVariable{key});
          input_field = true;
        }
      }
    }
  }
  const std::vector<NumericalUnknown> unknowns(open.begin(), open.end());
  auto start = ZT_TRY(start_vector(unknowns, copy, &program, config.initial_newton_guess));
  ActivationBoundaryResidual residual(program, plan, copy, relations, unknowns, time);
  const auto solution = ZT_TRY(reference_newton(std::move(start), newton_controls(config),
                                                reference_graph_path("activation-boundary", time),
                                                residual, input_field));
  ZT_TRY_VOID(commit_numerical_point(program, unknowns, solution, copy));

  for (auto& [field, value] : copy.next_field_values) {
    copy.real_field_values.erase(field);
    copy.field_values.insert_or_assign(field, std::move(value));
  }
  copy.next_field_values.clear();
  ZT_TRY_VOID(consistency_solve(program, plan, copy, config, time));
  values = std::move(copy);
  return {};
}

Expected<graph::RawIdSet> advance_periodic_ticks(ReferenceExecutionPlan& plan,
                                                 const schema::ModelTime& tick) {
  graph::RawIdSet out;
  for (PeriodicClock& clock : plan.periodic_clocks) {
    if (clock.next_tick != tick) continue;
    out.insert(clock.relations.begin(), clock.relations.end());
    clock.next_tick = ZT_TRY(schema::model_time_add(clock.next_tick, clock.period));
    if (clock.tick_index == std::numeric_limits<std::uint64_t>::max())
      return std::unexpected(reference_config_diagnostic("periodic tick index overflow"));
    ++clock.tick_index;
  }
  return out;
}

graph::RawIdSet activated_relations(const SemanticProgram& program,
                                    const graph::RawIdSet& activations) {
  graph::RawIdSet out;
  for (const core::RawId& activation : activations) {
    const graph::RawIdSet targets =
        edge_targets(program.edges, activation, graph::EdgeKind::Activates);
    out.insert(targets.begin(), targets.end());
  }
  return out;
}

void discard_input_field_values(const SemanticProgram& program, ReferenceValues& values) {
  std::erase_if(values.field_values,
                [&](const auto& entry) { return is_input_field(program, entry.first); });
  std::erase_if(values.real_field_values,
                [&](const auto& entry) { return is_input_field(program, entry.first); });
}

}  // namespace zentar::sem
