#include "sem/interpreter/finite_values.hpp"

#include <algorithm>
#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/checked.hpp"
#include "core/value_literal_construct.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/scalar_projection.hpp"
#include "schema/kernel/expression/unary_math/evaluate.hpp"
#include "schema/kernel/typing/expression_type_access.hpp"
#include "schema/kernel/pure_operator/instantiation.hpp"
#include "schema/kernel/typing/finite.hpp"
#include "sem/interpreter/demand.hpp"

namespace zentar::sem {

using core::ComponentPair;
using core::Diagnostic;
using core::Expected;
using core::ValueLiteral;
using core::ValueType;

namespace {

using Complex = std::complex<double>;

// Components produced one at a time by a function of the component number.
class IndexedSource {
 public:
  IndexedSource(std::uint64_t count, std::function<ComponentPair(std::uint64_t)> produce)
      : count_(count), produce_(std::move(produce)) {}
  core::SourceBounds bounds() const { return core::SourceBounds::exactly(count_); }
  std::optional<ComponentPair> next() {
    if (position_ >= count_) return std::nullopt;
    return produce_(position_++);
  }

 private:
  std::uint64_t count_;
  std::uint64_t position_ = 0;
  std::function<ComponentPair(std::uint64_t)> produce_;
};

ComponentPair component(const ValueLiteral& value, std::uint64_t index) {
  // Callers index inside the typed component count, so absence cannot occur
  // for the Real and Complex values typing admits; zero keeps it total.
  return core::literal_floating_component(value, index).value_or(ComponentPair{0.0, 0.0});
}

ComponentPair product(ComponentPair a, ComponentPair b) {
  return {a.first * b.first - a.second * b.second, a.first * b.second + a.second * b.first};
}

const core::meaning::LinearMap* as_map(const ValueType& type) {
  return std::get_if<core::meaning::LinearMap>(&type.meaning);
}

// The extent a contraction sums over: the basis of a coordinate vector, the
// input basis of a map.
std::uint64_t contracted_extent(const ValueType& type) {
  if (const auto* map = as_map(type)) return map->source.basis_extent();
  if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&type.meaning)) {
    return coordinates->basis.basis_extent();
  }
  return type.extents().empty() ? 1 : type.extents().back();
}

schema::ExpressionType<core::RawId> bare(const ValueType& type) {
  return schema::ExpressionType<core::RawId>{type, std::nullopt};
}

Diagnostic finite_typing_diagnostic(const schema::KernelTypingError<core::RawId>& error) {
  return core::new_error_diagnostic("ZT0401", schema::fmt_kernel_typing_error(error));
}

// The value of `type` whose component n is produce(n).
Expected<ValueLiteral> build(const ValueType& type,
                             std::function<ComponentPair(std::uint64_t)> produce) {
  IndexedSource source(core::value_type_component_count(type), std::move(produce));
  core::LiteralResult<ValueLiteral> built = core::value_literal_from_components(type, source);
  if (!built) return std::unexpected(finite_value_diagnostic(built.error()));
  return std::move(*built);
}

// The entries of a square map, rows being outputs; typing admits the
// invariants only for maps whose two bases have one extent.
std::pair<std::uint64_t, std::vector<Complex>> square_matrix(const ValueLiteral& value) {
  const auto* map = as_map(value.value_type);
  const std::uint64_t n = map != nullptr ? map->source.basis_extent() : 0;
  std::vector<Complex> entries(n * n);
  for (std::uint64_t i = 0; i < n * n; ++i) {
    const ComponentPair c = component(value, i);
    entries[i] = Complex(c.first, c.second);
  }
  return {n, std::move(entries)};
}

