#include "schema/kernel/typing/node_dispatch.hpp"

#include <type_traits>
#include <utility>

#include "schema/kernel/typing/expression_type_access.hpp"
#include "schema/kernel/typing/arithmetic.hpp"
#include "schema/kernel/typing/boolean.hpp"
#include "schema/kernel/typing/construction.hpp"
#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/finite.hpp"
#include "schema/kernel/typing/pullback.hpp"
#include "schema/kernel/typing/spatial.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;

// Copies of operand types out of the table; nothing when an id is not below
// the node's own or the operand is untyped.
template <class D>
class OperandFetch {
 public:
  explicit OperandFetch(std::span<const std::optional<ExpressionType<D>>> earlier)
      : earlier_(earlier) {}

  std::optional<ExpressionType<D>> one(ExprId id) const {
    if (id >= earlier_.size() || !earlier_[id]) return std::nullopt;
    return *earlier_[id];
  }

  std::span<const std::optional<ExpressionType<D>>> earlier() const { return earlier_; }

  std::optional<std::vector<ExpressionType<D>>> list(std::span<const ExprId> ids) const {
    std::vector<ExpressionType<D>> types;
    types.reserve(ids.size());
    for (const ExprId id : ids) {
      auto type = one(id);
      if (!type) return std::nullopt;
      types.push_back(std::move(*type));
    }
    return types;
  }

 private:
  std::span<const std::optional<ExpressionType<D>>> earlier_;
};

template <class D>
OperatorNodeOutcome<D> from_rule(TypingResult<D> result) {
  if (!result) return std::move(result).error();
  return std::move(*result);
}

}  // namespace

bool passes_node_value_type_check(const core::ValueType& type) {
  return is_checked_value_type(type) &&
         (type.scalar_domain != core::ScalarDomain::Boolean || is_plain_boolean(type));
}

