#include "schema/kernel/typing/regularity.hpp"

#include <limits>
#include <type_traits>
#include <variant>

#include "core/reserve.hpp"
#include "schema/kernel/pure_operator/tensor.hpp"

namespace zentar::schema {
namespace {

using namespace regularity;
using Kind = KernelTypingErrorKind;

bool has(RegularityFlags flags, RegularityFlags flag) {
  return (flags & flag) != 0;
}

RegularityFlags smooth_or_none(RegularityFlags op) {
  return has(op, kSmooth) ? kSmoothValue : 0;
}

// Linear operations keep smoothness, or at least a full trace.
RegularityFlags linear_rule(RegularityFlags op) {
  if (has(op, kSmooth)) return kSmoothValue;
  return has(op, kFullTrace) ? kH1 : 0;
}

template <class D>
bool is_scalar_value(const ExpressionType<D>& type) {
  return type.value_type.shape.extents.empty();
}

// The `dimensions` of a support that is not Coordinates.
template <class D>
std::optional<std::uint64_t> spatial_dimensions(const ExpressionSupport<D>& support) {
  return std::visit(
      [](const auto& s) -> std::optional<std::uint64_t> {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, support::Coordinates<D>>) {
          return std::nullopt;
        } else {
          return s.dimensions;
        }
      },
      support.value);
}

// One node's base flags, the trace error it raises, and whether it admits a
// weak operand.
template <class D>
struct NodeRegularity {
  RegularityFlags flags = 0;
  std::optional<KernelTypingError<D>> error;
  bool admits_weak = false;
};

}  // namespace

RegularityFlags regularity_flags(SpatialRegularity regularity) {
  switch (regularity) {
    case SpatialRegularity::H1:
      return kH1;
    case SpatialRegularity::HCurl:
      return kTangentialTrace;
    case SpatialRegularity::HDiv:
      return kNormalTrace;
    case SpatialRegularity::Smooth:
      return kSmoothValue;
    default:
      return 0;
  }
}

