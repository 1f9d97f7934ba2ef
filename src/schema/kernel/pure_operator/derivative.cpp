#include "schema/kernel/pure_operator/derivative.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zentar::schema {
namespace {

using core::ScalarDomain;
using Kind = PureCalculusErrorKind;

bool is_selected(const CalculusNode& node, CalculusNodeId id, const DerivativeInput& input) {
  if (const auto* bound = std::get_if<BoundInputSelection>(&input)) return bound->node == id;
  const auto* fc = std::get_if<calculus::FormalComponent>(&node);
  return fc && fc->axes.empty() && fc->formal == std::get<FormalSelection>(input).formal;
}

// Marks every node the derivative of `source` can depend on.
PureResult<std::vector<bool>> mark_dependencies(std::span<const CalculusNode> nodes,
                                                CalculusNodeId source,
                                                const DerivativeInput& input) {
  std::vector<bool> marked(static_cast<std::size_t>(source) + 1, false);
  std::vector<CalculusNodeId> stack{source};
  while (!stack.empty()) {
    const CalculusNodeId id = stack.back();
    stack.pop_back();
    if (id > source) return std::unexpected(Kind::InvalidNode);
    if (marked[id]) continue;
    marked[id] = true;
    const CalculusNode& node = nodes[id];
    if (is_selected(node, id, input)) continue;
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, calculus::Require> ||
                        std::is_same_v<T, calculus::Differentiated>) {
            stack.push_back(n.value);
          } else if constexpr (std::is_same_v<T, calculus::Select>) {
            stack.push_back(n.condition);
            stack.push_back(n.then_value);
            stack.push_back(n.else_value);
          } else if constexpr (std::is_same_v<T, calculus::Not> ||
                               std::is_same_v<T, calculus::UnaryMath> ||
                               std::is_same_v<T, calculus::Neg> ||
                               std::is_same_v<T, calculus::BoundInput>) {
            stack.push_back(n.operand);
          } else if constexpr (std::is_same_v<T, calculus::Compare> ||
                               std::is_same_v<T, calculus::And> ||
                               std::is_same_v<T, calculus::Or> ||
                               std::is_same_v<T, calculus::Add> ||
                               std::is_same_v<T, calculus::Mul>) {
            stack.push_back(n.left);
            stack.push_back(n.right);
          }
          // Rational, Boolean, FormalComponent and KroneckerDelta end the walk.
        },
        node);
  }
  return marked;
}

// The forward pass: one derivative entry per marked node, absent for zero.
class Differentiator {
 public:
  Differentiator(const PureCalculusBuilder& given, PureCalculusBuilder& work,
                 const DerivativeInput& input, const core::DimExponents& input_dimension)
      : given_(given), work_(work), input_(input), input_dimension_(input_dimension) {
    entries_.resize(given.node_count());
  }

  PureResult<void> run(const std::vector<bool>& marked) {
    for (CalculusNodeId id = 0; id < marked.size(); ++id) {
      if (!marked[id]) continue;
      const CalculusNode& node = given_.nodes()[id];
      if (is_selected(node, id, input_)) {
        entries_[id] = ZT_TRY(push(calculus::Rational{ExactRational{1, 1}, {}}));
        continue;
      }
      entries_[id] = ZT_TRY(std::visit([&](const auto& n) { return entry(n); }, node));
    }
    return {};
  }

  std::optional<CalculusNodeId> at(CalculusNodeId id) const { return entries_[id]; }

 private:
  using Entry = PureResult<std::optional<CalculusNodeId>>;

  PureResult<CalculusNodeId> push(CalculusNode node) {
    return push_calculus_node(work_, std::move(node));
  }

  Entry sum(std::optional<CalculusNodeId> a, std::optional<CalculusNodeId> b) {
    if (!a) return b;
    if (!b) return a;
    return ZT_TRY(push(calculus::Add{*a, *b}));
  }

