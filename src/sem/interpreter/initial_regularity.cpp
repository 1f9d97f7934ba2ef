#include "sem/interpreter/initial_regularity.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "core/value_literal.hpp"
#include "ir/scalar/linearization.hpp"
#include "sem/interpreter/assignments.hpp"

namespace zentar::sem {

namespace {

using core::Expected;
namespace s = schema::symbol;

core::RawId field_key(const core::Ulid& id) {
  return core::RawId{core::OntologyKind::Field, id};
}

std::optional<double> real_scalar(const core::ValueLiteral& literal) {
  if (literal.value_type.scalar_domain != core::ScalarDomain::Real ||
      !literal.value_type.is_scalar())
    return std::nullopt;
  const auto components = core::literal_floating_components(literal);
  if (!components || components->size() != 1) return std::nullopt;
  return (*components)[0].first;
}

core::Diagnostic shaped_route() {
  return core::new_error_diagnostic(
      "ZT0001",
      "operator IR linearization supports only real scalar arithmetic; found a shaped, complex "
      "or discrete value");
}

// Every unknown a real scalar: its column is its position.
bool all_real_scalar(const SemanticProgram& program, std::span<const NumericalUnknown> unknowns) {
  for (const NumericalUnknown& unknown : unknowns) {
    auto type = numerical_unknown_type(unknown, program);
    if (!type) return false;
    if (type->scalar_domain != core::ScalarDomain::Real || !type->is_scalar()) return false;
  }
  return true;
}

}  // namespace

ReferenceInputContext RegularityContext::inputs() const {
  ReferenceInputContext context =
      store_input_context(*program, *values, &plan->signal_drivers, time);
  context.real_field_values = &point->real_field_values;
  context.derivative_values = &point->derivative_values;
  context.real_next_values = &point->real_next_field_values;
  context.real_port_values = &point->real_port_values;
  context.port_quantities = &point->port_quantity_values;
  return context;
}

std::optional<std::size_t> is_block_input(const schema::ExprSymbol& symbol,
                                          std::span<const NumericalUnknown> slots,
                                          const RawIdMap& signal_drivers) {
  std::optional<NumericalUnknown> wanted;
  if (const auto* f = std::get_if<s::Field>(&symbol.value)) {
    wanted = unknown::FieldVariable{field_key(f->id)};
  } else if (const auto* p = std::get_if<s::Pre>(&symbol.value)) {
    wanted = unknown::FieldVariable{field_key(p->id)};
  } else if (const auto* d = std::get_if<s::Derivative>(&symbol.value)) {
    wanted = unknown::FieldDerivative{field_key(d->id), d->order};
  } else if (const auto* n = std::get_if<s::Next>(&symbol.value)) {
    wanted = unknown::NextField{field_key(n->id)};
  } else if (const auto* port = std::get_if<s::Port>(&symbol.value)) {
    const core::RawId key{core::OntologyKind::Port, port->id};
    const auto driver = signal_drivers.find(key);
    wanted = unknown::PortVariable{driver == signal_drivers.end() ? key : driver->second};
  } else if (const auto* a = std::get_if<s::Across>(&symbol.value)) {
    wanted = unknown::PortQuantityValue{{PortQuantityKind::Across, 0, a->id}};
  } else if (const auto* t = std::get_if<s::Through>(&symbol.value)) {
    wanted = unknown::PortQuantityValue{{PortQuantityKind::Through, 0, t->id}};
  }
  if (!wanted) return std::nullopt;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i] == *wanted) return i;
  return std::nullopt;
}

Expected<std::vector<EquationJacobianRows>> initial_relation_jacobian_rows(
    const RegularityContext& context, const schema::ExprDag& graph,
    std::span<const schema::ExprId> roots, bool two_sided,
    std::span<const NumericalUnknown> unknowns) {
  const double t0 = context.time;
  const ReferenceInputContext inputs = context.inputs();
  const std::vector<schema::ExprSymbol> slots = ir::scalar_input_slots(graph, roots);

  // Freezing comes first: every input that is not an unknown takes its
  // accepted value; only then are the unknowns bound.
  std::vector<std::optional<std::size_t>> columns(slots.size());
  std::vector<double> bound(slots.size(), 0.0);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (std::holds_alternative<s::Time>(slots[i].value)) {
      bound[i] = t0;
      continue;
    }
    columns[i] = is_block_input(slots[i], unknowns, context.plan->signal_drivers);
    if (columns[i]) continue;
    const auto value = accepted_input_value(slots[i], inputs);
    if (!value)
      return std::unexpected(
          reference_diagnostic("initial Jacobian has an unavailable frozen input", t0));
    const auto x = real_scalar(*value);
    if (!x) return std::unexpected(shaped_route());
    bound[i] = *x;
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!columns[i]) continue;
    const auto value = accepted_input_value(slots[i], inputs);
    if (!value)
      return std::unexpected(
          reference_diagnostic("initial Jacobian has an unavailable active input", t0));
    const auto x = real_scalar(*value);
    if (!x) return std::unexpected(shaped_route());
    bound[i] = *x;
  }
  if (!all_real_scalar(*context.program, unknowns)) return std::unexpected(shaped_route());

  const ir::PreparedScalarProgram prepared =
      ZT_TRY(ir::linearize_typed_program(graph, roots, slots, bound));
  // One row per root, one column per unknown: column c is the derivative
  // along the seed that is 1 on the slots of unknown c.
  std::vector<std::vector<double>> rows(roots.size(), std::vector<double>(unknowns.size(), 0.0));
  std::vector<double> seed(slots.size(), 0.0);
  for (std::size_t c = 0; c < unknowns.size(); ++c) {
    for (std::size_t i = 0; i < slots.size(); ++i) seed[i] = columns[i] == c ? 1.0 : 0.0;
    const std::vector<double> tangent = ZT_TRY(ir::linearize_scalar_program(prepared, seed));
    for (std::size_t j = 0; j < roots.size(); ++j) rows[j][c] = tangent[j];
  }

  std::vector<EquationJacobianRows> out;
  if (two_sided) {
    for (std::size_t j = 0; j + 1 < rows.size(); j += 2)
      out.push_back({{std::move(rows[j])}, {std::move(rows[j + 1])}});
  } else {
    for (std::vector<double>& row : rows) {
      std::vector<double> zero(row.size(), 0.0);
      out.push_back({{std::move(row)}, {std::move(zero)}});
    }
  }
  return out;
}

