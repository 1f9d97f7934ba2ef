#pragma once
// The expression node of the syntax tree. Every value, equation side,
// initializer, guard, binding and argument of the language is one tree of
// these nodes. Children are owned (boxes and lists); nothing is shared and
// nothing points back, so copy is deep and == is structural.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/core_debug.hpp"
#include "core/debug.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

struct AstExpression;

enum class AstBinaryOperator : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  And,
  Or,
};
enum class AstUnaryOperator : std::uint8_t { Neg, Not };
enum class AstReductionOperator : std::uint8_t { Sum, Product, Min, Max };
enum class CoordinateMapFactorKind : std::uint8_t {
  JacobianDeterminant,
  VolumeJacobian,
  MapOrientation
};
enum class EvaluationSide : std::uint8_t { Lower, Upper };

std::string_view debug_name(AstBinaryOperator value);
std::string_view debug_name(AstUnaryOperator value);
std::string_view debug_name(AstReductionOperator value);
std::string_view debug_name(CoordinateMapFactorKind value);
std::string_view debug_name(EvaluationSide value);
// Source tokens: "+", "and", "sum", "jacobian_determinant", "lower", ...
std::string_view source_token(AstBinaryOperator value);
std::string_view source_token(AstUnaryOperator value);
std::string_view source_token(AstReductionOperator value);
std::string_view source_token(CoordinateMapFactorKind value);
std::string_view source_token(EvaluationSide value);

// One coordinate bound to a point value in an at-list.
struct AstPointBinding {
  NamePath coordinate;
  core::Box<AstExpression> value;
  friend bool operator==(const AstPointBinding&, const AstPointBinding&) = default;
};

struct AstCaseArm {
  NamePath pattern;  // a qualified enum member
  core::Box<AstExpression> value;
  std::optional<core::Box<core::ValueLiteral>> literal;  // the bound member, once bound
  TextRange range;
  friend bool operator==(const AstCaseArm&, const AstCaseArm&) = default;
};

struct AstBoundarySelector {
  std::string member;
  std::string target;
  TextRange range;
  friend bool operator==(const AstBoundarySelector&, const AstBoundarySelector&) = default;
};

// "[member in set]": a bound name running over an index set or boundary family.
struct AstFamilyBinder {
  std::string member;
  NamePath set;
  TextRange range;
  friend bool operator==(const AstFamilyBinder&, const AstFamilyBinder&) = default;
};

struct AstNamedArgument {
  AstComments metadata;
  std::string name;
  core::Box<AstExpression> value;
  TextRange range;
  friend bool operator==(const AstNamedArgument&, const AstNamedArgument&) = default;
};

namespace call_args {
struct Positional {
  std::vector<AstExpression> values;
  friend bool operator==(const Positional&, const Positional&) = default;
};
struct Named {
  std::vector<AstNamedArgument> arguments;
  friend bool operator==(const Named&, const Named&) = default;
};
struct Mixed {
  std::vector<AstExpression> positional;
  std::vector<AstNamedArgument> named;
  friend bool operator==(const Mixed&, const Mixed&) = default;
};
}  // namespace call_args

// Argument values are visited positional first, then named, each in order.
using AstCallArguments = core::Variant<call_args::Positional, call_args::Named, call_args::Mixed>;

