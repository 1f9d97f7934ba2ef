#include "sem/interpreter/coordinate_factors.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <utility>
#include <variant>

#include "core/reserve.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/unary_math/evaluate.hpp"
#include "schema/kernel/typing/root_contract.hpp"
#include "sem/interpreter/numeric.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
using core::ValueLiteral;
using schema::CoordinateMapFactorKind;
using schema::ExprId;

constexpr std::string_view kRequiresModel =
    "coordinate Jacobian requires its exact Model and source point";
constexpr std::string_view kRowPerTarget =
    "Jacobian requires one real scalar per target coordinate";
constexpr std::string_view kNonFinite = "reference expression produced a nonfinite value";

Diagnostic zt0001(std::string_view message) {
  return core::new_error_diagnostic("ZT0001", message);
}
Diagnostic non_finite() {
  return core::new_error_diagnostic("ZT0505", kNonFinite);
}

bool is_real_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real && type.is_scalar();
}

// One real scalar row of the map: the nodes its root reaches, operands
// first, and among them the Symbol nodes it reads.
struct ScalarRow {
  ExprId root = 0;
  std::vector<ExprId> nodes;
  std::vector<ExprId> inputs;
};

bool is_row_kind(const schema::ExprNode& node) {
  namespace e = schema::expr;
  return std::visit(
      [](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        return std::is_same_v<K, e::Constant> || std::is_same_v<K, e::Symbol> ||
               std::is_same_v<K, e::Neg> || std::is_same_v<K, e::Add> ||
               std::is_same_v<K, e::Sub> || std::is_same_v<K, e::Mul> ||
               std::is_same_v<K, e::Div> || std::is_same_v<K, e::PowI> ||
               std::is_same_v<K, e::UnaryMath>;
      },
      node.kind);
}

core::Expected<ScalarRow> scalarize_row(const schema::ExprDag& graph,
                                        const std::vector<ProgramType>& types, ExprId root) {
  if (root >= graph.nodes().size() || root >= types.size() ||
      !is_real_scalar(types[root].value_type)) {
    return std::unexpected(core::new_error_diagnostic("ZT0301", kRowPerTarget));
  }
  ScalarRow row{root, {}, {}};
  std::vector<bool> seen(graph.nodes().size(), false);
  std::vector<ExprId> stack{root};
  seen[root] = true;
  while (!stack.empty()) {
    const ExprId id = stack.back();
    stack.pop_back();
    const schema::ExprNode& node = graph.nodes()[id];
    if (!is_row_kind(node)) {
      return std::unexpected(zt0001("expression node is outside the reference execution profile"));
    }
    if (id >= types.size() || !is_real_scalar(types[id].value_type)) {
      return std::unexpected(
          zt0001("coordinate Jacobian input requires the admitted real scalar profile"));
    }
    row.nodes.push_back(id);
    if (std::holds_alternative<schema::expr::Symbol>(node.kind)) row.inputs.push_back(id);
    for (ExprId operand : schema::expr_node_operands(node)) {
      if (operand < seen.size() && !seen[operand]) {
        seen[operand] = true;
        stack.push_back(operand);
      }
    }
  }
  // Ids are a topological order: operands precede their users.
  std::sort(row.nodes.begin(), row.nodes.end());
  std::sort(row.inputs.begin(), row.inputs.end());
  return row;
}

core::Expected<double> literal_value(const ValueLiteral& literal) {
  const auto quantity = core::literal_real_quantity(literal);
  if (!quantity) return std::unexpected(zt0001(kRequiresModel));
  return quantity->value;
}

core::Expected<ValueLiteral> dimensionless(double x) {
  auto literal = core::value_literal_from_real(core::plain_real_type({}), x);
  if (!literal) return std::unexpected(exact_operation_error(literal.error()));
  return std::move(*literal);
}