// Gaussian elimination with partial pivoting; `inverse` receives the inverse
// when requested. A zero pivot leaves a non-finite result, which the literal
// constructors refuse.
Complex eliminate(std::uint64_t n, std::vector<Complex> a, std::vector<Complex>* inverse) {
  std::vector<Complex> inv;
  if (inverse != nullptr) {
    inv.assign(n * n, Complex(0.0, 0.0));
    for (std::uint64_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
  }
  Complex det(1.0, 0.0);
  for (std::uint64_t col = 0; col < n; ++col) {
    std::uint64_t pivot = col;
    for (std::uint64_t row = col + 1; row < n; ++row) {
      if (std::abs(a[row * n + col]) > std::abs(a[pivot * n + col])) pivot = row;
    }
    if (a[pivot * n + col] == Complex(0.0, 0.0)) {
      if (inverse != nullptr) inverse->assign(n * n, Complex(std::nan(""), 0.0));
      return Complex(0.0, 0.0);
    }
    if (pivot != col) {
      for (std::uint64_t k = 0; k < n; ++k) {
        std::swap(a[pivot * n + k], a[col * n + k]);
        if (inverse != nullptr) std::swap(inv[pivot * n + k], inv[col * n + k]);
      }
      det = -det;
    }
    const Complex p = a[col * n + col];
    det *= p;
    for (std::uint64_t k = 0; k < n; ++k) {
      a[col * n + k] /= p;
      if (inverse != nullptr) inv[col * n + k] /= p;
    }
    for (std::uint64_t row = 0; row < n; ++row) {
      if (row == col) continue;
      const Complex f = a[row * n + col];
      if (f == Complex(0.0, 0.0)) continue;
      for (std::uint64_t k = 0; k < n; ++k) {
        a[row * n + k] -= f * a[col * n + k];
        if (inverse != nullptr) inv[row * n + k] -= f * inv[col * n + k];
      }
    }
  }
  if (inverse != nullptr) *inverse = std::move(inv);
  return det;
}

}  // namespace

Diagnostic finite_value_diagnostic(core::ValueLiteralError error) {
  return core::new_error_diagnostic("ZT0401", core::value_literal_error_text(error));
}

Diagnostic pure_result_diagnostic(core::ValueLiteralError error) {
  return core::new_error_diagnostic("ZT0301",
                                    std::string("pure application result is invalid: ") +
                                        std::string(core::value_literal_error_text(error)));
}

Diagnostic pure_typing_diagnostic(const schema::PureCalculusError& error) {
  return core::new_error_diagnostic("ZT0001", schema::fmt_pure_calculus_error(error));
}

std::uint64_t permute_product_index(const core::FiniteBasis& basis, std::uint64_t index,
                                    std::array<std::uint8_t, 2> permutation) {
  if (permutation == std::array<std::uint8_t, 2>{0, 1} || !basis.second) return index;
  const std::uint64_t p = basis.extent;
  const std::uint64_t q = basis.second->extent;
  return index / q + p * (index % q);
}

ComponentPair contraction_component(schema::FiniteBinaryOp operation, const ValueLiteral& left,
                                    const ValueLiteral& right, const ValueType& result,
                                    std::uint64_t n) {
  const auto* result_map = as_map(result);
  const std::uint64_t v = result_map != nullptr && operation == schema::FiniteBinaryOp::Compose
                              ? result_map->source.basis_extent()
                              : 1;
  const std::uint64_t row = n / v;
  const std::uint64_t col = n % v;
  const std::uint64_t k = contracted_extent(left.value_type);
  ComponentPair sum{0.0, 0.0};
  for (std::uint64_t i = 0; i < k; ++i) {
    const std::uint64_t e = operation == schema::FiniteBinaryOp::Pair ? i : row * k + i;
    const std::uint64_t f = operation == schema::FiniteBinaryOp::Compose ? i * v + col : i;
    const ComponentPair term = product(component(left, e), component(right, f));
    sum.first += term.first;
    sum.second += term.second;
  }
  return sum;
}

ComponentPair tensor_product_component(const ValueLiteral& left, const ValueLiteral& right,
                                       std::uint64_t n) {
  const auto* lm = as_map(left.value_type);
  const auto* rm = as_map(right.value_type);
  if (lm != nullptr && rm != nullptr) {
    const std::uint64_t t = lm->source.basis_extent();
    const std::uint64_t l = rm->source.basis_extent();
    const std::uint64_t o = rm->target.basis_extent();
    const std::uint64_t u = t * l;
    const std::uint64_t r = n % u;
    const std::uint64_t c = n / u;
    return product(component(left, r / l + t * (c / o)), component(right, r % l + l * (c % o)));
  }
  const std::uint64_t count = core::value_type_component_count(right.value_type);
  return product(component(left, n / count), component(right, n % count));
}