template <class D>
core::Expected<std::optional<KernelTypingError<D>>> check_node_regularity(
    RegularityState& state, const ExprDag& dag, ExprId index,
    std::span<const ExpressionType<D>> types, const RegularitySource& source) {
  if (index >= dag.nodes().size() || index >= types.size() || state.flags.size() != index) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", "regularity is checked once per node in id order"));
  }
  const ExprNode& node = dag.nodes()[index];
  const ExpressionType<D>& type = types[index];
  const std::vector<ExprId> operands = expr_node_operands(node);
  for (const ExprId operand : operands) {
    if (operand >= index) {
      return std::unexpected(core::new_error_diagnostic("ZT0002", "operands precede their node"));
    }
  }
  const auto flags_of = [&state](ExprId id) { return state.flags[id]; };
  bool weak_operand = false;
  for (const ExprId operand : operands)
    weak_operand = weak_operand || has(flags_of(operand), kWeakTrace);

  using Result = core::Expected<NodeRegularity<D>>;
  auto visited = std::visit(
      [&](const auto& n) -> Result {
        using N = std::decay_t<decltype(n)>;
        NodeRegularity<D> out;
        if constexpr (std::is_same_v<N, expr::Constant>) {
          out.flags = kAll;
        } else if constexpr (std::is_same_v<N, expr::Symbol>) {
          if (!type.support || std::holds_alternative<symbol::Parameter>(n.symbol.value) ||
              std::holds_alternative<symbol::Time>(n.symbol.value)) {
            out.flags = kAll;
          } else if (std::holds_alternative<symbol::Coordinate>(n.symbol.value)) {
            out.flags = kSmoothValue;
          } else {
            out.flags = regularity_flags(source.symbol_spatial_regularity(index, n.symbol));
          }
        } else if constexpr (std::is_same_v<N, expr::Select>) {
          out.flags = types[n.condition].support
                          ? 0
                          : RegularityFlags(flags_of(n.then_value) & flags_of(n.else_value));
        } else if constexpr (std::is_same_v<N, expr::Array>) {
          RegularityFlags common = kAll;
          for (const ExprId element : n.elements) common &= flags_of(element);
          out.flags = linear_rule(common);
          out.admits_weak = true;
        } else if constexpr (std::is_same_v<N, expr::Index> ||
                             std::is_same_v<N, expr::SymmetricPart> ||
                             std::is_same_v<N, expr::IsotropicLift>) {
          out.flags = linear_rule(flags_of(n.value));
          out.admits_weak = true;
        } else if constexpr (std::is_same_v<N, expr::Complex>) {
          out.flags = linear_rule(flags_of(n.real) & flags_of(n.imag));
          out.admits_weak = true;
        } else if constexpr (std::is_same_v<N, expr::Neg>) {
          out.flags = flags_of(n.value);
          out.admits_weak = true;
        } else if constexpr (std::is_same_v<N, expr::Add> || std::is_same_v<N, expr::Sub>) {
          out.flags = flags_of(n.left) & flags_of(n.right);
          out.admits_weak = true;
        } else if constexpr (std::is_same_v<N, expr::Mul>) {
          const RegularityFlags l = flags_of(n.left);
          const RegularityFlags r = flags_of(n.right);
          const bool smooth_left = has(l, kSmooth) && is_scalar_value(types[n.left]);
          const bool smooth_right = has(r, kSmooth) && is_scalar_value(types[n.right]);
          if (smooth_left) {
            out.flags = r & ~kSpatiallyConstant;
          } else if (smooth_right) {
            out.flags = l & ~kSpatiallyConstant;
          } else {
            out.flags = has(l, kSmooth) && has(r, kSmooth) ? kSmoothValue : 0;
          }
          if (has(l, kSpatiallyConstant) && has(r, kSpatiallyConstant)) {
            out.flags |= kSpatiallyConstant;
          }
          out.admits_weak = smooth_left || smooth_right;
        } else if constexpr (std::is_same_v<N, expr::Div>) {
          const bool constant_denominator = has(flags_of(n.right), kSpatiallyConstant);
          out.flags = constant_denominator ? flags_of(n.left) : 0;
          out.admits_weak = constant_denominator;
        } else if constexpr (std::is_same_v<N, expr::PowI>) {
          const RegularityFlags op = flags_of(n.base);
          out.flags = n.exponent == 0   ? kAll
                      : n.exponent == 1 ? op
                      : n.exponent >= 2 ? smooth_or_none(op)
                                        : RegularityFlags{0};
        } else if constexpr (std::is_same_v<N, expr::UnaryMath>) {
          const RegularityFlags op = flags_of(n.value);
          switch (n.function) {
            case UnaryMathFunction::Sin:
            case UnaryMathFunction::Cos:
            case UnaryMathFunction::Exp:
            case UnaryMathFunction::Abs2:
              out.flags = smooth_or_none(op);
              break;
            case UnaryMathFunction::Conj:
            case UnaryMathFunction::Real:
            case UnaryMathFunction::Imag:
              out.flags = op;
              out.admits_weak = true;
              break;
            case UnaryMathFunction::Abs:
              out.flags = has(op, kFullTrace) ? kH1 : 0;
              break;
            default:
              out.flags = 0;
          }
        } else if constexpr (std::is_same_v<N, expr::FiniteUnary>) {
          const RegularityFlags op = flags_of(n.value);
          switch (n.op.kind) {
            case FiniteUnaryKind::Determinant:
              out.flags = smooth_or_none(op);
              break;
            case FiniteUnaryKind::Inverse:
              out.flags = 0;
              break;
            default:
              out.flags = linear_rule(op);
              out.admits_weak = true;
          }
        } else if constexpr (std::is_same_v<N, expr::Gradient> ||
                             std::is_same_v<N, expr::Divergence> ||
                             std::is_same_v<N, expr::CoordinatePartial>) {
          out.flags = smooth_or_none(flags_of(n.value));
        } else if constexpr (std::is_same_v<N, expr::Trace>) {
          const RegularityFlags op = flags_of(n.value);
          if (!has(op, kFullTrace))
            out.error = KernelTypingError<D>(Kind::TraceRegularityInsufficient);
          out.flags = smooth_or_none(op);
        } else if constexpr (std::is_same_v<N, expr::NormalComponent>) {
          const RegularityFlags op = flags_of(n.value);
          const auto& from = types[n.value].support;
          const bool changes = from != type.support;
          if (changes && !has(op, kNormalTrace)) {
            out.error = KernelTypingError<D>(Kind::TraceRegularityInsufficient);
          }
          out.flags = smooth_or_none(op);
          if (changes && !has(op, kFullTrace)) out.flags |= kWeakTrace;
          out.admits_weak = !changes;
        } else if constexpr (std::is_same_v<N, expr::PureOperatorApplication>) {
          const PureOperatorDefinition* definition = ZT_TRY(applied_definition(dag, n));
          RegularityFlags common = kAll;
          for (const ExprId argument : n.arguments) common &= flags_of(argument);
          auto cached = state.definitions.find(n.definition);
          if (cached == state.definitions.end()) {
            cached =
                state.definitions.emplace(n.definition, pure_operator_polynomial_class(*definition))
                    .first;
          }
          const PolynomialClass polynomial = cached->second;
          if (polynomial.polynomial && has(common, kSmooth)) {
            out.flags = kSmoothValue;
          } else if (polynomial.polynomial && polynomial.degree <= 1 && has(common, kFullTrace)) {
            out.flags = kH1;
          }
          // The curl of an H(curl) value has a normal trace.
          if (n.arguments.size() == 1 && types[n.arguments[0]].support) {
            const auto dimensions = spatial_dimensions(*types[n.arguments[0]].support);
            if (dimensions && *dimensions <= std::numeric_limits<std::uint32_t>::max() &&
                has(flags_of(n.arguments[0]), kTangentialTrace)) {
              const auto curl = gradient_curl_operator(static_cast<std::uint32_t>(*dimensions), 1);
              if (curl && *curl == *definition) out.flags |= kNormalTrace;
            }
          }
          out.admits_weak = polynomial.polynomial && polynomial.degree <= 1;
        }
        // Every other kind has no regularity to offer and admits no weak operand.
        return out;
      },
      node.kind);
  if (!visited) return std::unexpected(std::move(visited).error());
  NodeRegularity<D>& result = *visited;
  if (!weak_operand) {
    if (!type.support) result.flags = kAll;
  } else {
    if (!result.admits_weak && !result.error) {
      result.error = KernelTypingError<D>(Kind::WeakTraceOperationUnsupported);
    }
    result.flags |= kWeakTrace;
  }
  state.flags.push_back(result.flags);
  return std::move(result.error);
}

