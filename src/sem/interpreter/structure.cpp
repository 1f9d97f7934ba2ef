#include "sem/interpreter/structure.hpp"

#include <algorithm>
#include <deque>
#include <variant>

#include "core/checked.hpp"
#include "core/reserve.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/entity_path.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

using core::Expected;

namespace {

bool is_numeric_domain(core::ScalarDomain domain) {
  return domain == core::ScalarDomain::Real || domain == core::ScalarDomain::Complex;
}

// The unknown a symbol stands for in the incidence, if any.
std::optional<NumericalUnknown> incidence_symbol_of(const schema::ExprSymbol& symbol,
                                                    const RawIdMap& signal_drivers) {
  namespace s = schema::symbol;
  const auto field = [](const core::Ulid& id) {
    return core::RawId{core::OntologyKind::Field, id};
  };
  if (const auto* f = std::get_if<s::Field>(&symbol.value))
    return unknown::FieldVariable{field(f->id)};
  if (const auto* d = std::get_if<s::Derivative>(&symbol.value))
    return unknown::FieldDerivative{field(d->id), d->order};
  if (const auto* p = std::get_if<s::Port>(&symbol.value)) {
    const core::RawId port{core::OntologyKind::Port, p->id};
    const auto driver = signal_drivers.find(port);
    return unknown::PortVariable{driver == signal_drivers.end() ? port : driver->second};
  }
  if (const auto* a = std::get_if<s::Across>(&symbol.value))
    return unknown::PortQuantityValue{{PortQuantityKind::Across, 0, a->id}};
  if (const auto* t = std::get_if<s::Through>(&symbol.value))
    return unknown::PortQuantityValue{{PortQuantityKind::Through, 0, t->id}};
  return std::nullopt;
}

// A Field and its derivatives are one unknown of a row.
ScalarSymbolCoordinate as_variable(ScalarSymbolCoordinate coordinate) {
  if (const auto* d = std::get_if<unknown::FieldDerivative>(&coordinate.unknown))
    coordinate.unknown = unknown::FieldVariable{d->field};
  return coordinate;
}

Expected<void> add_coordinates(const NumericalUnknown& unknown, const core::ValueType& type,
                               CoordinateSet& out) {
  auto coordinates = ZT_TRY(scalar_coordinates(type));
  for (ScalarCoordinate& c : coordinates) out.insert(ScalarSymbolCoordinate{unknown, std::move(c)});
  return {};
}

// Whether the Relation's equations are real scalars throughout.
bool is_real_scalar_relation(const SemanticProgram& program, const schema::ExprDag& graph) {
  for (const schema::ExprNode& node : graph.nodes()) {
    if (std::holds_alternative<schema::expr::Complex>(node.kind)) return false;
    if (const auto* c = std::get_if<schema::expr::Constant>(&node.kind)) {
      if (c->value->value_type.scalar_domain == core::ScalarDomain::Complex) return false;
    }
    if (const auto* s = std::get_if<schema::expr::Symbol>(&node.kind)) {
      if (!incidence_symbol_of(s->symbol, {})) continue;
      const auto type = symbol_value_type(program, s->symbol);
      if (!type) continue;
      if (type->scalar_domain == core::ScalarDomain::Complex) return false;
      if (type->scalar_domain == core::ScalarDomain::Real && !type->is_scalar()) return false;
    }
  }
  return true;
}

Expected<void> relation_equations(const SemanticProgram& program,
                                  const ReferenceExecutionPlan& plan, const core::RawId& key,
                                  std::vector<StructuralEquation>& out) {
  const auto* relation = find_definition_as<graph::RelationDefinition>(program.definitions, key);
  if (relation == nullptr)
    return std::unexpected(reference_diagnostic("validated Relation is unavailable", 0.0));
  const schema::ExprDag& graph = relation->dag;
  if (is_real_scalar_relation(program, graph)) {
    const std::span<const schema::ExprId> roots = graph.roots();
    for (std::size_t k = 0; k + 1 < roots.size(); k += 2) {
      CoordinateSet incidence =
          ZT_TRY(equation_incidence(program, graph, roots.subspan(k, 2), plan.signal_drivers));
      out.push_back({key, k / 2, std::move(incidence)});
    }
    return {};
  }
  auto residuals = select_relation_residuals(program, key.ulid);
  if (!residuals) return std::unexpected(std::move(residuals.error().front()));
  const std::span<const schema::ExprId> roots = residuals->dag.roots();
  for (std::size_t k = 0; k < roots.size(); ++k) {
    // Each typed residual is one equation reading every coordinate of the
    // unknowns it names.
    CoordinateSet incidence = ZT_TRY(
        equation_incidence(program, residuals->dag, roots.subspan(k, 1), plan.signal_drivers));
    out.push_back({key, k, std::move(incidence)});
  }
  return {};
}

std::string join_labels(std::span<const std::string> labels, const std::set<std::size_t>& at) {
  std::string out;
  for (std::size_t i : at) {
    if (!out.empty()) out += ", ";
    out += labels[i];
  }
  return out;
}

std::string node_text(const core::RawId& id) {
  return core::display_raw_id(id);
}

}  // namespace

