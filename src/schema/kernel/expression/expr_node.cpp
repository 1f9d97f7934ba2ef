#include "schema/kernel/expression/expr_node.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "core/overloaded.hpp"

namespace zentar::schema {

namespace {

using core::Overloaded;

// Calls `f` on each operand of `node` in field order until it returns false;
// returns false when stopped early.
template <class F>
bool each_operand(const ExprNode& node, F&& f) {
  const auto list = [&f](const std::vector<ExprId>& ids) {
    for (ExprId id : ids) {
      if (!f(id)) return false;
    }
    return true;
  };
  const auto pairs = [&f](const std::vector<ExprIdPair>& at) {
    for (const auto& [first, second] : at) {
      if (!f(first) || !f(second)) return false;
    }
    return true;
  };
  return std::visit(
      Overloaded{
          [&](const expr::CoordinateMapFactorAction& n) {
    return f(n.value) && f(n.parameter) && list(n.directions);
          },
          [&](const expr::CoordinateMapFactor& n) {
    return list(n.source) && pairs(n.at); },
          [&](const expr::Pullback& n) {
    return f(n.value) && list(n.source) && pairs(n.at); },
          [&](const expr::Evaluate& n) {
    return f(n.value) && pairs(n.at); },
          [&](const expr::Require& n) {
    return f(n.condition) && f(n.value); },
          [&](const expr::Select& n) {
    return f(n.condition) && f(n.then_value) && f(n.else_value);
          },
          [&](const expr::Compare& n) {
    return f(n.left) && f(n.right); },
          [&](const expr::Constant&) {
    return true; },
          [&](const expr::Symbol&) {
    return true; },
          [&](const expr::Array& n) {
    return list(n.elements); },
          [&](const expr::Index& n) {
    return f(n.value); },
          [&](const expr::Complex& n) {
    return f(n.real) && f(n.imag); },
          [&](const expr::Sample& n) {
    return f(n.value); },
          [&](const expr::PowI& n) {
    return f(n.base); },
          [&](const expr::UnaryMath& n) {
    return f(n.value); },
          [&](const expr::FiniteUnary& n) {
    return f(n.value); },
          [&](const expr::FiniteBinary& n) {
    return f(n.left) && f(n.right); },
          [&](const expr::CoordinatePartial& n) {
    return f(n.value) && f(n.wrt); },
          [&](const expr::Trace& n) {
    return f(n.value); },
          [&](const expr::NormalComponent& n) {
    return f(n.value); },
          [&](const expr::PureOperatorApplication& n) {
    return list(n.arguments); },
          // The generated one- and two-operand kinds.
          [&]<class T>(const T& n)
            requires requires { n.left;
}
{ return f(n.left) && f(n.right); }
, [&]<class T>(const T& n) requires requires {
  n.value;
}
{ return f(n.value); }
,
}  // namespace
,
      node.kind);
}  // namespace zentar::schema

constexpr std::array<std::string_view, kExprNodeKindCount> kKindNames = {
    "CoordinateMapFactorAction",
    "CoordinateMapFactor",
    "Pullback",
    "Evaluate",
    "Require",
    "Select",
    "Compare",
    "Not",
    "And",
    "Or",
    "Constant",
    "Symbol",
    "Array",
    "Index",
    "Complex",
    "Sample",
    "Hold",
    "Neg",
    "Add",
    "Sub",
    "Mul",
    "Div",
    "Quotient",
    "Remainder",
    "Ordinal",
    "ToReal",
    "ToInteger",
    "PowI",
    "UnaryMath",
    "FiniteUnary",
    "FiniteBinary",
    "Gradient",
    "CoordinatePartial",
    "Divergence",
    "SymmetricPart",
    "IsotropicLift",
    "Trace",
    "NormalComponent",
    "PureOperatorApplication",
};
static_assert(std::variant_size_v<decltype(ExprNode::kind)> == kExprNodeKindCount);

constexpr std::array<std::string_view, 13> kSymbolNames = {
    "Field",  "Derivative", "Pre",       "Next",     "Parameter",  "Observable", "Port",
    "Across", "Through",    "PortTrace", "PortFlux", "Coordinate", "Time"};
static_assert(std::variant_size_v<decltype(ExprSymbol::value)> == kSymbolNames.size());

template <class E, std::size_t N>
std::string_view enum_name(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view{};
}

std::size_t mix(std::size_t seed, std::uint64_t value) {
  // 64-bit variant of the boost hash_combine step.
  return seed ^
         (std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t mix(std::size_t seed, const core::Ulid& ulid) {
  return mix(mix(seed, ulid.high), ulid.low);
}

}  // namespace

std::string_view comparison_name(Comparison comparison) {
  static constexpr std::array<std::string_view, 6> kNames = {
      "equal", "not-equal", "less", "less-equal", "greater", "greater-equal"};
  return enum_name(kNames, comparison);
}

std::string_view evaluation_side_name(EvaluationSide side) {
  static constexpr std::array<std::string_view, 2> kNames = {"lower", "upper"};
  return enum_name(kNames, side);
}

std::string_view coordinate_map_factor_kind_name(CoordinateMapFactorKind kind) {
  static constexpr std::array<std::string_view, 3> kNames = {"signed_jacobian", "volume_scale",
                                                             "orientation"};
  return enum_name(kNames, kind);
}

std::string_view finite_unary_op_name(const FiniteUnaryOp& op) {
  static constexpr std::array<std::string_view, 6> kNames = {
      "finite-transpose", "finite-matrix-trace", "finite-determinant",
      "finite-inverse",   "finite-adjoint",      "finite-permutation"};
  return enum_name(kNames, op.kind);
}

std::string_view finite_binary_op_name(FiniteBinaryOp op) {
  static constexpr std::array<std::string_view, 4> kNames = {
      "finite-apply", "finite-compose", "finite-pair", "finite-tensor-product"};
  return enum_name(kNames, op);
}

std::size_t hash_expr_symbol(const ExprSymbol& symbol) {
  const std::size_t seed = mix(0, symbol.value.index());
  return std::visit(Overloaded{
                        [&](const symbol::Derivative& s) { return mix(mix(seed, s.id), s.order); },
                        [&](const symbol::Coordinate& s) {
                          return mix(mix(mix(seed, s.support), s.factor), s.axis);
                        },
                        [&](const symbol::Time&) { return seed; },
                        [&](const auto& s) { return mix(seed, s.id); },
                    },
                    symbol.value);
}

std::string debug_expr_symbol(const ExprSymbol& symbol) {
  const std::string_view name = kSymbolNames[symbol.value.index()];
  return std::visit(
      Overloaded{
          [&](const symbol::Derivative& s) {
            return fmt::format("{}({}, {})", name, core::ulid_text(s.id), s.order);
          },
          [&](const symbol::Coordinate& s) {
            return fmt::format("{} {{ support: {}, factor: {}, axis: {} }}", name,
                               core::ulid_text(s.support), core::ulid_text(s.factor), s.axis);
          },
          [&](const symbol::Time&) { return std::string(name); },
          [&](const auto& s) { return fmt::format("{}({})", name, core::ulid_text(s.id)); },
      },
      symbol.value);
}

std::string_view expr_node_kind_name(const ExprNode& node) {
  return kKindNames[node.kind.index()];
}

std::vector<ExprId> expr_node_operands(const ExprNode& node) {
  std::vector<ExprId> operands;
  each_operand(node, [&operands](ExprId id) {
    operands.push_back(id);
    return true;
  });
  return operands;
}

std::optional<ExprId> first_operand_not_below(const ExprNode& node, std::uint64_t count) {
  std::optional<ExprId> found;
  each_operand(node, [&found, count](ExprId id) {
    if (id < count) return true;
    found = id;
    return false;
  });
  return found;
}

}  // namespace zentar::schema

namespace zentar {
template class core::Variant<
    schema::expr::CoordinateMapFactorAction, schema::expr::CoordinateMapFactor,
    schema::expr::Pullback, schema::expr::Evaluate, schema::expr::Require, schema::expr::Select,
    schema::expr::Compare, schema::expr::Not, schema::expr::And, schema::expr::Or,
    schema::expr::Constant, schema::expr::Symbol, schema::expr::Array, schema::expr::Index,
    schema::expr::Complex, schema::expr::Sample, schema::expr::Hold, schema::expr::Neg,
    schema::expr::Add, schema::expr::Sub, schema::expr::Mul, schema::expr::Div,
    schema::expr::Quotient, schema::expr::Remainder, schema::expr::Ordinal, schema::expr::ToReal,
    schema::expr::ToInteger, schema::expr::PowI, schema::expr::UnaryMath, schema::expr::FiniteUnary,
    schema::expr::FiniteBinary, schema::expr::Gradient, schema::expr::CoordinatePartial,
    schema::expr::Divergence, schema::expr::SymmetricPart, schema::expr::IsotropicLift,
    schema::expr::Trace, schema::expr::NormalComponent, schema::expr::PureOperatorApplication>;
}  // namespace zentar