  Entry entry(const calculus::Rational&) { return std::nullopt; }
  Entry entry(const calculus::Boolean&) { return std::nullopt; }
  Entry entry(const calculus::Compare&) { return std::nullopt; }
  Entry entry(const calculus::Not&) { return std::nullopt; }
  Entry entry(const calculus::And&) { return std::nullopt; }
  Entry entry(const calculus::Or&) { return std::nullopt; }
  Entry entry(const calculus::FormalComponent& n) {
    if (!n.axes.empty()) return std::unexpected(Kind::FormalTypeMismatch);
    return std::nullopt;
  }
  Entry entry(const calculus::BoundInput& n) { return entries_[n.operand]; }
  Entry entry(const calculus::Differentiated& n) { return entries_[n.value]; }
  Entry entry(const calculus::Neg& n) {
    if (!entries_[n.operand]) return std::nullopt;
    return ZT_TRY(push(calculus::Neg{*entries_[n.operand]}));
  }
  Entry entry(const calculus::Add& n) { return sum(entries_[n.left], entries_[n.right]); }
  Entry entry(const calculus::Mul& n) {
    std::optional<CalculusNodeId> first;
    std::optional<CalculusNodeId> second;
    if (entries_[n.left]) {
      first = ZT_TRY(push(calculus::Mul{*entries_[n.left], n.right}));
    }
    if (entries_[n.right]) {
      second = ZT_TRY(push(calculus::Mul{n.left, *entries_[n.right]}));
    }
    return sum(first, second);
  }
  Entry entry(const calculus::Require& n) {
    if (entries_[n.value]) {
      return ZT_TRY(push(calculus::Require{n.condition, *entries_[n.value]}));
    }
    // A Require is never dropped: its condition still guards the zero.
    // The given builder does not change, so its classes are derived once.
    if (!given_classes_) {
      given_classes_ = ZT_TRY(derive_pure_operator_dimensions(given_.formals(), given_.nodes()));
    }
    const auto [domain, value_dim] =
        ZT_TRY(calculus_node_value_class(given_.formals(), *given_classes_, n.value));
    (void)domain;
    const auto zero_dim = core::dim_exponents_quotient(value_dim, input_dimension_);
    if (!zero_dim) return std::unexpected(Kind::ResultDimensionOverflow);
    const CalculusNodeId zero = ZT_TRY(push(calculus::Rational{ExactRational{0, 1}, *zero_dim}));
    return ZT_TRY(push(calculus::Require{n.condition, zero}));
  }
  Entry entry(const calculus::Select&) { return std::unexpected(Kind::FormalTypeMismatch); }
  Entry entry(const calculus::UnaryMath&) { return std::unexpected(Kind::FormalTypeMismatch); }
  Entry entry(const calculus::KroneckerDelta&) { return std::unexpected(Kind::FormalTypeMismatch); }

  const PureCalculusBuilder& given_;
  PureCalculusBuilder& work_;
  const DerivativeInput& input_;
  const core::DimExponents& input_dimension_;
  std::vector<std::optional<CalculusNodeId>> entries_;
  std::optional<std::vector<CalculusNodeClass>> given_classes_;
};

}  // namespace

PureResult<PureDerivative> pure_operator_derivative(
    const PureCalculusBuilder& builder, CalculusNodeId source, DerivativeInput input,
    const core::DimExponents& input_dimension, const core::DimExponents& derivative_dimension) {
  if (source >= builder.node_count()) return std::unexpected(Kind::InvalidNode);
  const std::vector<bool> marked = ZT_TRY(mark_dependencies(builder.nodes(), source, input));
  PureDerivative out{builder, 0};
  Differentiator differentiator(builder, out.builder, input, input_dimension);
  ZT_TRY_VOID(differentiator.run(marked));
  if (const auto root = differentiator.at(source)) {
    out.root = *root;
  } else {
    out.root = ZT_TRY(push_calculus_node(
        out.builder, calculus::Rational{ExactRational{0, 1}, derivative_dimension}));
  }
  return out;
}

