#include "sem/interpreter/residuals.hpp"

#include <memory>

#include "sem/interpreter/assignments.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/inputs.hpp"
#include "sem/interpreter/numeric.hpp"

namespace zentar::sem {

core::Expected<std::vector<double>> evaluate_residuals(
    const SemanticProgram& program, const graph::RawIdSet& active_relations,
    const ReferenceValues& values, const NumericalPoint& candidate, const RawIdMap& signal_drivers,
    std::span<const PhysicalJunction> junctions, double time) {
  // The candidate's values first; the store's stay the previous values and
  // the fallback of Ports and port quantities.
  ReferenceInputContext context = store_input_context(program, values, &signal_drivers, time);
  context.real_field_values = &candidate.real_field_values;
  context.derivative_values = &candidate.derivative_values;
  context.real_next_values = &candidate.real_next_field_values;
  context.real_port_values = &candidate.real_port_values;
  context.port_quantities = &candidate.port_quantity_values;
  const auto provider = std::make_shared<ReferenceInputProvider>(context);

  std::vector<double> residuals;
  for (const core::RawId& key : active_relations) {
    const auto* relation = find_definition_as<graph::RelationDefinition>(program.definitions, key);
    if (relation == nullptr)
      return std::unexpected(
          reference_diagnostic("validated Relation definition is unavailable", time));
    std::vector<schema::ExprId> roots;
    for (const auto& [left, right] : non_direct_equation_sides(program, relation->dag)) {
      roots.push_back(left);
      roots.push_back(right);
    }
    if (roots.empty()) continue;
    auto sides = ZT_TRY(evaluate_with_reference_source(key, relation->dag, roots, provider));
    const auto side_residuals = ZT_TRY(equation_side_residuals(std::move(sides)));
    for (double r : side_residuals) residuals.push_back(r);
  }
  for (const PhysicalJunction& junction : junctions) {
    const core::RawId owner{core::OntologyKind::Connection, junction.connection};
    auto roots_values = ZT_TRY(evaluate_with_reference_source(
        owner, junction.residuals, junction.residuals.roots(), provider));
    const auto reals = ZT_TRY(real_scalar_values(std::move(roots_values)));
    for (double r : reals) residuals.push_back(r);
  }
  return residuals;
}

}  // namespace zentar::sem