bool ScalarCoordinateOrder::operator()(const ScalarSymbolCoordinate& a,
                                       const ScalarSymbolCoordinate& b) const {
  const NumericalUnknownOrder unknown_less;
  if (unknown_less(a.unknown, b.unknown)) return true;
  if (unknown_less(b.unknown, a.unknown)) return false;
  if (a.coordinate.component != b.coordinate.component)
    return a.coordinate.component < b.coordinate.component;
  return a.coordinate.part < b.coordinate.part;
}

Expected<std::vector<ScalarCoordinate>> scalar_coordinates(const core::ValueType& type) {
  if (!is_numeric_domain(type.scalar_domain))
    return std::unexpected(
        reference_diagnostic("discrete unknown cannot enter a numerical solve", 0.0));
  const std::uint64_t count = ZT_TRY(unknown_coordinate_count(type));
  std::vector<ScalarCoordinate> out;
  ZT_TRY_VOID(core::try_reserve(out, count, "scalar coordinates"));
  const auto& extents = type.extents();
  std::vector<std::uint32_t> index(extents.size(), 0);
  const bool complex = type.scalar_domain == core::ScalarDomain::Complex;
  while (out.size() < count) {
    out.push_back({index, CoordinatePart::Real});
    if (complex) out.push_back({index, CoordinatePart::Imaginary});
    // Row-major: the last axis runs fastest.
    for (std::size_t axis = extents.size(); axis-- > 0;) {
      if (++index[axis] < extents[axis]) break;
      index[axis] = 0;
    }
  }
  return out;
}

Expected<UnknownSet> structural_incidence(const schema::ExprDag& graph,
                                          std::span<const schema::ExprId> roots,
                                          const RawIdMap& signal_drivers) {
  const auto nodes = graph.nodes();
  UnknownSet out;
  std::vector<bool> visited(nodes.size(), false);
  std::vector<schema::ExprId> stack(roots.begin(), roots.end());
  while (!stack.empty()) {
    const schema::ExprId id = stack.back();
    stack.pop_back();
    if (id >= nodes.size() || visited[id]) continue;
    visited[id] = true;
    const schema::ExprNode& node = nodes[id];
    if (std::holds_alternative<schema::expr::CoordinateMapFactorAction>(node.kind)) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0001", "expression is newer than scalar structural incidence analysis"));
    }
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind)) {
      if (auto unknown = incidence_symbol_of(symbol->symbol, signal_drivers))
        out.insert(std::move(*unknown));
      continue;
    }
    // The set does not depend on the visiting order, so every operand is
    // pushed in field order.
    for (schema::ExprId operand : schema::expr_node_operands(node)) stack.push_back(operand);
  }
  return out;
}

Expected<CoordinateSet> equation_incidence(const SemanticProgram& program,
                                           const schema::ExprDag& graph,
                                           std::span<const schema::ExprId> roots,
                                           const RawIdMap& signal_drivers) {
  const UnknownSet unknowns = ZT_TRY(structural_incidence(graph, roots, signal_drivers));
  CoordinateSet out;
  for (const NumericalUnknown& unknown : unknowns) {
    const auto type = numerical_unknown_type(unknown, program);
    if (!type || !is_numeric_domain(type->scalar_domain)) continue;
    ZT_TRY_VOID(add_coordinates(unknown, *type, out));
  }
  return out;
}

std::vector<std::optional<std::size_t>> match_equations(
    const std::vector<std::vector<std::size_t>>& rows, std::size_t equation_count,
    std::size_t unknown_count) {
  std::vector<std::optional<std::size_t>> row_match(equation_count);
  std::vector<std::optional<std::size_t>> column_match(unknown_count);
  std::vector<std::optional<std::size_t>> predecessor(unknown_count);
  for (std::size_t i = 0; i < equation_count; ++i) {
    std::fill(predecessor.begin(), predecessor.end(), std::nullopt);
    std::deque<std::size_t> queue{i};
    bool augmented = false;
    while (!queue.empty() && !augmented) {
      const std::size_t e = queue.front();
      queue.pop_front();
      for (std::size_t u : rows[e]) {
        if (predecessor[u]) continue;
        predecessor[u] = e;
        if (!column_match[u]) {
          // Walk back along the alternating path, shifting every match.
          std::optional<std::size_t> next = u;
          while (next) {
            const std::size_t taken = *next;
            const std::size_t equation = *predecessor[taken];
            next = row_match[equation];
            row_match[equation] = taken;
            column_match[taken] = equation;
          }
          augmented = true;
          break;
        }
        queue.push_back(*column_match[u]);
      }
    }
  }
  return row_match;
}