namespace expr {
struct CoordinateMapFactor {
  CoordinateMapFactorKind factor;
  std::vector<NamePath> source;
  std::vector<AstPointBinding> points;
  friend bool operator==(const CoordinateMapFactor&, const CoordinateMapFactor&) = default;
};
struct Pullback {
  core::Box<AstExpression> value;
  std::vector<NamePath> source;
  std::vector<AstPointBinding> points;
  friend bool operator==(const Pullback&, const Pullback&) = default;
};
struct Evaluate {
  core::Box<AstExpression> value;
  std::vector<AstPointBinding> points;
  std::optional<EvaluationSide> side;
  friend bool operator==(const Evaluate&, const Evaluate&) = default;
};
struct Partial {
  core::Box<AstExpression> value;
  NamePath wrt;
  std::vector<NamePath> holding;
  friend bool operator==(const Partial&, const Partial&) = default;
};
struct Boolean {
  bool value = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};
struct Number {
  DecimalLiteral value;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Quantity {
  DecimalLiteral number;
  core::Box<AstExpression> unit;
  friend bool operator==(const Quantity&, const Quantity&) = default;
};
struct Array {
  std::vector<AstExpression> values;  // at least one
  friend bool operator==(const Array&, const Array&) = default;
};
struct Tuple {
  std::vector<AstExpression> values;
  friend bool operator==(const Tuple&, const Tuple&) = default;
};
struct Index {
  core::Box<AstExpression> value;
  core::Box<AstExpression> index;
  friend bool operator==(const Index&, const Index&) = default;
};
struct Slice {
  core::Box<AstExpression> value;
  core::Box<AstExpression> lower;
  core::Box<AstExpression> upper;
  friend bool operator==(const Slice&, const Slice&) = default;
};
struct Member {
  core::Box<AstExpression> value;  // an Index, Member or BoundaryPort
  std::string member;
  friend bool operator==(const Member&, const Member&) = default;
};
struct Name {
  std::string name;
  friend bool operator==(const Name&, const Name&) = default;
};
struct Path {
  NamePath path;
  friend bool operator==(const Path&, const Path&) = default;
};
struct BoundaryPort {
  core::Box<NamePath> port;
  core::Box<AstBoundarySelector> selector;
  friend bool operator==(const BoundaryPort&, const BoundaryPort&) = default;
};
struct Unary {
  AstUnaryOperator op;
  core::Box<AstExpression> operand;
  friend bool operator==(const Unary&, const Unary&) = default;
};
struct Binary {
  AstBinaryOperator op;
  core::Box<AstExpression> left;
  core::Box<AstExpression> right;
  friend bool operator==(const Binary&, const Binary&) = default;
};
struct Case {
  core::Box<AstExpression> scrutinee;
  std::vector<AstCaseArm> arms;
  friend bool operator==(const Case&, const Case&) = default;
};
struct Select {
  core::Box<AstExpression> condition;
  core::Box<AstExpression> then_value;
  core::Box<AstExpression> else_value;
  friend bool operator==(const Select&, const Select&) = default;
};
struct Reduction {
  AstReductionOperator op;
  AstFamilyBinder binder;
  core::Box<AstExpression> body;
  friend bool operator==(const Reduction&, const Reduction&) = default;
};
struct Call {
  NamePath callee;
  AstCallArguments arguments;
  friend bool operator==(const Call&, const Call&) = default;
};
}  // namespace expr

// Variant order is fixed: it is the kind index that switches rely on.
using AstExpressionKind =
    core::Variant<expr::CoordinateMapFactor, expr::Pullback, expr::Evaluate, expr::Partial,
                  expr::Boolean, expr::Number, expr::Quantity, expr::Array, expr::Tuple,
                  expr::Index, expr::Slice, expr::Member, expr::Name, expr::Path,
                  expr::BoundaryPort, expr::Unary, expr::Binary, expr::Case, expr::Select,
                  expr::Reduction, expr::Call>;

enum class AstExpressionTag : std::uint8_t {
  CoordinateMapFactor,
  Pullback,
  Evaluate,
  Partial,
  Boolean,
  Number,
  Quantity,
  Array,
  Tuple,
  Index,
  Slice,
  Member,
  Name,
  Path,
  BoundaryPort,
  Unary,
  Binary,
  Case,
  Select,
  Reduction,
  Call,
};

struct AstExpression {
  // Binding slots, filled by the nominal bindings and the native bridge;
  // ignored by validation, kept by copy and equality.
  std::optional<core::Box<core::ValueLiteral>> nominal_value;
  std::optional<core::Box<core::ValueType>> value_type;
  AstExpressionKind kind;
  TextRange range;

