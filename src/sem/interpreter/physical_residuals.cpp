#include "sem/interpreter/physical_residuals.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/checked.hpp"
#include "core/dimension.hpp"
#include "core/ontology.hpp"
#include "core/reserve.hpp"
#include "core/value_type.hpp"
#include "sem/interpreter/demand.hpp"
#include "solver/number_text.hpp"
#include "solver/reduction.hpp"

namespace zentar::sem {
namespace {

core::GraphPath inputs_path() {
  return core::GraphPath{{"semantic", "scalar-physical", "inputs"}};
}

bool is_real_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real && type.is_scalar();
}

bool all_finite(std::span<const double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

schema::ExprSymbol unknown_symbol(const PhysicalUnknown& unknown) {
  if (const auto* across = std::get_if<physical_unknown::Across>(&unknown)) {
    return schema::ExprSymbol{schema::symbol::Across{across->port}};
  }
  return schema::ExprSymbol{
      schema::symbol::Through{std::get<physical_unknown::Through>(unknown).port}};
}

// The input checks guarantee that every conversion works on a well-formed
// subsystem; a refusal here, or type lists that are not parallel to their
// keys, is a broken invariant, reported rather than aborted on.
core::Diagnostic binding_fault() {
  return core::new_error_diagnostic("ZT0002",
                                    "scalar physical input conversion failed after validation");
}

core::Expected<void> check_inputs(const PhysicalSubsystem& subsystem,
                                  std::span<const double> unknowns,
                                  std::span<const double> parameters, double model_time,
                                  bool has_time) {
  for (const auto* types : {&subsystem.unknown_types, &subsystem.parameter_types}) {
    for (const core::ValueType& type : *types) {
      if (!is_real_scalar(type)) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0001", "physical reference evaluation requires real scalar inputs"));
      }
    }
  }
  if (unknowns.size() != subsystem.unknowns.size() ||
      parameters.size() != subsystem.parameters.size()) {
    return std::unexpected(physical_input_error(fmt::format(
        "scalar physical residual evaluation expects {}/{} unknown/parameter values, received "
        "{}/{}",
        subsystem.unknowns.size(), subsystem.parameters.size(), unknowns.size(),
        parameters.size())));
  }
  if (subsystem.time_dependent) {
    if (!has_time) {
      return std::unexpected(physical_input_error(
          "time-dependent scalar physical residual evaluation requires model time"));
    }
    if (!std::isfinite(model_time)) {
      return std::unexpected(physical_input_value_error("model time must be finite"));
    }
  } else if (has_time) {
    return std::unexpected(physical_input_error(
        "time-independent scalar physical residual evaluation does not accept model time"));
  }
  if (!all_finite(unknowns) || !all_finite(parameters)) {
    return std::unexpected(
        physical_input_value_error("scalar physical residual inputs must be finite"));
  }
  return {};
}

core::Expected<PhysicalInputs> bind_inputs(const PhysicalSubsystem& subsystem,
                                           std::span<const double> unknowns,
                                           std::span<const double> parameters, double model_time) {
  if (subsystem.unknown_types.size() != subsystem.unknowns.size() ||
      subsystem.parameter_types.size() != subsystem.parameters.size()) {
    return std::unexpected(binding_fault());
  }
  const auto count =
      core::checked_add(unknowns.size(), parameters.size()).and_then([&](std::size_t n) {
        return core::checked_add(n, std::size_t{subsystem.time_dependent});
      });
  PhysicalInputs inputs;
  // The map is sized once so that binding never rehashes.
  bool reserved = count.has_value();
  if (reserved) {
    try {
      inputs.reserve(*count);
    } catch (const std::bad_alloc&) {
      reserved = false;
    } catch (const std::length_error&) {
      reserved = false;
    }
  }
  if (!reserved) {
    return std::unexpected(physical_input_error("could not reserve scalar physical input lookup"));
  }
  for (std::size_t i = 0; i < unknowns.size(); ++i) {
    auto value = core::value_literal_from_real(subsystem.unknown_types[i], unknowns[i]);
    if (!value) return std::unexpected(binding_fault());
    inputs.emplace(unknown_symbol(subsystem.unknowns[i]), std::move(*value));
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    auto value = core::value_literal_from_real(subsystem.parameter_types[i], parameters[i]);
    if (!value) return std::unexpected(binding_fault());
    inputs.emplace(schema::ExprSymbol{schema::symbol::Parameter{subsystem.parameters[i]}},
                   std::move(*value));
  }
  if (subsystem.time_dependent) {
    const auto seconds = core::dim_exponents_from_integers({0, 0, 1, 0, 0, 0, 0});
    if (!seconds) return std::unexpected(binding_fault());
    auto value = quantity_literal(core::DynQuantity{model_time, *seconds});
    if (!value) return std::unexpected(binding_fault());
    inputs.emplace(schema::ExprSymbol{schema::symbol::Time{}}, std::move(*value));
  }
  return inputs;
}

// Answers the evaluator from the bound inputs; borrowed for one evaluation.
class PhysicalInputSource final : public SymbolValueSource {
 public:
  explicit PhysicalInputSource(const PhysicalInputs& inputs) : inputs_(inputs) {}
  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override {
    return lookup_physical_input(inputs_, symbol);
  }