std::pair<StructuralBlock, StructuralBlock> structural_blocks(
    const std::vector<std::vector<std::size_t>>& rows, std::size_t equation_count,
    std::size_t unknown_count, const std::vector<std::optional<std::size_t>>& matching) {
  std::vector<std::vector<std::size_t>> columns(unknown_count);
  std::vector<std::optional<std::size_t>> column_match(unknown_count);
  for (std::size_t e = 0; e < equation_count; ++e) {
    for (std::size_t u : rows[e]) columns[u].push_back(e);
    if (matching[e]) column_match[*matching[e]] = e;
  }

  StructuralBlock over;
  std::deque<std::size_t> queue;
  for (std::size_t e = 0; e < equation_count; ++e) {
    if (!matching[e]) {
      over.equations.insert(e);
      queue.push_back(e);
    }
  }
  while (!queue.empty()) {
    const std::size_t e = queue.front();
    queue.pop_front();
    for (std::size_t u : rows[e]) {
      if (!over.unknowns.insert(u).second) continue;
      if (column_match[u] && over.equations.insert(*column_match[u]).second)
        queue.push_back(*column_match[u]);
    }
  }

  StructuralBlock under;
  for (std::size_t u = 0; u < unknown_count; ++u) {
    if (!column_match[u]) {
      under.unknowns.insert(u);
      queue.push_back(u);
    }
  }
  while (!queue.empty()) {
    const std::size_t u = queue.front();
    queue.pop_front();
    for (std::size_t e : columns[u]) {
      if (!under.equations.insert(e).second) continue;
      if (matching[e] && under.unknowns.insert(*matching[e]).second) queue.push_back(*matching[e]);
    }
  }
  return {std::move(over), std::move(under)};
}

std::string equation_label(const StructuralEquation& equation) {
  return node_text(equation.source) + " equation " + std::to_string(equation.index + 1);
}

std::string unknown_label(const ScalarSymbolCoordinate& unknown) {
  std::string out = std::visit(
      [](const auto& u) -> std::string {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, unknown::FieldVariable>) {
          return node_text(u.field);
        } else if constexpr (std::is_same_v<T, unknown::FieldDerivative>) {
          return "derivative(" + node_text(u.field) + ", order=" + std::to_string(u.order) + ")";
        } else if constexpr (std::is_same_v<T, unknown::NextField>) {
          return "next(" + node_text(u.field) + ")";
        } else if constexpr (std::is_same_v<T, unknown::PortVariable>) {
          return node_text(u.port);
        } else {
          const std::string port = node_text({core::OntologyKind::Port, u.quantity.port});
          switch (u.quantity.kind) {
            case PortQuantityKind::Across:
              return "across(" + port + ")";
            case PortQuantityKind::Through:
              return "through(" + port + ")";
            case PortQuantityKind::PortTrace:
              break;
          }
          return "trace(" + port + ")";
        }
      },
      unknown.unknown);
  out += " component [";
  for (std::size_t i = 0; i < unknown.coordinate.component.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(unknown.coordinate.component[i]);
  }
  out += unknown.coordinate.part == CoordinatePart::Real ? "] real" : "] imaginary";
  return out;
}

std::string render_structural_block(std::span<const std::string> equation_labels,
                                    std::span<const std::string> unknown_labels,
                                    const StructuralBlock& block) {
  return std::to_string(block.equations.size()) + " equations [" +
         join_labels(equation_labels, block.equations) + "], " +
         std::to_string(block.unknowns.size()) + " unknowns [" +
         join_labels(unknown_labels, block.unknowns) + "]";
}