ComponentPair reindexed_component(const schema::FiniteUnaryOp& operation,
                                  const ValueLiteral& source, const ValueType& result,
                                  std::uint64_t n) {
  std::uint64_t index = n;
  if (operation.kind == schema::FiniteUnaryKind::Permutation) {
    // Indices are read through the permuted (result) bases.
    if (const auto* map = as_map(result)) {
      const std::uint64_t g = map->source.basis_extent();
      index = permute_product_index(map->source, n % g, operation.order) +
              g * permute_product_index(map->target, n / g, operation.order);
    } else if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&result.meaning)) {
      index = permute_product_index(coordinates->basis, n, operation.order);
    }
  } else if (const auto* map = as_map(result)) {
    const std::uint64_t a = map->source.basis_extent();
    const auto* source_map = as_map(source.value_type);
    const std::uint64_t e = source_map != nullptr ? source_map->source.basis_extent() : a;
    index = n / a + e * (n % a);
  }
  ComponentPair value = component(source, index);
  if (operation.kind == schema::FiniteUnaryKind::Adjoint) value.second = -value.second;
  return value;
}

Expected<ValueLiteral> evaluate_finite_binary(schema::FiniteBinaryOp operation,
                                              const ValueLiteral& left, const ValueLiteral& right,
                                              std::uint64_t& component_work) {
  auto typed = schema::type_finite_binary(bare(left.value_type), operation, bare(right.value_type));
  if (!typed) return std::unexpected(finite_typing_diagnostic(typed.error()));
  const ValueType& result = typed->value_type;
  const std::uint64_t count = core::value_type_component_count(result);
  std::uint64_t work = count;
  if (operation != schema::FiniteBinaryOp::TensorProduct) {
    const std::optional<std::uint64_t> product_work =
        core::checked_mul(count, contracted_extent(left.value_type));
    if (!product_work) return std::unexpected(expression_budget_error());
    work = *product_work;
  }
  ZT_TRY_VOID(charge_expression_work(component_work, work));
  if (operation == schema::FiniteBinaryOp::TensorProduct) {
    return build(result, [&](std::uint64_t n) { return tensor_product_component(left, right, n); });
  }
  return build(result, [&](std::uint64_t n) {
    return contraction_component(operation, left, right, result, n);
  });
}

Expected<ValueLiteral> evaluate_finite_unary(const schema::FiniteUnaryOp& operation,
                                             const ValueLiteral& operand) {
  auto typed = schema::type_finite_unary(bare(operand.value_type), operation);
  if (!typed) return std::unexpected(finite_typing_diagnostic(typed.error()));
  const ValueType& result = typed->value_type;
  if (core::value_type_component_count(operand.value_type) > kExpressionWorkBudget) {
    return std::unexpected(expression_budget_error());
  }
  switch (operation.kind) {
    case schema::FiniteUnaryKind::Transpose:
    case schema::FiniteUnaryKind::Adjoint:
    case schema::FiniteUnaryKind::Permutation:
      return build(result, [&](std::uint64_t n) {
        return reindexed_component(operation, operand, result, n);
      });
    default:
      break;
  }
  const auto [n, entries] = square_matrix(operand);
  if (operation.kind == schema::FiniteUnaryKind::MatrixTrace) {
    Complex trace(0.0, 0.0);
    for (std::uint64_t i = 0; i < n; ++i) trace += entries[i * n + i];
    return build(result, [&](std::uint64_t) { return ComponentPair{trace.real(), trace.imag()}; });
  }
  if (operation.kind == schema::FiniteUnaryKind::Determinant) {
    const Complex det = eliminate(n, entries, nullptr);
    return build(result, [&](std::uint64_t) { return ComponentPair{det.real(), det.imag()}; });
  }
  std::vector<Complex> inverse;
  eliminate(n, entries, &inverse);
  return build(result, [&](std::uint64_t i) {
    return ComponentPair{inverse[i].real(), inverse[i].imag()};
  });
}

