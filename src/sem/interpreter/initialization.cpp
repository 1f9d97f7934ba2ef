#include "sem/interpreter/initialization.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "core/value_literal.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"
#include "sem/interpreter/assignments.hpp"
#include "sem/interpreter/initial_regularity.hpp"
#include "sem/interpreter/residuals.hpp"
#include "sem/interpreter/structure.hpp"
#include "sem/program/numerical_residuals.hpp"

namespace zentar::sem {

namespace {

using core::Expected;

constexpr std::string_view kCardinality =
    "initial coordinate cardinality exceeds addressable storage";

bool is_solved_domain(core::ScalarDomain domain) {
  return domain == core::ScalarDomain::Integer || domain == core::ScalarDomain::Real ||
         domain == core::ScalarDomain::Complex;
}

Expected<std::uint64_t> checked_sum(std::uint64_t a, std::uint64_t b, double time) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return std::unexpected(reference_diagnostic(kCardinality, time));
  return sum;
}

// The scalar coordinates of every unknown; the derivatives of one Field are
// counted together as the Field's count times its highest order.
Expected<std::uint64_t> unknown_coordinates(const SemanticProgram& program,
                                            std::span<const NumericalUnknown> unknowns,
                                            double time) {
  std::uint64_t total = 0;
  for (const NumericalUnknown& unknown : unknowns) {
    const core::ValueType type = ZT_TRY(numerical_unknown_type(unknown, program));
    const std::uint64_t count = ZT_TRY(unknown_coordinate_count(type));
    total = ZT_TRY(checked_sum(total, count, time));
  }
  return total;
}

// The residual coordinates of the equations that are not direct assignments.
Expected<std::uint64_t> equation_coordinates(const SemanticProgram& program,
                                             const graph::RawIdSet& relations, double time) {
  std::uint64_t total = 0;
  for (const core::RawId& key : relations) {
    const auto* relation = find_definition_as<graph::RelationDefinition>(program.definitions, key);
    if (relation == nullptr)
      return std::unexpected(
          reference_diagnostic("validated Relation definition is unavailable", 0.0));
    auto typed = type_relation_graph(program, key, *relation);
    if (!typed) return std::unexpected(std::move(typed.error().front()));
    for (const auto& [left, right] : non_direct_equation_sides(program, relation->dag)) {
      const ProgramType& l = typed->types[left];
      const ProgramType& r = typed->types[right];
      schema::TypingResult<core::RawId> difference =
          std::unexpected(ProgramTypingError(schema::KernelTypingErrorKind::ScalarDomainMismatch));
      if (is_solved_domain(l.value_type.scalar_domain) &&
          is_solved_domain(r.value_type.scalar_domain))
        difference = schema::type_additive<core::RawId>(l, r);
      if (!difference)
        return std::unexpected(
            reference_diagnostic(schema::fmt_kernel_typing_error(difference.error()), time));
      const std::uint64_t count = ZT_TRY(unknown_coordinate_count(difference->value_type));
      total = ZT_TRY(checked_sum(total, count, time));
    }
  }
  return total;
}

}  // namespace

graph::RawIdSet active_relations(const ReferenceExecutionPlan& plan) {
  graph::RawIdSet out = plan.continuous_relations;
  out.insert(plan.initial_relations.begin(), plan.initial_relations.end());
  return out;
}

Expected<DerivativeOrders> maximum_derivative_orders(const SemanticProgram& program,
                                                     const graph::RawIdSet& relations) {
  DerivativeOrders orders;
  for (const core::RawId& relation : relations) {
    const std::vector<schema::ExprSymbol> symbols = ZT_TRY(relation_symbols(program, relation));
    for (const schema::ExprSymbol& symbol : symbols) {
      const auto* derivative = std::get_if<schema::symbol::Derivative>(&symbol.value);
      if (derivative == nullptr) continue;
      std::uint32_t& order = orders[core::RawId{core::OntologyKind::Field, derivative->id}];
      order = std::max(order, derivative->order);
    }
  }
  return orders;
}

std::vector<NumericalUnknown> initial_unknowns(const SemanticProgram& program,
                                               const ReferenceExecutionPlan& plan,
                                               const DerivativeOrders& orders) {
  std::vector<NumericalUnknown> out;
  for (const core::RawId& field : plan.fields) {
    if (is_input_field(program, field) || is_exact_definition(program, field)) continue;
    out.push_back(unknown::FieldVariable{field});
  }
  for (const auto& [field, maximum] : orders) {
    for (std::uint32_t order = 1; order <= maximum; ++order)
      out.push_back(unknown::FieldDerivative{field, order});
  }
  for (const core::RawId& port : plan.valued_ports) out.push_back(unknown::PortVariable{port});
  for (const PortQuantity& quantity : plan.port_quantities)
    out.push_back(unknown::PortQuantityValue{quantity});
  return out;
}