PureResult<CalculusNodeId> differentiate_pure_operator(PureCalculusBuilder& builder,
                                                       CalculusNodeId source,
                                                       std::uint16_t formal) {
  const auto& formals = builder.formals();
  if (formal >= formals.size()) return std::unexpected(PureCalculusError::invalid_formal(formal));
  for (const PureValueClass& f : formals) {
    if (f.spatial_rank || f.scalar_domain != ScalarDomain::Real || !f.dimension) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
  }
  const auto [domain, source_dim] = ZT_TRY(calculus_node_value_class(builder, source));
  if (domain != ScalarDomain::Real) return std::unexpected(Kind::FormalTypeMismatch);
  const core::DimExponents& input_dim = *formals[formal].dimension;
  const auto derivative_dim = core::dim_exponents_quotient(source_dim, input_dim);
  if (!derivative_dim) return std::unexpected(Kind::ResultDimensionOverflow);
  PureDerivative derivative = ZT_TRY(pure_operator_derivative(
      builder, source, FormalSelection{formal}, input_dim, *derivative_dim));
  const CalculusNodeId wrt =
      ZT_TRY(push_calculus_node(derivative.builder, calculus::FormalComponent{formal, {}}));
  const CalculusNodeId recorded = ZT_TRY(push_calculus_node(
      derivative.builder, calculus::Differentiated{derivative.root, source, wrt}));
  builder = std::move(derivative.builder);
  return recorded;
}

bool derivative_graphs_equal(std::span<const CalculusNode> first, CalculusNodeId x,
                             std::span<const CalculusNode> second, CalculusNodeId y,
                             CalculusNodeId shared_bound) {
  std::vector<std::pair<CalculusNodeId, CalculusNodeId>> stack{{x, y}};
  std::set<std::pair<CalculusNodeId, CalculusNodeId>> taken;
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (i == j && i < shared_bound) continue;
    if (!taken.insert({i, j}).second) continue;
    if (taken.size() > kMaxDerivativeComparisonPairs) return false;
    if (i >= first.size() || j >= second.size()) return false;
    const CalculusNode& a = first[i];
    const CalculusNode& b = second[j];
    if (a.index() != b.index()) return false;
    if (const auto* ra = std::get_if<calculus::Require>(&a)) {
      const auto& rb = std::get<calculus::Require>(b);
      stack.push_back({ra->condition, rb.condition});
      stack.push_back({ra->value, rb.value});
    } else if (const auto* qa = std::get_if<calculus::Rational>(&a)) {
      if (*qa != std::get<calculus::Rational>(b)) return false;
    } else if (const auto* fa = std::get_if<calculus::FormalComponent>(&a)) {
      if (*fa != std::get<calculus::FormalComponent>(b)) return false;
    } else if (const auto* ba = std::get_if<calculus::BoundInput>(&a)) {
      stack.push_back({ba->operand, std::get<calculus::BoundInput>(b).operand});
    } else if (const auto* na = std::get_if<calculus::Neg>(&a)) {
      stack.push_back({na->operand, std::get<calculus::Neg>(b).operand});
    } else if (const auto* aa = std::get_if<calculus::Add>(&a)) {
      const auto& ab = std::get<calculus::Add>(b);
      stack.push_back({aa->left, ab.left});
      stack.push_back({aa->right, ab.right});
    } else if (const auto* ma = std::get_if<calculus::Mul>(&a)) {
      const auto& mb = std::get<calculus::Mul>(b);
      stack.push_back({ma->left, mb.left});
      stack.push_back({ma->right, mb.right});
    } else {
      return false;  // Boolean, Compare, Not, And, Or, Select, UnaryMath, KroneckerDelta,
                     // Differentiated
    }
  }
  return true;
}

}  // namespace zentar::schema
