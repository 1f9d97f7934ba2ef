#pragma once
// The nodes of the kernel's expression graph: 39 kinds addressed by dense
// 32-bit ids, each naming its operands by id. Graphs are made only by
// ExprDagBuilder (expr_dag.hpp), which checks that every operand exists
// before the node that uses it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/box.hpp"
#include "core/variant.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// Index of a node in its graph, in the order of appending.
using ExprId = std::uint32_t;

// Every id must fit 32 bits on every platform.
inline constexpr std::uint64_t kMaxExprNodes = std::uint64_t{1} << 32;

// Node ids of the semantic graph (not operands): clocks, supports, the ids a
// symbol names.
using SemanticNodeId = core::Ulid;

// An (id, id) pair of a coordinate binding: the target coordinate and its
// assignment.
using ExprIdPair = std::pair<ExprId, ExprId>;

enum class EvaluationSide : std::uint8_t { Lower = 0, Upper = 1 };

enum class CoordinateMapFactorKind : std::uint8_t {
  SignedJacobian = 0,
  VolumeScale = 1,
  Orientation = 2,
};

enum class FiniteUnaryKind : std::uint8_t {
  Transpose = 0,
  MatrixTrace = 1,
  Determinant = 2,
  Inverse = 3,
  Adjoint = 4,
  Permutation = 5,
};

// `order` (two slot numbers) belongs to Permutation only and takes no part
// in the equality of the other kinds.
struct FiniteUnaryOp {
  FiniteUnaryKind kind = FiniteUnaryKind::Transpose;
  std::array<std::uint8_t, 2> order{};
  friend constexpr bool operator==(const FiniteUnaryOp& a, const FiniteUnaryOp& b) {
    return a.kind == b.kind && (a.kind != FiniteUnaryKind::Permutation || a.order == b.order);
  }
};

enum class FiniteBinaryOp : std::uint8_t {
  Apply = 0,
  Compose = 1,
  Pair = 2,
  TensorProduct = 3,
};

// The names the model envelope stores.
std::string_view comparison_name(Comparison comparison);
std::string_view evaluation_side_name(EvaluationSide side);
std::string_view coordinate_map_factor_kind_name(CoordinateMapFactorKind kind);
std::string_view finite_unary_op_name(const FiniteUnaryOp& op);
std::string_view finite_binary_op_name(FiniteBinaryOp op);

// What a Symbol node stands for; every id is a semantic-graph node id.
namespace symbol {
#define ZT_EXPR_SYMBOL_ID(Name)                                           \
  struct Name {                                                           \
    SemanticNodeId id;                                                    \
    friend constexpr bool operator==(const Name&, const Name&) = default; \
  };
ZT_EXPR_SYMBOL_ID(Field)
struct Derivative {
  SemanticNodeId id;
  std::uint32_t order = 0;
  friend constexpr bool operator==(const Derivative&, const Derivative&) = default;
};
ZT_EXPR_SYMBOL_ID(Pre)
ZT_EXPR_SYMBOL_ID(Next)
ZT_EXPR_SYMBOL_ID(Parameter)
ZT_EXPR_SYMBOL_ID(Observable)
ZT_EXPR_SYMBOL_ID(Port)
ZT_EXPR_SYMBOL_ID(Across)
ZT_EXPR_SYMBOL_ID(Through)
ZT_EXPR_SYMBOL_ID(PortTrace)
ZT_EXPR_SYMBOL_ID(PortFlux)
#undef ZT_EXPR_SYMBOL_ID
struct Coordinate {
  SemanticNodeId support;
  SemanticNodeId factor;
  std::uint64_t axis = 0;
  friend constexpr bool operator==(const Coordinate&, const Coordinate&) = default;
};
struct Time {
  friend constexpr bool operator==(const Time&, const Time&) = default;
};
}  // namespace symbol

// The variant index is the variant number (Field 0 ... Time 12).
struct ExprSymbol {
  std::variant<symbol::Field, symbol::Derivative, symbol::Pre, symbol::Next, symbol::Parameter,
               symbol::Observable, symbol::Port, symbol::Across, symbol::Through, symbol::PortTrace,
               symbol::PortFlux, symbol::Coordinate, symbol::Time>
      value;
  friend bool operator==(const ExprSymbol&, const ExprSymbol&) = default;
};