Expected<void> require_nonsingular_initial_jacobian(
    const std::optional<std::vector<double>>& solved, double time) {
  if (solved) return {};
  return std::unexpected(core::diagnostic_with_graph_path(
      core::new_error_diagnostic(
          "ZT0504",
          "initial Jacobian is singular at the accepted point (Operator IR automatic "
          "differentiation)"),
      reference_graph_path("initialization", time)));
}

Expected<void> analyze_initial_regularity(const SemanticProgram& program,
                                          const ReferenceExecutionPlan& plan,
                                          const ReferenceValues& values, const AcceptedSolve& solve,
                                          const graph::RawIdSet& relations,
                                          std::span<const ScalarDescriptorTangent> tangents,
                                          const ReferenceNewtonControls& /*controls*/,
                                          const core::GraphPath& /*stage_path*/) {
  if (solve.unknowns.empty()) return {};
  const double t0 = solve.time;
  const NumericalPoint point =
      ZT_TRY(numerical_point(program, solve.unknowns, solve.coordinates, values));
  const ReferenceValues overlaid = overlay_values(point, values);
  const RegularityContext context{&program, &plan, &point, &overlaid, t0};

  std::vector<std::vector<double>> rows;
  for (const core::RawId& key : relations) {
    const auto* relation = find_definition_as<graph::RelationDefinition>(program.definitions, key);
    if (relation == nullptr)
      return std::unexpected(reference_diagnostic("validated initial Relation is unavailable", t0));
    std::vector<schema::ExprId> roots;
    for (const auto& [left, right] : non_direct_equation_sides(program, relation->dag)) {
      roots.push_back(left);
      roots.push_back(right);
    }
    if (roots.empty()) continue;
    std::vector<EquationJacobianRows> equations =
        ZT_TRY(initial_relation_jacobian_rows(context, relation->dag, roots, true, solve.unknowns));
    for (EquationJacobianRows& equation : equations) {
      if (equation.left.size() != equation.right.size())
        return std::unexpected(
            reference_diagnostic("initial equation component shapes differ", t0));
      for (std::size_t j = 0; j < equation.left.size(); ++j) {
        std::vector<double> row = std::move(equation.left[j]);
        const std::vector<double>& right = equation.right[j];
        if (row.size() != right.size())
          return std::unexpected(
              reference_diagnostic("initial Jacobian differs from the admitted square solve", t0));
        for (std::size_t c = 0; c < row.size(); ++c) row[c] -= right[c];
        rows.push_back(std::move(row));
      }
    }
  }
  for (const PhysicalJunction& junction : plan.physical_subsystems) {
    const auto roots = junction.residuals.roots();
    std::vector<EquationJacobianRows> equations = ZT_TRY(
        initial_relation_jacobian_rows(context, junction.residuals, roots, false, solve.unknowns));
    for (EquationJacobianRows& equation : equations)
      for (std::vector<double>& row : equation.left) rows.push_back(std::move(row));
  }
  for (const ScalarDescriptorTangent& tangent : tangents) {
    std::vector<double> row;
    for (const NumericalUnknown& unknown : solve.unknowns) {
      const core::ValueType type = ZT_TRY(numerical_unknown_type(unknown, program));
      const std::uint64_t m = ZT_TRY(unknown_coordinate_count(type));
      double v = 0.0;
      if (const auto* d = std::get_if<unknown::FieldDerivative>(&unknown); d && d->order == 1) {
        for (const auto& [field, coefficient] : tangent.coefficients) {
          if (field != d->field) continue;
          v = coefficient;
          break;
        }
      }
      // NaN counts as a nonzero coefficient.
      if (m != 1 && !(v == 0.0))
        return std::unexpected(
            reference_diagnostic("scalar descriptor tangent cannot bind shaped coordinates", t0));
      row.insert(row.end(), m, v);
    }
    rows.push_back(std::move(row));
  }

  const std::size_t n = solve.coordinates.size();
  bool square = rows.size() == n;
  for (const std::vector<double>& row : rows) square = square && row.size() == n;
  if (!square)
    return std::unexpected(
        reference_diagnostic("initial Jacobian differs from the admitted square solve", t0));
  ZT_TRY_VOID(require_nonsingular_initial_jacobian(
      solve_dense_linear_system(std::move(rows), std::vector<double>(n, 0.0)), t0));
  return {};
}

}  // namespace zentar::sem
