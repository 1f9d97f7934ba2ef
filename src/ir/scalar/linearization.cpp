#include "ir/scalar/linearization.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "core/value_literal.hpp"

namespace zentar::ir {

namespace {

namespace expr = schema::expr;
using schema::UnaryMathFunction;

core::Diagnostic outside_profile(const schema::ExprNode& node) {
  return core::new_error_diagnostic(
      "ZT0001", fmt::format("operator IR linearization supports only real scalar arithmetic; "
                            "found {}",
                            schema::expr_node_kind_name(node)));
}

core::Diagnostic non_finite() {
  return core::new_error_diagnostic("ZT0505", "reference evaluation produced NaN or infinity");
}

// Operands always have smaller ids, so one backward sweep marks every node an
// output depends on.
std::vector<bool> reached_nodes(const schema::ExprDag& graph,
                                std::span<const schema::ExprId> outputs) {
  const auto nodes = graph.nodes();
  std::vector<bool> reached(nodes.size(), false);
  for (const schema::ExprId output : outputs)
    if (output < nodes.size()) reached[output] = true;
  for (std::size_t i = nodes.size(); i-- > 0;) {
    if (!reached[i]) continue;
    for (const schema::ExprId operand : schema::expr_node_operands(nodes[i]))
      if (operand < nodes.size()) reached[operand] = true;
  }
  return reached;
}

std::optional<double> real_scalar(const core::ValueLiteral& literal) {
  if (literal.value_type.scalar_domain != core::ScalarDomain::Real ||
      !literal.value_type.is_scalar())
    return std::nullopt;
  const auto components = core::literal_floating_components(literal);
  if (!components || components->size() != 1) return std::nullopt;
  return (*components)[0].first;
}

// The derivative of a real unary function at `x`; none outside the profile.
std::optional<double> unary_slope(UnaryMathFunction function, double x, double value) {
  switch (function) {
    case UnaryMathFunction::Sin:
      return std::cos(x);
    case UnaryMathFunction::Cos:
      return -std::sin(x);
    case UnaryMathFunction::Exp:
      return value;
    case UnaryMathFunction::Log:
      return 1.0 / x;
    case UnaryMathFunction::Sqrt:
      return 0.5 / value;
    case UnaryMathFunction::Conj:
    case UnaryMathFunction::Real:
      return 1.0;
    case UnaryMathFunction::Abs:
      return x < 0.0 ? -1.0 : 1.0;
    case UnaryMathFunction::Abs2:
      return 2.0 * x;
    default:
      return std::nullopt;
  }
}

std::optional<double> unary_value(UnaryMathFunction function, double x) {
  switch (function) {
    case UnaryMathFunction::Sin:
      return std::sin(x);
    case UnaryMathFunction::Cos:
      return std::cos(x);
    case UnaryMathFunction::Exp:
      return std::exp(x);
    case UnaryMathFunction::Log:
      return std::log(x);
    case UnaryMathFunction::Sqrt:
      return std::sqrt(x);
    case UnaryMathFunction::Conj:
    case UnaryMathFunction::Real:
      return x;
    case UnaryMathFunction::Abs:
      return std::fabs(x);
    case UnaryMathFunction::Abs2:
      return x * x;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<schema::ExprSymbol> scalar_input_slots(const schema::ExprDag& graph,
                                                   std::span<const schema::ExprId> outputs) {
  const std::vector<bool> reached = reached_nodes(graph, outputs);
  std::vector<schema::ExprSymbol> slots;
  const auto nodes = graph.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto* symbol = std::get_if<expr::Symbol>(&nodes[i].kind);
    if (symbol == nullptr || !reached[i]) continue;
    if (std::ranges::find(slots, symbol->symbol) == slots.end()) slots.push_back(symbol->symbol);
  }
  return slots;
}

core::Expected<PreparedScalarProgram> linearize_typed_program(
    const schema::ExprDag& graph, std::span<const schema::ExprId> outputs,
    std::span<const schema::ExprSymbol> slots, std::span<const double> slot_values) {
  const auto nodes = graph.nodes();
  PreparedScalarProgram out;
  out.graph = &graph;
  out.outputs.assign(outputs.begin(), outputs.end());
  out.reached = reached_nodes(graph, outputs);
  out.values.assign(nodes.size(), 0.0);
  out.slot.assign(nodes.size(), std::nullopt);
  out.slot_count = slots.size();
  for (const schema::ExprId output : outputs)
    if (output >= nodes.size())
      return std::unexpected(core::new_error_diagnostic(
          "ZT0301", "operator IR linearization output is outside the graph"));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!out.reached[i]) continue;
    const schema::ExprNode& node = nodes[i];
    const auto& v = out.values;
    double value = 0.0;
    if (const auto* constant = std::get_if<expr::Constant>(&node.kind)) {
      const auto x = real_scalar(constant->value.get());
      if (!x) return std::unexpected(outside_profile(node));
      value = *x;
    } else if (const auto* symbol = std::get_if<expr::Symbol>(&node.kind)) {
      const auto found = std::ranges::find(slots, symbol->symbol);
      if (found == slots.end() ||
          static_cast<std::size_t>(found - slots.begin()) >= slot_values.size())
        return std::unexpected(outside_profile(node));
      out.slot[i] = static_cast<std::size_t>(found - slots.begin());
      value = slot_values[*out.slot[i]];
    } else if (const auto* neg = std::get_if<expr::Neg>(&node.kind)) {
      value = -v[neg->value];
    } else if (const auto* add = std::get_if<expr::Add>(&node.kind)) {
      value = v[add->left] + v[add->right];
    } else if (const auto* sub = std::get_if<expr::Sub>(&node.kind)) {
      value = v[sub->left] - v[sub->right];
    } else if (const auto* mul = std::get_if<expr::Mul>(&node.kind)) {
      value = v[mul->left] * v[mul->right];
    } else if (const auto* div = std::get_if<expr::Div>(&node.kind)) {
      value = v[div->left] / v[div->right];
    } else if (const auto* pow = std::get_if<expr::PowI>(&node.kind)) {
      value = std::pow(v[pow->base], static_cast<double>(pow->exponent));
    } else if (const auto* unary = std::get_if<expr::UnaryMath>(&node.kind)) {
      const auto y = unary_value(unary->function, v[unary->value]);
      if (!y) return std::unexpected(outside_profile(node));
      value = *y;
    } else {
      return std::unexpected(outside_profile(node));
    }
    if (!std::isfinite(value)) return std::unexpected(non_finite());
    out.values[i] = value;
  }
  return out;
}

core::Expected<std::vector<double>> linearize_scalar_program(const PreparedScalarProgram& program,
                                                             std::span<const double> seed) {
  const auto nodes = program.graph->nodes();
  const auto& v = program.values;
  std::vector<double> t(nodes.size(), 0.0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!program.reached[i]) continue;
    const schema::ExprNode& node = nodes[i];
    double d = 0.0;
    if (std::holds_alternative<expr::Symbol>(node.kind)) {
      const std::size_t slot = *program.slot[i];
      d = slot < seed.size() ? seed[slot] : 0.0;
    } else if (const auto* neg = std::get_if<expr::Neg>(&node.kind)) {
      d = -t[neg->value];
    } else if (const auto* add = std::get_if<expr::Add>(&node.kind)) {
      d = t[add->left] + t[add->right];
    } else if (const auto* sub = std::get_if<expr::Sub>(&node.kind)) {
      d = t[sub->left] - t[sub->right];
    } else if (const auto* mul = std::get_if<expr::Mul>(&node.kind)) {
      d = t[mul->left] * v[mul->right] + v[mul->left] * t[mul->right];
    } else if (const auto* div = std::get_if<expr::Div>(&node.kind)) {
      d = (t[div->left] - v[i] * t[div->right]) / v[div->right];
    } else if (const auto* pow = std::get_if<expr::PowI>(&node.kind)) {
      const double n = static_cast<double>(pow->exponent);
      d = pow->exponent == 0 ? 0.0 : n * std::pow(v[pow->base], n - 1.0) * t[pow->base];
    } else if (const auto* unary = std::get_if<expr::UnaryMath>(&node.kind)) {
      d = *unary_slope(unary->function, v[unary->value], v[i]) * t[unary->value];
    }
    if (!std::isfinite(d)) return std::unexpected(non_finite());
    t[i] = d;
  }
  std::vector<double> out;
  out.reserve(program.outputs.size());
  for (const schema::ExprId output : program.outputs) out.push_back(t[output]);
  return out;
}

}  // namespace zentar::ir