  AstExpressionTag tag() const { return static_cast<AstExpressionTag>(kind.index()); }
  friend bool operator==(const AstExpression&, const AstExpression&) = default;
};

// Builds the node with empty binding slots, checks the range, then validates
// the whole tree at level 1.
AstResult<AstExpression> new_checked_expression(AstExpressionKind kind, std::uint32_t start,
                                                std::uint32_t end);
// Validation of a tree whose root stands at `level` (1 for a root).
AstCheck validate_ast_expression(const AstExpression& expression, std::uint32_t level = 1);

// The callee texts that the grammar reads as a structured form (a
// reduction, a partial derivative, a coordinate operator or a coordinate-map
// factor), never as an ordinary call: a Call node naming one would print as
// text that does not parse back, so the validation refuses it.
inline constexpr std::array<std::string_view, 10> kStructuredCallees = {
    "sum",
    "product",
    "partial",
    "evaluate",
    "min",
    "max",
    "pullback",
    "jacobian_determinant",
    "volume_jacobian",
    "map_orientation",
};

// Unchecked node builder: empty binding slots.
AstExpression make_expression(AstExpressionKind kind, TextRange range);

void debug_write(core::DebugOut& out, const AstPointBinding& value);
void debug_write(core::DebugOut& out, const AstCaseArm& value);
void debug_write(core::DebugOut& out, const AstBoundarySelector& value);
void debug_write(core::DebugOut& out, const AstFamilyBinder& value);
void debug_write(core::DebugOut& out, const AstNamedArgument& value);
void debug_write(core::DebugOut& out, const call_args::Positional& value);
void debug_write(core::DebugOut& out, const call_args::Named& value);
void debug_write(core::DebugOut& out, const call_args::Mixed& value);
void debug_write(core::DebugOut& out, const expr::CoordinateMapFactor& value);
void debug_write(core::DebugOut& out, const expr::Pullback& value);
void debug_write(core::DebugOut& out, const expr::Evaluate& value);
void debug_write(core::DebugOut& out, const expr::Partial& value);
void debug_write(core::DebugOut& out, const expr::Boolean& value);
void debug_write(core::DebugOut& out, const expr::Number& value);
void debug_write(core::DebugOut& out, const expr::Quantity& value);
void debug_write(core::DebugOut& out, const expr::Array& value);
void debug_write(core::DebugOut& out, const expr::Tuple& value);
void debug_write(core::DebugOut& out, const expr::Index& value);
void debug_write(core::DebugOut& out, const expr::Slice& value);
void debug_write(core::DebugOut& out, const expr::Member& value);
void debug_write(core::DebugOut& out, const expr::Name& value);
void debug_write(core::DebugOut& out, const expr::Path& value);
void debug_write(core::DebugOut& out, const expr::BoundaryPort& value);
void debug_write(core::DebugOut& out, const expr::Unary& value);
void debug_write(core::DebugOut& out, const expr::Binary& value);
void debug_write(core::DebugOut& out, const expr::Case& value);
void debug_write(core::DebugOut& out, const expr::Select& value);
void debug_write(core::DebugOut& out, const expr::Reduction& value);
void debug_write(core::DebugOut& out, const expr::Call& value);
void debug_write(core::DebugOut& out, const AstExpression& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace call_args {
using lang::debug_write;
}  // namespace call_args
namespace expr {
using lang::debug_write;
}  // namespace expr

}  // namespace zentar::lang

// Copy, move, destruction and == of the kinds are compiled once, in
// expression.cpp.
namespace zentar {
extern template class core::Variant<lang::call_args::Positional, lang::call_args::Named,
                                    lang::call_args::Mixed>;
extern template class core::Variant<
    lang::expr::CoordinateMapFactor, lang::expr::Pullback, lang::expr::Evaluate,
    lang::expr::Partial, lang::expr::Boolean, lang::expr::Number, lang::expr::Quantity,
    lang::expr::Array, lang::expr::Tuple, lang::expr::Index, lang::expr::Slice, lang::expr::Member,
    lang::expr::Name, lang::expr::Path, lang::expr::BoundaryPort, lang::expr::Unary,
    lang::expr::Binary, lang::expr::Case, lang::expr::Select, lang::expr::Reduction,
    lang::expr::Call>;
}  // namespace zentar