template <class D>
core::Expected<std::vector<std::pair<ExprId, KernelTypingError<D>>>> regularity_failures(
    const ExprDag& dag, std::span<const ExpressionType<D>> types, const RegularitySource& source) {
  std::vector<std::pair<ExprId, KernelTypingError<D>>> failures;
  bool any_trace = false;
  for (const ExprNode& node : dag.nodes()) {
    any_trace = any_trace || std::holds_alternative<expr::Trace>(node.kind) ||
                std::holds_alternative<expr::NormalComponent>(node.kind);
  }
  if (!any_trace) return failures;
  RegularityState state;
  ZT_TRY_VOID(core::try_reserve(state.flags, dag.nodes().size(), "regularity flags"));
  for (std::size_t i = 0; i < dag.nodes().size(); ++i) {
    const auto index = static_cast<ExprId>(i);  // graphs hold at most 2^32 nodes
    auto error = ZT_TRY(check_node_regularity<D>(state, dag, index, types, source));
    if (error) failures.emplace_back(index, std::move(*error));
  }
  return failures;
}

#define ZT_INSTANTIATE_REGULARITY(D)                                                  \
  template core::Expected<std::optional<KernelTypingError<D>>> check_node_regularity( \
      RegularityState&, const ExprDag&, ExprId, std::span<const ExpressionType<D>>,   \
      const RegularitySource&);                                                       \
  template core::Expected<std::vector<std::pair<ExprId, KernelTypingError<D>>>>       \
  regularity_failures(const ExprDag&, std::span<const ExpressionType<D>>,             \
                      const RegularitySource&);

ZT_INSTANTIATE_REGULARITY(UnnamedDomain)
ZT_INSTANTIATE_REGULARITY(core::RawId)
ZT_INSTANTIATE_REGULARITY(NamedDomain)

#undef ZT_INSTANTIATE_REGULARITY

}  // namespace zentar::schema