// The values of every non-input node of the row; inputs are already set.
core::Expected<void> evaluate_row_values(const schema::ExprDag& graph, const ScalarRow& row,
                                         std::vector<double>& value) {
  namespace e = schema::expr;
  for (const ExprId id : row.nodes) {
    const schema::ExprNode& node = graph.nodes()[id];
    if (std::holds_alternative<e::Symbol>(node.kind)) continue;
    double v = 0.0;
    if (const auto* constant = std::get_if<e::Constant>(&node.kind)) {
      v = ZT_TRY(literal_value(*constant->value));
    } else if (const auto* neg = std::get_if<e::Neg>(&node.kind)) {
      v = -value[neg->value];
    } else if (const auto* add = std::get_if<e::Add>(&node.kind)) {
      v = value[add->left] + value[add->right];
    } else if (const auto* sub = std::get_if<e::Sub>(&node.kind)) {
      v = value[sub->left] - value[sub->right];
    } else if (const auto* mul = std::get_if<e::Mul>(&node.kind)) {
      v = value[mul->left] * value[mul->right];
    } else if (const auto* div = std::get_if<e::Div>(&node.kind)) {
      v = value[div->left] / value[div->right];
    } else if (const auto* power = std::get_if<e::PowI>(&node.kind)) {
      const ValueLiteral base = ZT_TRY(dimensionless(value[power->base]));
      const ValueLiteral raised = ZT_TRY(numeric_unary(node, base));
      v = ZT_TRY(literal_value(raised));
    } else if (const auto* math = std::get_if<e::UnaryMath>(&node.kind)) {
      const ValueLiteral operand = ZT_TRY(dimensionless(value[math->value]));
      const ValueLiteral mapped = ZT_TRY(schema::evaluate_unary_math(math->function, operand));
      v = ZT_TRY(literal_value(mapped));
    }
    if (!std::isfinite(v)) return std::unexpected(non_finite());
    value[id] = v;
  }
  return {};
}

// d f(x) / dx of a unary function of a real x, given x and f(x).
double unary_math_slope(schema::UnaryMathFunction function, double x, double fx) {
  using F = schema::UnaryMathFunction;
  switch (function) {
    case F::Sin:
      return std::cos(x);
    case F::Cos:
      return -std::sin(x);
    case F::Exp:
      return fx;
    case F::Log:
      return 1.0 / x;
    case F::Sqrt:
      return 0.5 / fx;
    case F::Conj:
    case F::Real:
      return 1.0;
    case F::Abs:
      return x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0);
    case F::Abs2:
      return 2.0 * x;
    case F::Imag:
    case F::Arg:
      break;
  }
  return 0.0;
}

// The forward derivative of the row's root along the tangent already set on
// its inputs.
core::Expected<double> linearize_row(const schema::ExprDag& graph, const ScalarRow& row,
                                     const std::vector<double>& value,
                                     std::vector<double>& tangent) {
  namespace e = schema::expr;
  for (const ExprId id : row.nodes) {
    const schema::ExprNode& node = graph.nodes()[id];
    if (std::holds_alternative<e::Symbol>(node.kind)) continue;
    double t = 0.0;
    if (const auto* neg = std::get_if<e::Neg>(&node.kind)) {
      t = -tangent[neg->value];
    } else if (const auto* add = std::get_if<e::Add>(&node.kind)) {
      t = tangent[add->left] + tangent[add->right];
    } else if (const auto* sub = std::get_if<e::Sub>(&node.kind)) {
      t = tangent[sub->left] - tangent[sub->right];
    } else if (const auto* mul = std::get_if<e::Mul>(&node.kind)) {
      t = tangent[mul->left] * value[mul->right] + value[mul->left] * tangent[mul->right];
    } else if (const auto* div = std::get_if<e::Div>(&node.kind)) {
      const double b = value[div->right];
      t = (tangent[div->left] * b - value[div->left] * tangent[div->right]) / (b * b);
    } else if (const auto* power = std::get_if<e::PowI>(&node.kind)) {
      const double x = value[power->base];
      const double n = static_cast<double>(power->exponent);
      // n x^(n-1) = n x^n / x; at x = 0 only the first power has a slope.
      const double slope = x != 0.0 ? n * value[id] / x : (power->exponent == 1 ? 1.0 : 0.0);
      t = slope * tangent[power->base];
    } else if (const auto* math = std::get_if<e::UnaryMath>(&node.kind)) {
      // A constant operand contributes nothing, even where the slope is
      // infinite (a root at zero).
      const double dx = tangent[math->value];
      t = dx == 0.0 ? 0.0 : unary_math_slope(math->function, value[math->value], value[id]) * dx;
    }
    if (!std::isfinite(t)) return std::unexpected(non_finite());
    tangent[id] = t;
  }
  return tangent[row.root];
}

