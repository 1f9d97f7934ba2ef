#include "sem/interpreter/tangents.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "sem/interpreter/demand.hpp"
#include "sem/program/numerical_residuals.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

namespace {

constexpr double kEpsilon = 0x1p-52;

// Entry 0 the constant part, 1 + j the coefficient of state j's rate,
// n + 1 + j of state j, 2n + 1 of time.
using Tangent = std::vector<double>;

class TangentBuilder {
 public:
  TangentBuilder(const SemanticProgram& program, const ReferenceExecutionPlan& plan)
      : program_(program) {
    for (const auto& [field, _] : plan.derivative_orders) state_.emplace(field.ulid, state_.size());
    n_ = state_.size();
  }

  std::size_t states() const { return n_; }

  // One vector per node of the graph, or none when a node leaves the affine form.
  std::optional<std::vector<Tangent>> graph_tangents(const schema::ExprDag& graph) const {
    std::vector<Tangent> out;
    out.reserve(graph.nodes().size());
    for (const schema::ExprNode& node : graph.nodes()) {
      auto tangent = node_tangent(node, out);
      if (!tangent) return std::nullopt;
      if (!std::all_of(tangent->begin(), tangent->end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
      out.push_back(std::move(*tangent));
    }
    return out;
  }

 private:
  Tangent zero() const { return Tangent(2 * n_ + 2, 0.0); }

  bool is_constant(const Tangent& t) const {
    return std::all_of(t.begin() + 1, t.end(), [](double v) { return v == 0.0; });
  }

  std::optional<Tangent> symbol_tangent(const schema::ExprSymbol& symbol) const {
    namespace s = schema::symbol;
    Tangent t = zero();
    if (const auto* f = std::get_if<s::Field>(&symbol.value)) {
      const auto it = state_.find(f->id);
      if (it == state_.end()) return std::nullopt;
      t[n_ + 1 + it->second] = 1.0;
    } else if (const auto* d = std::get_if<s::Derivative>(&symbol.value)) {
      const auto it = state_.find(d->id);
      if (it == state_.end() || d->order != 1) return std::nullopt;
      t[1 + it->second] = 1.0;
    } else if (const auto* p = std::get_if<s::Parameter>(&symbol.value)) {
      const auto nominal = nominal_parameter_quantity(program_, p->id);
      if (!nominal) return std::nullopt;
      t[0] = nominal->value;
    } else if (std::holds_alternative<s::Time>(symbol.value)) {
      t[2 * n_ + 1] = 1.0;
    } else {
      return std::nullopt;
    }
    return t;
  }

  std::optional<Tangent> node_tangent(const schema::ExprNode& node,
                                      const std::vector<Tangent>& done) const {
    namespace e = schema::expr;
    const auto operand = [&](schema::ExprId id) -> const Tangent* {
      return id < done.size() ? &done[id] : nullptr;
    };
    const auto entrywise = [&](schema::ExprId a, schema::ExprId b,
                               double sign) -> std::optional<Tangent> {
      const Tangent* l = operand(a);
      const Tangent* r = operand(b);
      if (l == nullptr || r == nullptr) return std::nullopt;
      Tangent t = zero();
      for (std::size_t i = 0; i < t.size(); ++i) t[i] = (*l)[i] + sign * (*r)[i];
      return t;
    };
    const auto scaled = [&](const Tangent& t, double factor, bool divide) {
      Tangent out = t;
      for (double& v : out) v = divide ? v / factor : v * factor;
      return out;
    };

    if (const auto* c = std::get_if<e::Constant>(&node.kind)) {
      const auto quantity = core::literal_real_quantity(*c->value);
      if (!quantity) return std::nullopt;
      Tangent t = zero();
      t[0] = quantity->value;
      return t;
    }
    if (const auto* s = std::get_if<e::Symbol>(&node.kind)) return symbol_tangent(s->symbol);
    if (const auto* neg = std::get_if<e::Neg>(&node.kind)) {
      const Tangent* v = operand(neg->value);
      if (v == nullptr) return std::nullopt;
      return scaled(*v, -1.0, false);
    }
    if (const auto* add = std::get_if<e::Add>(&node.kind))
      return entrywise(add->left, add->right, 1.0);
    if (const auto* sub = std::get_if<e::Sub>(&node.kind))
      return entrywise(sub->left, sub->right, -1.0);
    if (const auto* mul = std::get_if<e::Mul>(&node.kind)) {
      const Tangent* l = operand(mul->left);
      const Tangent* r = operand(mul->right);
      if (l == nullptr || r == nullptr) return std::nullopt;
      if (is_constant(*l)) return scaled(*r, (*l)[0], false);
      if (is_constant(*r)) return scaled(*l, (*r)[0], false);
      return std::nullopt;
    }
    if (const auto* div = std::get_if<e::Div>(&node.kind)) {
      const Tangent* l = operand(div->left);
      const Tangent* r = operand(div->right);
      if (l == nullptr || r == nullptr || !is_constant(*r) || (*r)[0] == 0.0) return std::nullopt;
      return scaled(*l, (*r)[0], true);
    }
    if (const auto* pow = std::get_if<e::PowI>(&node.kind)) {
      const Tangent* base = operand(pow->base);
      if (base == nullptr) return std::nullopt;
      if (pow->exponent == 1) return *base;
      Tangent t = zero();
      if (pow->exponent == 0) {
        t[0] = 1.0;
        return t;
      }
      if (!is_constant(*base)) return std::nullopt;
      t[0] = std::pow((*base)[0], pow->exponent);
      return t;
    }
    return std::nullopt;
  }

  const SemanticProgram& program_;
  std::map<core::Ulid, std::size_t> state_;
  std::size_t n_ = 0;
};

// Eliminates the rate columns 1..n; the rows left without a pivot.
std::vector<Tangent> unpivoted_rows(std::vector<Tangent> rows, std::size_t n) {
  double largest = 0.0;
  for (const Tangent& row : rows) {
    for (std::size_t c = 1; c <= n; ++c) {
      if (std::fabs(row[c]) > largest) largest = std::fabs(row[c]);
    }
  }
  const double tolerance = static_cast<double>(n) * largest * kEpsilon;
  std::size_t r = 0;
  for (std::size_t c = 1; c <= n && r < rows.size(); ++c) {
    std::size_t best = r;
    for (std::size_t k = r + 1; k < rows.size(); ++k) {
      if (std::fabs(rows[k][c]) >= std::fabs(rows[best][c])) best = k;
    }
    if (!(std::fabs(rows[best][c]) > tolerance)) continue;
    std::swap(rows[best], rows[r]);
    const double pivot = rows[r][c];
    for (double& v : rows[r]) v /= pivot;
    for (std::size_t k = r + 1; k < rows.size(); ++k) {
      const double factor = rows[k][c];
      for (std::size_t i = 0; i < rows[k].size(); ++i) rows[k][i] -= rows[r][i] * factor;
      rows[k][c] = 0.0;
    }
    ++r;
  }
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(r));
  return rows;
}

}  // namespace

std::vector<ScalarDescriptorTangent> initial_tangent(const SemanticProgram& program,
                                                     const ReferenceExecutionPlan& plan) {
  const auto& orders = plan.derivative_orders;
  if (orders.empty() ||
      std::any_of(orders.begin(), orders.end(), [](const auto& e) { return e.second != 1; }))
    return {};
  if (!plan.valued_ports.empty() || !plan.physical_subsystems.empty()) return {};

  const TangentBuilder builder(program, plan);
  const std::size_t n = builder.states();
  std::vector<Tangent> rows;
  for (const core::RawId& relation : plan.continuous_relations) {
    if (find_definition_as<graph::RelationDefinition>(program.definitions, relation) == nullptr)
      return {};
    const auto residuals = project_numerical_residuals(program, relation);
    if (!residuals) return {};
    auto tangents = builder.graph_tangents(*residuals);
    if (!tangents) return {};
    for (schema::ExprId root : residuals->roots()) rows.push_back((*tangents)[root]);
  }
  if (rows.size() != n) return {};

  std::vector<ScalarDescriptorTangent> out;
  for (const Tangent& row : unpivoted_rows(std::move(rows), n)) {
    ScalarDescriptorTangent tangent;
    std::size_t j = 0;
    for (const auto& [field, _] : orders)
      tangent.coefficients.emplace_back(field, row[n + 1 + j++]);
    tangent.time_coefficient = row[2 * n + 1];
    out.push_back(std::move(tangent));
  }
  return out;
}

core::Expected<double> compatibility_residual(const ScalarDescriptorTangent& tangent,
                                              const DerivativeMap& derivatives) {
  double sum = -0.0;
  for (const auto& [field, coefficient] : tangent.coefficients) {
    const auto it = derivatives.find(DerivativeKey{field, 1});
    if (it == derivatives.end()) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "descriptor tangent state has no first derivative"));
    }
    const auto rate = ZT_TRY(accepted_rate_value(it->second));
    sum += rate.first * coefficient;
  }
  return sum + tangent.time_coefficient;
}

}  // namespace zentar::sem