std::size_t hash_expr_symbol(const ExprSymbol& symbol);
// The variant name and its fields: "Field(<ULID>)", "Derivative(<ULID>, 2)",
// "Coordinate { support: <ULID>, factor: <ULID>, axis: 1 }", "Time".
std::string debug_expr_symbol(const ExprSymbol& symbol);

// The node kinds. `id` fields are operands; SemanticNodeId fields are not.
namespace expr {
struct CoordinateMapFactorAction {
  ExprId value = 0;  // the map factor
  ExprId parameter = 0;
  std::vector<ExprId> directions;
  friend bool operator==(const CoordinateMapFactorAction&,
                         const CoordinateMapFactorAction&) = default;
};
struct CoordinateMapFactor {
  CoordinateMapFactorKind factor = CoordinateMapFactorKind::SignedJacobian;
  std::vector<ExprId> source;
  std::vector<ExprIdPair> at;
  friend bool operator==(const CoordinateMapFactor&, const CoordinateMapFactor&) = default;
};
struct Pullback {
  ExprId value = 0;
  std::vector<ExprId> source;
  std::vector<ExprIdPair> at;
  friend bool operator==(const Pullback&, const Pullback&) = default;
};
struct Evaluate {
  ExprId value = 0;
  std::vector<ExprIdPair> at;
  std::optional<EvaluationSide> side;
  friend bool operator==(const Evaluate&, const Evaluate&) = default;
};
struct Require {
  ExprId condition = 0;
  ExprId value = 0;
  friend bool operator==(const Require&, const Require&) = default;
};
struct Select {
  ExprId condition = 0;
  ExprId then_value = 0;
  ExprId else_value = 0;
  friend bool operator==(const Select&, const Select&) = default;
};
struct Compare {
  Comparison comparison = Comparison::Equal;
  ExprId left = 0;
  ExprId right = 0;
  friend bool operator==(const Compare&, const Compare&) = default;
};
// Boxed so that a literal (a whole value type) does not widen every node.
struct Constant {
  core::Box<core::ValueLiteral> value;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Symbol {
  ExprSymbol symbol;
  friend bool operator==(const Symbol&, const Symbol&) = default;
};
struct Array {
  std::vector<ExprId> elements;  // non-empty
  friend bool operator==(const Array&, const Array&) = default;
};
struct Index {
  ExprId value = 0;
  std::uint32_t index = 0;  // a component number, not an id
  friend bool operator==(const Index&, const Index&) = default;
};
struct Complex {
  ExprId real = 0;
  ExprId imag = 0;
  friend bool operator==(const Complex&, const Complex&) = default;
};
struct Sample {
  ExprId value = 0;
  SemanticNodeId clock;  // a ClockDomain
  friend bool operator==(const Sample&, const Sample&) = default;
};
struct PowI {
  ExprId base = 0;
  std::int32_t exponent = 0;  // a number, not an id
  friend bool operator==(const PowI&, const PowI&) = default;
};
struct UnaryMath {
  UnaryMathFunction function = UnaryMathFunction::Sin;
  ExprId value = 0;
  friend bool operator==(const UnaryMath&, const UnaryMath&) = default;
};
struct FiniteUnary {
  ExprId value = 0;
  FiniteUnaryOp op;
  friend bool operator==(const FiniteUnary&, const FiniteUnary&) = default;
};
struct FiniteBinary {
  ExprId left = 0;
  ExprId right = 0;
  FiniteBinaryOp op = FiniteBinaryOp::Apply;
  friend bool operator==(const FiniteBinary&, const FiniteBinary&) = default;
};
struct CoordinatePartial {
  ExprId value = 0;
  ExprId wrt = 0;
  friend bool operator==(const CoordinatePartial&, const CoordinatePartial&) = default;
};
struct Trace {
  ExprId value = 0;
  SemanticNodeId on;
  friend bool operator==(const Trace&, const Trace&) = default;
};
struct NormalComponent {
  ExprId value = 0;
  SemanticNodeId on;
  friend bool operator==(const NormalComponent&, const NormalComponent&) = default;
};
// Appended only through add_pure_operator_application, which interns the
// definition in the graph's table under `definition`.
struct PureOperatorApplication {
  PureOperatorDigest definition{};
  std::vector<ExprId> arguments;  // exactly the definition's formal count
  friend bool operator==(const PureOperatorApplication&, const PureOperatorApplication&) = default;
};

#define ZT_EXPR_UNARY(Name)                                               \
  struct Name {                                                           \
    ExprId value = 0;                                                     \
    friend constexpr bool operator==(const Name&, const Name&) = default; \
  };
#define ZT_EXPR_BINARY(Name)                                              \
  struct Name {                                                           \
    ExprId left = 0;                                                      \
    ExprId right = 0;                                                     \
    friend constexpr bool operator==(const Name&, const Name&) = default; \
  };
ZT_EXPR_UNARY(Not)
ZT_EXPR_BINARY(And)
ZT_EXPR_BINARY(Or)
ZT_EXPR_UNARY(Hold)
ZT_EXPR_UNARY(Neg)
ZT_EXPR_BINARY(Add)
ZT_EXPR_BINARY(Sub)
ZT_EXPR_BINARY(Mul)
ZT_EXPR_BINARY(Div)
ZT_EXPR_BINARY(Quotient)
ZT_EXPR_BINARY(Remainder)
ZT_EXPR_UNARY(Ordinal)
ZT_EXPR_UNARY(ToReal)
ZT_EXPR_UNARY(ToInteger)
ZT_EXPR_UNARY(Gradient)
ZT_EXPR_UNARY(Divergence)
ZT_EXPR_UNARY(SymmetricPart)
ZT_EXPR_UNARY(IsotropicLift)
#undef ZT_EXPR_UNARY
#undef ZT_EXPR_BINARY
}  // namespace expr

// One node. The variant index is the kind index every dispatch over nodes
// uses (CoordinateMapFactorAction 0 ... PureOperatorApplication 38).
struct ExprNode {
  core::Variant<expr::CoordinateMapFactorAction, expr::CoordinateMapFactor, expr::Pullback,
                expr::Evaluate, expr::Require, expr::Select, expr::Compare, expr::Not, expr::And,
                expr::Or, expr::Constant, expr::Symbol, expr::Array, expr::Index, expr::Complex,
                expr::Sample, expr::Hold, expr::Neg, expr::Add, expr::Sub, expr::Mul, expr::Div,
                expr::Quotient, expr::Remainder, expr::Ordinal, expr::ToReal, expr::ToInteger,
                expr::PowI, expr::UnaryMath, expr::FiniteUnary, expr::FiniteBinary, expr::Gradient,
                expr::CoordinatePartial, expr::Divergence, expr::SymmetricPart, expr::IsotropicLift,
                expr::Trace, expr::NormalComponent, expr::PureOperatorApplication>
      kind;
  friend bool operator==(const ExprNode&, const ExprNode&) = default;
};

inline constexpr std::size_t kExprNodeKindCount = 39;

// The kind name ("Add", "PureOperatorApplication").
std::string_view expr_node_kind_name(const ExprNode& node);

// The operands in field order: list fields in list order, each (id, id)
// pair first then second. The builder checks operands in this order.
std::vector<ExprId> expr_node_operands(const ExprNode& node);

// The first operand (in field order) that is not below `count`, if any.
std::optional<ExprId> first_operand_not_below(const ExprNode& node, std::uint64_t count);

}  // namespace zentar::schema

template <>
struct std::hash<zentar::schema::ExprSymbol> {
  std::size_t operator()(const zentar::schema::ExprSymbol& symbol) const noexcept {
    return zentar::schema::hash_expr_symbol(symbol);
  }
};

// Copy, move, destruction and == of these kinds are compiled once, in
// expr_node.cpp.
namespace zentar {
extern template class core::Variant<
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