// Row-major LU with partial pivoting of an order x order matrix: the
// determinant and the inverse, or none when a pivot is zero.
struct Factorization {
  double determinant = 1.0;
  std::vector<double> inverse;
};

std::optional<Factorization> factorize(std::span<const double> matrix, std::size_t n) {
  std::vector<double> a(matrix.begin(), matrix.end());
  std::vector<double> inverse(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
  double determinant = 1.0;
  for (std::size_t column = 0; column < n; ++column) {
    std::size_t pivot = column;
    for (std::size_t row = column + 1; row < n; ++row) {
      if (std::abs(a[row * n + column]) > std::abs(a[pivot * n + column])) pivot = row;
    }
    if (!(std::abs(a[pivot * n + column]) > 0.0)) return std::nullopt;
    if (pivot != column) {
      for (std::size_t k = 0; k < n; ++k) {
        std::swap(a[pivot * n + k], a[column * n + k]);
        std::swap(inverse[pivot * n + k], inverse[column * n + k]);
      }
      determinant = -determinant;
    }
    const double p = a[column * n + column];
    determinant *= p;
    for (std::size_t k = 0; k < n; ++k) {
      a[column * n + k] /= p;
      inverse[column * n + k] /= p;
    }
    for (std::size_t row = 0; row < n; ++row) {
      if (row == column) continue;
      const double l = a[row * n + column];
      if (l == 0.0) continue;
      for (std::size_t k = 0; k < n; ++k) {
        a[row * n + k] -= l * a[column * n + k];
        inverse[row * n + k] -= l * inverse[column * n + k];
      }
    }
  }
  return Factorization{determinant, std::move(inverse)};
}

double infinity_norm(std::span<const double> matrix, std::size_t n) {
  double norm = 0.0;
  for (std::size_t row = 0; row < n; ++row) {
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += std::abs(matrix[row * n + k]);
    norm = std::max(norm, sum);
  }
  return norm;
}

core::Expected<Factorization> resolved_factorization(std::span<const double> jacobian,
                                                     std::size_t n) {
  if (n == 0 || jacobian.size() / n != n || jacobian.size() % n != 0) {
    return std::unexpected(core::new_error_diagnostic("ZT0301", kRowPerTarget));
  }
  for (const double x : jacobian) {
    if (!std::isfinite(x)) return std::unexpected(non_finite());
  }
  auto factored = factorize(jacobian, n);
  const double reciprocal =
      factored ? 1.0 / (infinity_norm(jacobian, n) * infinity_norm(factored->inverse, n)) : 0.0;
  if (!factored || !(reciprocal > 64.0 * DBL_EPSILON)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0505",
        "finite map inverse is numerically ill-conditioned: reciprocal infinity-norm estimate "
        "must exceed 64 binary64 epsilons"));
  }
  if (!std::isfinite(factored->determinant)) return std::unexpected(non_finite());
  if (!std::isnormal(factored->determinant)) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0505",
        "finite map determinant underflows binary64; numerical zero is not evidence of "
        "singularity"));
  }
  return std::move(*factored);
}

}  // namespace