Expected<StructuralSystem> collect_structural_equations(const SemanticProgram& program,
                                                        const ReferenceExecutionPlan& plan) {
  StructuralSystem system;
  for (const core::RawId& key : plan.continuous_relations)
    ZT_TRY_VOID(relation_equations(program, plan, key, system.equations));
  for (const PhysicalJunction& junction : plan.physical_subsystems) {
    const core::RawId source{core::OntologyKind::Connection, junction.connection};
    const std::span<const schema::ExprId> roots = junction.residuals.roots();
    for (std::size_t k = 0; k < roots.size(); ++k) {
      CoordinateSet incidence = ZT_TRY(equation_incidence(
          program, junction.residuals, roots.subspan(k, 1), plan.signal_drivers));
      system.equations.push_back({source, k, std::move(incidence)});
    }
  }

  UnknownSet sources;
  for (const auto& [field, _] : plan.derivative_orders)
    sources.insert(unknown::FieldVariable{field});
  for (const core::RawId& field : plan.algebraic_fields)
    sources.insert(unknown::FieldVariable{field});
  for (const core::RawId& port : plan.valued_ports) sources.insert(unknown::PortVariable{port});
  for (const PortQuantity& q : plan.port_quantities) sources.insert(unknown::PortQuantityValue{q});
  CoordinateSet unknowns;
  for (const NumericalUnknown& unknown : sources) {
    const core::ValueType type = ZT_TRY(numerical_unknown_type(unknown, program));
    ZT_TRY_VOID(add_coordinates(unknown, type, unknowns));
  }

  StructuralAnalysis& analysis = system.analysis;
  analysis.unknowns.assign(unknowns.begin(), unknowns.end());
  const ScalarCoordinateOrder less;
  for (const StructuralEquation& equation : system.equations) {
    std::set<std::size_t> row;
    for (const ScalarSymbolCoordinate& coordinate : equation.incidence) {
      const ScalarSymbolCoordinate variable = as_variable(coordinate);
      const auto it =
          std::lower_bound(analysis.unknowns.begin(), analysis.unknowns.end(), variable, less);
      if (it != analysis.unknowns.end() && !less(variable, *it))
        row.insert(static_cast<std::size_t>(it - analysis.unknowns.begin()));
    }
    analysis.rows.emplace_back(row.begin(), row.end());
  }
  const std::size_t e = system.equations.size();
  const std::size_t u = analysis.unknowns.size();
  analysis.matching = match_equations(analysis.rows, e, u);
  auto [over, under] = structural_blocks(analysis.rows, e, u, analysis.matching);
  analysis.overdetermined = std::move(over);
  analysis.underdetermined = std::move(under);
  return system;
}

Expected<void> check_structural_balance(const SemanticProgram& program,
                                        const ReferenceExecutionPlan& plan) {
  const StructuralSystem system = ZT_TRY(collect_structural_equations(program, plan));
  const StructuralAnalysis& analysis = system.analysis;
  const std::size_t e = system.equations.size();
  const std::size_t u = analysis.unknowns.size();
  const std::size_t rank =
      static_cast<std::size_t>(std::count_if(analysis.matching.begin(), analysis.matching.end(),
                                             [](const auto& m) { return m.has_value(); }));
  if (e == u && rank == u) return {};

  std::vector<std::string> equation_labels;
  for (const StructuralEquation& equation : system.equations)
    equation_labels.push_back(equation_label(equation));
  std::vector<std::string> unknown_labels;
  for (const ScalarSymbolCoordinate& unknown : analysis.unknowns)
    unknown_labels.push_back(unknown_label(unknown));
  const std::string blocks =
      "overdetermined block: " +
      render_structural_block(equation_labels, unknown_labels, analysis.overdetermined) +
      "; underdetermined block: " +
      render_structural_block(equation_labels, unknown_labels, analysis.underdetermined);

  core::Diagnostic diagnostic =
      e == u ? core::new_error_diagnostic(
                   "ZT0504", "continuous system is structurally singular: incidence rank " +
                                 std::to_string(rank) + " for " + std::to_string(u) +
                                 " unknowns; unmatched equation and unknown blocks: " + blocks +
                                 ". A full structural rank would still require numerical "
                                 "regularity")
             : core::new_error_diagnostic(
                   "ZT0503", "continuous structural balance requires a square system; found " +
                                 std::to_string(e) + " equations and " + std::to_string(u) +
                                 " unknowns (initial equations are separate); " + blocks);
  const std::set<std::size_t>& named = analysis.overdetermined.equations.empty()
                                           ? analysis.underdetermined.equations
                                           : analysis.overdetermined.equations;
  core::GraphPath path = named.empty()
                             ? core::GraphPath{{"model", core::ulid_text(program.model_view)}}
                             : entity_graph_path(system.equations[*named.begin()].source);
  return std::unexpected(core::diagnostic_with_graph_path(std::move(diagnostic), std::move(path)));
}

}  // namespace zentar::sem