std::uint64_t additional_residual_count(const ReferenceExecutionPlan& plan) {
  std::uint64_t count = 0;
  for (const PhysicalJunction& junction : plan.physical_subsystems)
    count += junction.residuals.roots().size();
  return count;
}

Expected<std::vector<double>> InitializationResidual::evaluate(std::span<const double> unknowns) {
  const NumericalPoint point = ZT_TRY(numerical_point(program_, unknowns_, unknowns, values_));
  const ReferenceValues current = overlay_values(point, values_);
  std::vector<double> residuals =
      ZT_TRY(evaluate_residuals(program_, relations_, current, point, plan_.signal_drivers,
                                plan_.physical_subsystems, time_));
  for (const ScalarDescriptorTangent& tangent : tangents_) {
    const double compatibility = ZT_TRY(compatibility_residual(tangent, point.derivative_values));
    residuals.push_back(compatibility);
  }
  return residuals;
}

Expected<void> initialize_reference_values(const SemanticProgram& program,
                                           const ReferenceExecutionPlan& plan,
                                           ReferenceValues& values, const ReferenceConfig& config,
                                           double initial_time) {
  const graph::RawIdSet relations = active_relations(plan);
  ZT_TRY_VOID(apply_direct_assignments(program, plan, values, relations, true, initial_time));
  const DerivativeOrders orders = ZT_TRY(maximum_derivative_orders(program, relations));
  const std::vector<ScalarDescriptorTangent> tangents = initial_tangent(program, plan);
  const std::vector<NumericalUnknown> unknowns = initial_unknowns(program, plan, orders);

  const std::uint64_t unknown_count = ZT_TRY(unknown_coordinates(program, unknowns, initial_time));
  std::uint64_t residual_count = tangents.size();
  const std::uint64_t equations = ZT_TRY(equation_coordinates(program, relations, initial_time));
  residual_count = ZT_TRY(checked_sum(residual_count, equations, initial_time));
  residual_count =
      ZT_TRY(checked_sum(residual_count, additional_residual_count(plan), initial_time));

  const core::GraphPath path = reference_graph_path("initialization", initial_time);
  ZT_TRY_VOID(check_square_residual_system(residual_count, unknown_count, path));

  InitializationResidual residual(program, unknowns, values, relations, initial_time, plan,
                                  tangents);
  std::vector<double> start(unknown_count, config.initial_newton_guess);
  const ReferenceNewtonControls controls = newton_controls(config);
  const std::vector<double> solution =
      ZT_TRY(reference_newton(std::move(start), controls, path, residual, true));
  ZT_TRY_VOID(analyze_initial_regularity(program, plan, values,
                                         AcceptedSolve{unknowns, initial_time, solution}, relations,
                                         tangents, controls, path));
  return commit_numerical_point(program, unknowns, solution, values);
}

core::ExpectedMany<ValueMap> accepted_field_values(const SemanticProgram& program,
                                                   const ReferenceValues& values) {
  ValueMap out = values.field_values;
  for (const auto& [key, x] : values.real_field_values) {
    if (find_definition_as<graph::FieldDefinition>(program.definitions, key) == nullptr) continue;
    auto type = numerical_unknown_type(unknown::FieldVariable{key}, program);
    if (!type) return std::unexpected(std::vector{std::move(type.error())});
    auto literal = core::value_literal_from_real(std::move(*type), x);
    if (!literal)
      return std::unexpected(
          std::vector{reference_diagnostic("accepted Field value is not finite", 0.0)});
    out.insert_or_assign(key, std::move(*literal));
  }
  return out;
}

core::ExpectedMany<InitialState> fresh_initialization(const SemanticProgram& program,
                                                      const ReferenceConfig& config,
                                                      double initial_time) {
  const auto one = [](core::Diagnostic d) { return std::unexpected(std::vector{std::move(d)}); };
  if (auto valid = validate_reference_config(config); !valid) return one(std::move(valid.error()));
  // Negative zero is refused with the negative numbers: the sign bit decides.
  if (std::signbit(initial_time) || !std::isfinite(initial_time))
    return one(reference_diagnostic("initial time must be finite and non-negative", initial_time));
  auto plan = plan_reference_execution(program, ReferenceMode::Initialization);
  if (!plan) return one(std::move(plan.error()));
  if (auto balanced = check_structural_balance(program, *plan); !balanced)
    return one(std::move(balanced.error()));
  auto values = initial_reference_values(program, *plan);
  if (!values) return one(std::move(values.error()));
  if (auto solved = initialize_reference_values(program, *plan, *values, config, initial_time);
      !solved)
    return one(std::move(solved.error()));
  auto fields = accepted_field_values(program, *values);
  if (!fields) return std::unexpected(std::move(fields.error()));
  return InitialState{std::move(*fields), std::move(values->derivative_values)};
}

}  // namespace zentar::sem