namespace {

// One calculus value: a truth value, or a number with whether it is complex.
struct CalculusValue {
  std::variant<bool, Complex> value;
  bool complex = false;
};

// Evaluates a definition's body for one result component. The builder bounds
// the body's depth, so the recursion is bounded too.
class CalculusEvaluator {
 public:
  CalculusEvaluator(const schema::PureOperatorDefinition& definition,
                    std::span<const ValueLiteral> arguments, std::span<const std::uint64_t> axes)
      : definition_(definition),
        arguments_(arguments),
        axes_(axes),
        memo_(definition.nodes().size()) {}

  Expected<CalculusValue> eval(schema::CalculusNodeId id) {
    if (memo_[id]) return *memo_[id];
    CalculusValue value = ZT_TRY(compute(definition_.nodes()[id]));
    memo_[id] = value;
    return value;
  }

 private:
  Expected<Complex> number(schema::CalculusNodeId id, bool* complex) {
    const CalculusValue v = ZT_TRY(eval(id));
    const auto* n = std::get_if<Complex>(&v.value);
    if (n == nullptr) return std::unexpected(invalid());
    *complex = *complex || v.complex;
    return *n;
  }
  Expected<bool> truth(schema::CalculusNodeId id) {
    const CalculusValue v = ZT_TRY(eval(id));
    const auto* b = std::get_if<bool>(&v.value);
    if (b == nullptr) return std::unexpected(invalid());
    return *b;
  }
  static Diagnostic invalid() {
    return pure_result_diagnostic(core::ValueLiteralError::ScalarDomain);
  }

  std::uint64_t axis_value(const schema::CalculusAxis& axis) const {
    if (const auto* fixed = std::get_if<schema::FixedAxis>(&axis)) return fixed->index;
    const std::uint16_t k = std::get<schema::ResultAxis>(axis).axis;
    return k < axes_.size() ? axes_[k] : 0;
  }