core::Expected<std::vector<schema::symbol::Coordinate>> jacobian_source_seeds(
    const schema::ExprDag& graph, std::span<const ExprId> sources, const EvaluationPoint& point) {
  std::vector<schema::symbol::Coordinate> seeds;
  ZT_TRY_VOID(core::try_reserve(seeds, sources.size(), "Jacobian source seeds"));
  for (const ExprId source : sources) {
    const schema::symbol::Coordinate* coordinate = nullptr;
    if (source < graph.nodes().size()) {
      if (const auto* symbol = std::get_if<schema::expr::Symbol>(&graph.nodes()[source].kind)) {
        coordinate = std::get_if<schema::symbol::Coordinate>(&symbol->symbol.value);
      }
    }
    if (coordinate == nullptr) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0301", "Jacobian source is not an exact coordinate"));
    }
    ZT_TRY_VOID(read_point_coordinate(point, *coordinate));
    seeds.push_back(*coordinate);
  }
  return seeds;
}

core::Expected<double> factorize_finite_map(std::span<const double> jacobian, std::size_t order,
                                            CoordinateMapFactorKind factor) {
  const Factorization factored = ZT_TRY(resolved_factorization(jacobian, order));
  switch (factor) {
    case CoordinateMapFactorKind::SignedJacobian:
      return factored.determinant;
    case CoordinateMapFactorKind::VolumeScale:
      return std::abs(factored.determinant);
    case CoordinateMapFactorKind::Orientation:
      break;
  }
  return factored.determinant > 0.0 ? 1.0 : -1.0;
}

core::Expected<double> finite_map_factor_derivative(std::span<const double> jacobian,
                                                    std::span<const double> directions,
                                                    std::size_t order,
                                                    CoordinateMapFactorKind factor) {
  if (directions.size() != jacobian.size()) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0301", "coordinate-map tangent cardinality differs"));
  }
  const Factorization factored = ZT_TRY(resolved_factorization(jacobian, order));
  if (factor == CoordinateMapFactorKind::Orientation) return 0.0;
  // d det(J + tD)/dt at 0 = det(J) tr(J^-1 D).
  double trace = 0.0;
  for (std::size_t i = 0; i < order; ++i) {
    for (std::size_t k = 0; k < order; ++k) {
      trace += factored.inverse[i * order + k] * directions[k * order + i];
    }
  }
  double derivative = factored.determinant * trace;
  if (factor == CoordinateMapFactorKind::VolumeScale && factored.determinant < 0.0) {
    derivative = -derivative;
  }
  if (!std::isfinite(derivative)) return std::unexpected(non_finite());
  return derivative;
}