template <class D>
core::Expected<OperatorNodeOutcome<D>> infer_operator_node_type(
    const ExprDag& dag, ExprId index, std::span<const std::optional<ExpressionType<D>>> earlier,
    const BoundaryScopeLookup<D>& boundaries) {
  if (index >= dag.nodes().size()) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", "expression node index is outside its graph"));
  }
  const ExprNode& node = dag.nodes()[index];
  const OperandFetch<D> fetch(earlier.first(std::min<std::size_t>(index, earlier.size())));
  using Outcome = core::Expected<OperatorNodeOutcome<D>>;

  // Rules of one operand, and of two operands in the node's order.
  const auto unary = [&](ExprId id, auto rule) -> Outcome {
    auto operand = fetch.one(id);
    if (!operand) return UntypedNode{};
    return from_rule<D>(rule(std::move(*operand)));
  };
  const auto binary = [&](ExprId left, ExprId right, auto rule) -> Outcome {
    auto l = fetch.one(left);
    auto r = fetch.one(right);
    if (!l || !r) return UntypedNode{};
    return from_rule<D>(rule(std::move(*l), std::move(*r)));
  };
  const auto add_or_sub = [&](ExprId left, ExprId right, auto rule) -> Outcome {
    return binary(left, right, [&](ExpressionType<D> l, ExpressionType<D> r) -> TypingResult<D> {
      if (!typing_detail::is_numeric(l.value_type.scalar_domain) ||
          !typing_detail::is_numeric(r.value_type.scalar_domain)) {
        return std::unexpected(Kind::ScalarDomainMismatch);
      }
      return rule(std::move(l), std::move(r));
    });
  };

  return std::visit(
      [&](const auto& n) -> Outcome {
        using N = std::decay_t<decltype(n)>;
        using T = ExpressionType<D>;
        if constexpr (std::is_same_v<N, expr::Constant>) {
          return T{n.value->value_type, std::nullopt};
        } else if constexpr (std::is_same_v<N, expr::Symbol>) {
          return std::unexpected(core::new_error_diagnostic(
              "ZT0002", "symbol nodes are typed by their typing context"));
        } else if constexpr (std::is_same_v<N, expr::Sample> || std::is_same_v<N, expr::Hold>) {
          return unary(n.value, [](T t) -> TypingResult<D> { return t; });
        } else if constexpr (std::is_same_v<N, expr::Neg>) {
          return unary(n.value, [](T t) -> TypingResult<D> {
            const core::ValueType& v = t.value_type;
            if (!typing_detail::is_numeric(v.scalar_domain) ||
                std::holds_alternative<core::meaning::Counts>(v.meaning) ||
                std::holds_alternative<core::meaning::Index>(v.meaning)) {
              return std::unexpected(Kind::ScalarDomainMismatch);
            }
            return t;
          });
        } else if constexpr (std::is_same_v<N, expr::Add>) {
          return add_or_sub(n.left, n.right, type_addition<D>);
        } else if constexpr (std::is_same_v<N, expr::Sub>) {
          return add_or_sub(n.left, n.right, type_additive<D>);
        } else if constexpr (std::is_same_v<N, expr::Mul>) {
          return binary(n.left, n.right, type_multiplication<D>);
        } else if constexpr (std::is_same_v<N, expr::Div>) {
          return binary(n.left, n.right, type_division<D>);
        } else if constexpr (std::is_same_v<N, expr::Quotient> ||
                             std::is_same_v<N, expr::Remainder>) {
          return binary(n.left, n.right, type_quotient_remainder<D>);
        } else if constexpr (std::is_same_v<N, expr::Ordinal>) {
          return unary(n.value, type_ordinal<D>);
        } else if constexpr (std::is_same_v<N, expr::ToReal>) {
          return unary(n.value, type_to_real<D>);
        } else if constexpr (std::is_same_v<N, expr::ToInteger>) {
          return unary(n.value, type_to_integer<D>);
        } else if constexpr (std::is_same_v<N, expr::PowI>) {
          return unary(n.base, [&n](T t) { return type_integer_power(std::move(t), n.exponent); });
        } else if constexpr (std::is_same_v<N, expr::UnaryMath>) {
          return unary(n.value, [&n](T t) { return type_unary_math(n.function, std::move(t)); });
        } else if constexpr (std::is_same_v<N, expr::Array>) {
          auto elements = fetch.list(n.elements);
          if (!elements) return UntypedNode{};
          return from_rule<D>(type_array(std::move(*elements)));
        } else if constexpr (std::is_same_v<N, expr::Index>) {
          return unary(n.value, [&n](T t) { return type_index(std::move(t), n.index); });
        } else if constexpr (std::is_same_v<N, expr::Complex>) {
          return binary(n.real, n.imag, type_complex_construction<D>);
        } else if constexpr (std::is_same_v<N, expr::Not>) {
          return unary(n.value, type_not<D>);
        } else if constexpr (std::is_same_v<N, expr::And> || std::is_same_v<N, expr::Or>) {
          return binary(n.left, n.right, type_and_or<D>);
        } else if constexpr (std::is_same_v<N, expr::Compare>) {
          return binary(n.left, n.right, [&n](T l, T r) {
            return type_comparison(std::move(l), n.comparison, std::move(r));
          });
        } else if constexpr (std::is_same_v<N, expr::Select>) {
          auto condition = fetch.one(n.condition);
          auto then_value = fetch.one(n.then_value);
          auto else_value = fetch.one(n.else_value);
          if (!condition || !then_value || !else_value) return UntypedNode{};
          return from_rule<D>(
              type_select(std::move(*condition), std::move(*then_value), std::move(*else_value)));
        } else if constexpr (std::is_same_v<N, expr::Require>) {
          return binary(n.condition, n.value, type_require<D>);
        } else if constexpr (std::is_same_v<N, expr::Gradient>) {
          return unary(n.value, type_gradient<D>);
        } else if constexpr (std::is_same_v<N, expr::Divergence>) {
          return unary(n.value, type_divergence<D>);
        } else if constexpr (std::is_same_v<N, expr::SymmetricPart>) {
          return unary(n.value, type_symmetric_part<D>);
        } else if constexpr (std::is_same_v<N, expr::IsotropicLift>) {
          return unary(n.value, type_isotropic_lift<D>);
        } else if constexpr (std::is_same_v<N, expr::Trace> ||
                             std::is_same_v<N, expr::NormalComponent>) {
          auto operand = fetch.one(n.value);
          if (!operand) return UntypedNode{};
          return from_rule<D>(type_boundary_operator(std::move(*operand),
                                                     boundaries.domain_support(n.on),
                                                     std::is_same_v<N, expr::NormalComponent>));
        } else if constexpr (std::is_same_v<N, expr::PureOperatorApplication>) {
          auto arguments = fetch.list(n.arguments);
          if (!arguments) return UntypedNode{};
          const PureOperatorDefinition* definition = ZT_TRY(applied_definition(dag, n));
          auto instance = instantiate_pure_operator<T>(*definition, std::span<const T>(*arguments));
          if (!instance) {
            return KernelTypingError<D>::pure_operator_application(instance.error());
          }
          return std::move(instance->result_type);
        } else if constexpr (std::is_same_v<N, expr::CoordinatePartial>) {
          // The coordinate is checked on the graph before any operand is fetched.
          if (!coordinate_symbol(dag, n.wrt)) {
            return KernelTypingError<D>(Kind::CoordinatePartialRequiresCoordinate);
          }
          return binary(n.value, n.wrt, type_coordinate_partial<D>);
        } else if constexpr (std::is_same_v<N, expr::Evaluate>) {
          return type_point_evaluation<D>(dag, n, fetch.earlier());
        } else if constexpr (std::is_same_v<N, expr::FiniteUnary>) {
          return unary(n.value, [&n](T t) { return type_finite_unary(std::move(t), n.op); });
        } else if constexpr (std::is_same_v<N, expr::FiniteBinary>) {
          return binary(n.left, n.right, [&n](T l, T r) {
            return type_finite_binary(std::move(l), n.op, std::move(r));
          });
        } else if constexpr (std::is_same_v<N, expr::Pullback>) {
          return type_pullback<D>(dag, n, fetch.earlier());
        } else if constexpr (std::is_same_v<N, expr::CoordinateMapFactor>) {
          return type_coordinate_map_factor<D>(dag, n, fetch.earlier());
        } else {
          static_assert(std::is_same_v<N, expr::CoordinateMapFactorAction>);
          return type_coordinate_map_factor_action<D>(dag, n, fetch.earlier());
        }
      },
      node.kind);
}

#define ZT_INSTANTIATE_DISPATCH(D)                                               \
  template core::Expected<OperatorNodeOutcome<D>> infer_operator_node_type(          \
      const ExprDag&, ExprId, std::span<const std::optional<ExpressionType<D>>>, \
      const BoundaryScopeLookup<D>&);

ZT_INSTANTIATE_DISPATCH(UnnamedDomain)
ZT_INSTANTIATE_DISPATCH(core::RawId)
ZT_INSTANTIATE_DISPATCH(NamedDomain)

#undef ZT_INSTANTIATE_DISPATCH

}  // namespace zentar::schema