  Expected<CalculusValue> compute(const schema::CalculusNode& node) {
    namespace c = schema::calculus;
    return std::visit(
        [&](const auto& n) -> Expected<CalculusValue> {
          using T = std::decay_t<decltype(n)>;
          bool complex = false;
          if constexpr (std::is_same_v<T, c::Require>) {
            auto condition = ZT_TRY(truth(n.condition));
            if (!condition) {
              return std::unexpected(core::new_error_diagnostic(
                  "ZT0505", "required expression domain condition is false"));
            }
            return eval(n.value);
          } else if constexpr (std::is_same_v<T, c::Rational>) {
            return CalculusValue{Complex(
                static_cast<double>(n.value.numerator) / static_cast<double>(n.value.denominator),
                0.0)};
          } else if constexpr (std::is_same_v<T, c::Boolean>) {
            return CalculusValue{n.value};
          } else if constexpr (std::is_same_v<T, c::Compare>) {
            auto left = ZT_TRY(number(n.left, &complex));
            const double l = left.real();
            auto right = ZT_TRY(number(n.right, &complex));
            const double r = right.real();
            bool result = false;
            switch (n.comparison) {
              case schema::Comparison::Equal:
                result = l == r;
                break;
              case schema::Comparison::NotEqual:
                result = l != r;
                break;
              case schema::Comparison::Less:
                result = l < r;
                break;
              case schema::Comparison::LessEqual:
                result = l <= r;
                break;
              case schema::Comparison::Greater:
                result = l > r;
                break;
              case schema::Comparison::GreaterEqual:
                result = l >= r;
                break;
            }
            return CalculusValue{result};
          } else if constexpr (std::is_same_v<T, c::Not>) {
            auto operand = ZT_TRY(truth(n.operand));
            return CalculusValue{!operand};
          } else if constexpr (std::is_same_v<T, c::And>) {
            auto left = ZT_TRY(truth(n.left));
            if (!left) return CalculusValue{false};
            auto right = ZT_TRY(truth(n.right));
            return CalculusValue{right};
          } else if constexpr (std::is_same_v<T, c::Or>) {
            auto left = ZT_TRY(truth(n.left));
            if (left) return CalculusValue{true};
            auto right = ZT_TRY(truth(n.right));
            return CalculusValue{right};
          } else if constexpr (std::is_same_v<T, c::Select>) {
            auto condition = ZT_TRY(truth(n.condition));
            return eval(condition ? n.then_value : n.else_value);
          } else if constexpr (std::is_same_v<T, c::UnaryMath>) {
            const Complex x = ZT_TRY(number(n.operand, &complex));
            core::ValueType type = core::plain_real_type(core::DimExponents::dimensionless());
            if (complex) type.scalar_domain = core::ScalarDomain::Complex;
            core::LiteralResult<ValueLiteral> literal =
                core::value_literal_from_complex(type, ComponentPair{x.real(), x.imag()});
            if (!literal) return std::unexpected(pure_result_diagnostic(literal.error()));
            const ValueLiteral out = ZT_TRY(schema::evaluate_unary_math(n.function, *literal));
            const ComponentPair pair = component(out, 0);
            return CalculusValue{Complex(pair.first, pair.second),
                                 out.value_type.scalar_domain == core::ScalarDomain::Complex};
          } else if constexpr (std::is_same_v<T, c::FormalComponent>) {
            if (n.formal >= arguments_.size()) return std::unexpected(invalid());
            const ValueLiteral& argument = arguments_[n.formal];
            const std::vector<std::uint32_t>& extents = argument.value_type.extents();
            if (extents.size() < n.axes.size()) return std::unexpected(invalid());
            const std::size_t first = extents.size() - n.axes.size();
            std::uint64_t index = 0;
            for (std::size_t k = 0; k < n.axes.size(); ++k) {
              const std::uint64_t at = axis_value(n.axes[k]);
              if (at >= extents[first + k]) return std::unexpected(invalid());
              index = index * extents[first + k] + at;
            }
            const ComponentPair pair = component(argument, index);
            return CalculusValue{Complex(pair.first, pair.second),
                                 argument.value_type.scalar_domain == core::ScalarDomain::Complex};
          } else if constexpr (std::is_same_v<T, c::KroneckerDelta>) {
            return CalculusValue{
                Complex(axis_value(n.first) == axis_value(n.second) ? 1.0 : 0.0, 0.0)};
          } else if constexpr (std::is_same_v<T, c::BoundInput>) {
            return eval(n.operand);
          } else if constexpr (std::is_same_v<T, c::Differentiated>) {
            return eval(n.value);
          } else if constexpr (std::is_same_v<T, c::Neg>) {
            const Complex x = ZT_TRY(number(n.operand, &complex));
            return CalculusValue{-x, complex};
          } else if constexpr (std::is_same_v<T, c::Add>) {
            const Complex l = ZT_TRY(number(n.left, &complex));
            const Complex r = ZT_TRY(number(n.right, &complex));
            return CalculusValue{l + r, complex};
          } else {
            static_assert(std::is_same_v<T, c::Mul>);
            const Complex l = ZT_TRY(number(n.left, &complex));
            const Complex r = ZT_TRY(number(n.right, &complex));
            return CalculusValue{l * r, complex};
          }
        },
        node);
  }