 private:
  const PhysicalInputs& inputs_;
};

core::Expected<void> append_residuals(const core::RawId& owner, const schema::ExprDag& graph,
                                      const std::shared_ptr<SymbolValueSource>& source,
                                      std::vector<double>& out) {
  const std::vector<core::ValueLiteral> values =
      ZT_TRY(evaluate_with_reference_source(owner, graph, graph.roots(), source));
  for (const core::ValueLiteral& value : values) {
    auto real = ZT_TRY(value_literal_to_real(value));
    out.push_back(real);
  }
  return {};
}

}  // namespace

core::Diagnostic physical_input_error(std::string_view message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0502", message),
                                          inputs_path());
}

core::Diagnostic physical_input_value_error(std::string_view message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0505", message),
                                          inputs_path());
}

core::Diagnostic reference_residual_error(std::string_view message) {
  return core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0802", message),
      core::GraphPath{{"evidence", "scalar-physical", "reference-residual"}});
}

std::optional<core::ValueLiteral> lookup_physical_input(const PhysicalInputs& inputs,
                                                        const schema::ExprSymbol& symbol) {
  const auto found = inputs.find(symbol);
  if (found == inputs.end()) return std::nullopt;
  return found->second;
}

core::Expected<std::vector<double>> evaluate_scalar_physical_residuals(
    const PhysicalSubsystem& subsystem, std::span<const double> unknowns,
    std::span<const double> parameters, double model_time, bool has_time) {
  ZT_TRY_VOID(check_inputs(subsystem, unknowns, parameters, model_time, has_time));
  const PhysicalInputs inputs = ZT_TRY(bind_inputs(subsystem, unknowns, parameters, model_time));

  std::optional<std::size_t> count = 0;
  for (const PhysicalRelationResiduals& relation : subsystem.relations) {
    if (count) count = core::checked_add(*count, relation.residuals.roots().size());
  }
  for (const PhysicalJunction& junction : subsystem.junctions) {
    if (count) count = core::checked_add(*count, junction.residuals.roots().size());
  }
  if (!count) {
    return std::unexpected(physical_input_error("scalar physical residual count overflowed"));
  }
  std::vector<double> residuals;
  if (!core::try_reserve(residuals, *count, "scalar physical residuals")) {
    return std::unexpected(
        physical_input_error("could not reserve scalar physical residual output"));
  }

  const auto source = std::make_shared<PhysicalInputSource>(inputs);
  for (const PhysicalRelationResiduals& relation : subsystem.relations) {
    ZT_TRY_VOID(append_residuals(core::RawId{core::OntologyKind::Relation, relation.relation},
                                 relation.residuals, source, residuals));
  }
  for (const PhysicalJunction& junction : subsystem.junctions) {
    ZT_TRY_VOID(append_residuals(core::RawId{core::OntologyKind::Connection, junction.connection},
                                 junction.residuals, source, residuals));
  }
  return residuals;
}

core::Expected<VerifiedPhysicalSolution> solve_physical_network(
    const RealizedScalarPhysicalNetwork& network, std::span<const double> initial_guess,
    const solver::LinearSolverProvider& provider, const solver::ExecutionContext& context) {
  solver::LinearProblem problem = ZT_TRY(solver::csr_linear_problem(network.system));
  problem = ZT_TRY(solver::with_initial_guess(problem, initial_guess));
  solver::LinearSolution solved = ZT_TRY(provider.solve(problem, context));

  const std::vector<double> residuals = ZT_TRY(evaluate_scalar_physical_residuals(
      network.subsystem, solved.solution, network.parameter_values, network.model_time,
      network.has_time));
  const solver::InnerProductPair pair =
      ZT_TRY(solver::check_inner_product_sizes(residuals, residuals));
  auto sum_of_squares = ZT_TRY(solver::reduce_in_fixed_chunks(pair));
  const double norm = std::sqrt(sum_of_squares);
  const double target = solved.report.residual_target;
  if (!std::isfinite(norm) || !(norm <= target)) {
    return std::unexpected(reference_residual_error(
        fmt::format("linear solution passed CSR acceptance but semantic residual {} exceeds "
                    "target {}",
                    solver::shortest_decimal_text(norm), solver::shortest_decimal_text(target))));
  }
  return VerifiedPhysicalSolution{network.subsystem.unknowns, std::move(solved.solution),
                                  std::move(solved.report), target, norm};
}

}  // namespace zentar::sem