core::Expected<ValueLiteral> evaluate_map_factor(
    DemandContext& context, ExprId node, CoordinateMapFactorKind factor,
    std::span<const ExprId> sources, std::span<const schema::ExprIdPair> targets,
    const EvaluationPoint* point, std::optional<std::span<const ExprId>> directions) {
  if (context.program == nullptr || context.graph == nullptr || point == nullptr) {
    return std::unexpected(zt0001(kRequiresModel));
  }
  if (point->side != PointSide::None) {
    return std::unexpected(zt0001("one-sided Jacobian requires an admitted orientation transform"));
  }
  const SemanticProgram& program = *context.program;
  const schema::ExprDag& graph = *context.graph;
  const std::size_t c = sources.size();
  const std::size_t rows = targets.size() + (directions ? directions->size() : 0);
  const std::size_t k = c + (directions ? directions->size() : 0);
  std::uint64_t work = 0;
  if (__builtin_mul_overflow(std::uint64_t{c}, std::uint64_t{k}, &work) ||
      __builtin_mul_overflow(work, std::uint64_t{graph.nodes().size()}, &work)) {
    return std::unexpected(expression_budget_error());
  }
  ZT_TRY_VOID(charge_expression_work(context.graph_work, work));

  const auto seeds = ZT_TRY(jacobian_source_seeds(graph, sources, *point));
  auto typed = type_program_expression(program, graph, context.owner,
                                       RawId{OntologyKind::Domain, point->support},
                                       schema::RootContract::Unchecked);
  if (!typed) return std::unexpected(std::move(typed.error().front()));
  const std::vector<ProgramType>& types = typed->types;

  std::vector<ScalarRow> scalar_rows;
  ZT_TRY_VOID(core::try_reserve(scalar_rows, rows, "Jacobian rows"));
  for (const schema::ExprIdPair& target : targets) {
    auto second = ZT_TRY(scalarize_row(graph, types, target.second));
    scalar_rows.push_back(std::move(second));
  }
  if (directions) {
    for (const ExprId direction : *directions) {
      auto direction_row = ZT_TRY(scalarize_row(graph, types, direction));
      scalar_rows.push_back(std::move(direction_row));
    }
  }

  std::vector<double> value(graph.nodes().size(), 0.0);
  std::vector<double> tangent(graph.nodes().size(), 0.0);
  std::vector<double> jacobian;
  ZT_TRY_VOID(core::try_reserve(jacobian, rows * c, "Jacobian entries"));
  std::vector<ValueLiteral> target_values;
  ZT_TRY_VOID(core::try_reserve(target_values, targets.size(), "coordinate map image"));
  for (std::size_t r = 0; r < scalar_rows.size(); ++r) {
    const ScalarRow& row = scalar_rows[r];
    for (const ExprId input : row.inputs) {
      const schema::ExprSymbol& symbol =
          std::get<schema::expr::Symbol>(graph.nodes()[input].kind).symbol;
      ValueLiteral literal;
      if (const auto* coordinate = std::get_if<schema::symbol::Coordinate>(&symbol.value)) {
        literal = ZT_TRY(read_point_coordinate(*point, *coordinate));
      } else if (types[input].support) {
        return std::unexpected(
            zt0001("Jacobian of a spatial Field requires an admitted reconstruction derivative"));
      } else if (context.value_source == nullptr) {
        return std::unexpected(zt0001(kRequiresModel));
      } else {
        literal = ZT_TRY(context.value_source->demand(DemandRequest{symbol}, point));
      }
      value[input] = ZT_TRY(literal_value(literal));
    }
    ZT_TRY_VOID(evaluate_row_values(graph, row, value));
    for (const schema::symbol::Coordinate& seed : seeds) {
      const schema::ExprSymbol seed_symbol{seed};
      for (const ExprId input : row.inputs) {
        tangent[input] =
            std::get<schema::expr::Symbol>(graph.nodes()[input].kind).symbol == seed_symbol ? 1.0
                                                                                            : 0.0;
      }
      auto linear_row = ZT_TRY(linearize_row(graph, row, value, tangent));
      jacobian.push_back(std::move(linear_row));
    }
    if (r < targets.size()) {
      auto literal = core::value_literal_from_real(types[row.root].value_type, value[row.root]);
      if (!literal) return std::unexpected(exact_operation_error(literal.error()));
      target_values.push_back(std::move(*literal));
    }
  }
  // The image must lie on the target support; the point itself is not kept.
  ZT_TRY_VOID(make_evaluation_point(program, graph, targets, target_values, PointSide::None));

  const std::size_t square = targets.size() * c;
  const std::span<const double> entries(jacobian);
  double result = 0.0;
  if (directions) {
    result = ZT_TRY(
        finite_map_factor_derivative(entries.first(square), entries.subspan(square), c, factor));
  } else {
    result = ZT_TRY(factorize_finite_map(entries, c, factor));
  }
  if (node >= types.size()) return std::unexpected(zt0001(kRequiresModel));
  auto literal = core::value_literal_from_real(types[node].value_type, result);
  if (!literal) return std::unexpected(exact_operation_error(literal.error()));
  return std::move(*literal);
}

}  // namespace zentar::sem