  const schema::PureOperatorDefinition& definition_;
  std::span<const ValueLiteral> arguments_;
  std::span<const std::uint64_t> axes_;
  std::vector<std::optional<CalculusValue>> memo_;
};

// The projected scalar graphs read no symbols.
class NoSymbols final : public SymbolValueSource {
 public:
  Expected<std::optional<ValueLiteral>> symbol_value(const schema::ExprSymbol&) override {
    return std::optional<ValueLiteral>{};
  }
};

// A real scalar application of scalar arguments: the body is inlined into a
// scalar graph over the argument constants and evaluated like any graph, so
// its branches, domain conditions and failures are those of the evaluator.
Expected<ValueLiteral> evaluate_scalar_projection(
    const core::RawId& owner,
    const schema::PureOperatorInstance<schema::PureArgumentType>& instance,
    std::span<const ValueLiteral> arguments) {
  schema::ExprDagBuilder builder;
  std::vector<schema::ExprId> ids;
  ids.reserve(arguments.size());
  for (const ValueLiteral& argument : arguments) {
    auto expr_node =
        ZT_TRY(schema::push_expr_node(builder, schema::ExprNode{schema::expr::Constant{argument}}));
    ids.push_back(expr_node);
  }
  const schema::ExprId root = ZT_TRY(schema::project_scalar_pure_application(
      builder, instance, std::span<const schema::ExprId>(ids), {}, kExpressionWorkBudget));
  const schema::ExprDag graph = ZT_TRY(schema::finish_expr_dag(std::move(builder), root));
  std::vector<ValueLiteral> values = ZT_TRY(
      evaluate_with_reference_source(owner, graph, graph.roots(), std::make_shared<NoSymbols>()));
  if (values.empty()) {
    return std::unexpected(core::new_error_diagnostic("ZT0301", "pure operator result is absent"));
  }
  return std::move(values.back());
}

}  // namespace

Expected<ValueLiteral> evaluate_pure_application(const core::RawId& owner,
                                                 const schema::PureOperatorDefinition& definition,
                                                 std::span<const ValueLiteral> arguments,
                                                 std::uint64_t& component_work) {
  std::vector<schema::PureArgumentType> types;
  types.reserve(arguments.size());
  for (const ValueLiteral& argument : arguments) {
    types.push_back(schema::PureArgumentType{argument.value_type, std::nullopt});
  }
  auto instance = schema::instantiate_pure_operator<schema::PureArgumentType>(
      definition, std::span<const schema::PureArgumentType>(types));
  if (!instance) return std::unexpected(pure_typing_diagnostic(instance.error()));
  const ValueType& result = instance->result_type.value_type;
  const std::uint64_t count = core::value_type_component_count(result);
  const std::uint64_t scale = result.scalar_domain == core::ScalarDomain::Complex ? 4 : 1;
  std::optional<std::uint64_t> work =
      core::checked_mul<std::uint64_t>(definition.nodes().size(), count);
  if (work) work = core::checked_mul<std::uint64_t>(*work, scale);
  if (work) work = core::checked_add<std::uint64_t>(*work, arguments.size());
  if (!work) return std::unexpected(expression_budget_error());
  ZT_TRY_VOID(charge_expression_work(component_work, *work));

  const bool scalar_arguments = std::ranges::all_of(
      arguments, [](const ValueLiteral& argument) { return argument.value_type.is_scalar(); });
  if (result.scalar_domain == core::ScalarDomain::Real && result.is_scalar() && scalar_arguments) {
    return evaluate_scalar_projection(owner, *instance, arguments);
  }

  // Shaped or complex applications: the body is evaluated component by
  // component on the argument values.
  const std::vector<std::uint32_t>& extents = result.extents();
  std::vector<ComponentPair> pairs;
  pairs.reserve(count);
  std::vector<std::uint64_t> axes(extents.size(), 0);
  for (std::uint64_t n = 0; n < count; ++n) {
    std::uint64_t rest = n;
    for (std::size_t k = extents.size(); k-- > 0;) {
      axes[k] = rest % extents[k];
      rest /= extents[k];
    }
    CalculusEvaluator evaluator(definition, arguments, axes);
    const CalculusValue value = ZT_TRY(evaluator.eval(definition.root()));
    const auto* number = std::get_if<Complex>(&value.value);
    if (number == nullptr) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0301", "pure operator result is absent"));
    }
    pairs.emplace_back(number->real(), number->imag());
  }
  core::LiteralResult<ValueLiteral> built = core::value_literal_from_components(result, pairs);
  if (!built) return std::unexpected(pure_result_diagnostic(built.error()));
  return std::move(*built);
}

}  // namespace zentar::sem
