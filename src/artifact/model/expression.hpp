#pragma once
// The expression record of the model envelope and its conversion to and
// from the kernel's expression graph. Wire node i is the graph node with id
// i in both directions, so every operand, binding and root is written as
// the plain id. The per-expression services (pure-operator resource counts,
// literal payload, literal limits, the model nodes an expression names) are
// what the envelope validation and the node conversions run over every
// expression.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/literal.hpp"
#include "artifact/model/property.hpp"
#include "artifact/model/pure_operator.hpp"
#include "core/expected.hpp"
#include "core/variant.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::artifact {

namespace wire_symbol {
#define ZT_WIRE_SYMBOL_ID(Name)                                 \
  struct Name {                                                 \
    WireId id;                                                  \
    friend bool operator==(const Name&, const Name&) = default; \
  };
ZT_WIRE_SYMBOL_ID(Field)
struct Derivative {
  WireId id;
  std::uint32_t order = 0;
  friend bool operator==(const Derivative&, const Derivative&) = default;
};
ZT_WIRE_SYMBOL_ID(Pre)
ZT_WIRE_SYMBOL_ID(Next)
ZT_WIRE_SYMBOL_ID(Parameter)
ZT_WIRE_SYMBOL_ID(Observable)
ZT_WIRE_SYMBOL_ID(Port)
ZT_WIRE_SYMBOL_ID(Across)
ZT_WIRE_SYMBOL_ID(Through)
ZT_WIRE_SYMBOL_ID(PortTrace)
ZT_WIRE_SYMBOL_ID(PortFlux)
#undef ZT_WIRE_SYMBOL_ID
struct Coordinate {
  WireId support;
  WireId factor;
  std::uint64_t axis = 0;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};
}  // namespace wire_symbol

// The variant index is the declaration order ("field" 0 ... "time" 12),
// the same as the kernel symbol's.
using WireSymbol =
    core::Variant<wire_symbol::Field, wire_symbol::Derivative, wire_symbol::Pre, wire_symbol::Next,
                  wire_symbol::Parameter, wire_symbol::Observable, wire_symbol::Port,
                  wire_symbol::Across, wire_symbol::Through, wire_symbol::PortTrace,
                  wire_symbol::PortFlux, wire_symbol::Coordinate, schema::symbol::Time>;

// Each referenced node as a WireId of the kind the symbol implies: Field,
// Derivative, Pre, Next "field"; Parameter "parameter"; Observable
// "observable"; the five port symbols "port"; a Coordinate's support and
// factor "domain".
WireSymbol symbol_to_wire(const schema::ExprSymbol& symbol);
// Every id read with the reader of its expected kind (ZT0901 on mismatch).
core::Expected<schema::ExprSymbol> symbol_from_wire(const WireSymbol& symbol);

// The node kinds whose members differ from the graph's: a literal, a symbol
// and semantic node references are held in their wire forms, and an
// application names its definition by the digest text as written.
namespace wire_expr {
struct Constant {
  WireValueLiteral value;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Symbol {
  WireSymbol symbol;
  friend bool operator==(const Symbol&, const Symbol&) = default;
};
struct Sample {
  schema::ExprId value = 0;
  WireId clock;  // must have kind "clock-domain"
  friend bool operator==(const Sample&, const Sample&) = default;
};
struct Trace {
  schema::ExprId value = 0;
  WireId on;  // must have kind "domain"
  friend bool operator==(const Trace&, const Trace&) = default;
};
struct NormalComponent {
  schema::ExprId value = 0;
  WireId on;  // must have kind "domain"
  friend bool operator==(const NormalComponent&, const NormalComponent&) = default;
};
struct PureOperatorApplication {
  std::string definition;
  std::vector<schema::ExprId> arguments;
  friend bool operator==(const PureOperatorApplication&, const PureOperatorApplication&) = default;
};
}  // namespace wire_expr

// One wire node. The alternatives follow the graph's node kinds one to one
// (same order); the other kinds reuse the graph's node records, whose
// operands are the wire's node indexes. The wire gives each finite-space
// operation an `op` of its own ("finite-transpose", "finite-apply", ...),
// taken from the FiniteUnary / FiniteBinary operation; so 39 alternatives
// carry the 47 wire operations.
struct WireExpressionNode {
  core::Variant<schema::expr::CoordinateMapFactorAction, schema::expr::CoordinateMapFactor,
                schema::expr::Pullback, schema::expr::Evaluate, schema::expr::Require,
                schema::expr::Select, schema::expr::Compare, schema::expr::Not, schema::expr::And,
                schema::expr::Or, wire_expr::Constant, wire_expr::Symbol, schema::expr::Array,
                schema::expr::Index, schema::expr::Complex, wire_expr::Sample, schema::expr::Hold,
                schema::expr::Neg, schema::expr::Add, schema::expr::Sub, schema::expr::Mul,
                schema::expr::Div, schema::expr::Quotient, schema::expr::Remainder,
                schema::expr::Ordinal, schema::expr::ToReal, schema::expr::ToInteger,
                schema::expr::PowI, schema::expr::UnaryMath, schema::expr::FiniteUnary,
                schema::expr::FiniteBinary, schema::expr::Gradient, schema::expr::CoordinatePartial,
                schema::expr::Divergence, schema::expr::SymmetricPart, schema::expr::IsotropicLift,
                wire_expr::Trace, wire_expr::NormalComponent, wire_expr::PureOperatorApplication>
      kind;
  friend bool operator==(const WireExpressionNode&, const WireExpressionNode&) = default;
};

// The wire `op` of a node ("select", "finite-permutation", "pow-i", ...).
std::string_view wire_expression_op_name(const WireExpressionNode& node);

struct WireExpression {
  std::vector<WirePureOperatorDefinition> definitions;  // ascending digest text when written
  std::vector<WireProperty> properties;                 // ascending root when written
  std::vector<WireExpressionNode> nodes;
  std::vector<std::uint32_t> roots;
  friend bool operator==(const WireExpression&, const WireExpression&) = default;
};

// --- writing and reading ---------------------------------------------------------
// Members in declared order, the tag first; the writers fail only through a
// nested writer.

WriteResult write_wire(std::string& out, const WireExpression& expression);
WriteResult write_wire(std::string& out, const WireExpressionNode& node);
void write_wire_symbol(std::string& out, const WireSymbol& symbol);

ReadResult<WireExpression> read_wire_expression(const JsonValue& value);
ReadResult<WireExpressionNode> read_wire_expression_node(const JsonValue& value);
ReadResult<WireSymbol> read_wire_symbol(const JsonValue& value);

// The id table entry of wire node `index` when it is below the number of
// nodes already made, else ZT0901 "wire expression operand <index> is not
// topologically prior".
core::Expected<schema::ExprId> wire_operand_lookup(std::span<const schema::ExprId> made,
                                                   std::uint64_t index);

// Fails only through a literal, a symbol or a property.
core::Expected<WireExpressionNode> expression_node_to_wire(const schema::ExprNode& node);
core::Expected<WireExpression> expression_to_wire(const schema::ExprDag& dag);
// Rebuilds the graph through the kernel builder; the first failure is the
// one reported, always ZT0901.
core::Expected<schema::ExprDag> expression_from_wire(const WireExpression& wire);

// The pure-operator resources of one expression, in this order.
struct PureOperatorCounts {
  std::size_t definitions = 0;
  std::size_t formals = 0;
  std::size_t calculus_nodes = 0;
  std::size_t application_arguments = 0;
  friend bool operator==(const PureOperatorCounts&, const PureOperatorCounts&) = default;
};

core::Expected<PureOperatorCounts> expression_pure_operator_counts(const WireExpression& wire);
core::Expected<PureOperatorCounts> add_pure_operator_counts(const PureOperatorCounts& a,
                                                            const PureOperatorCounts& b);
// Each count against its limit, labelled with `subject` and a fixed noun
// ("<subject> pure-operator formals count 5 exceeds decoder limit 4").
core::Expected<void> check_pure_operator_count_limits(const PureOperatorCounts& counts,
                                                      const DecoderLimits& limits,
                                                      std::string_view subject);

// The literal components of the constant nodes and of the properties.
core::Expected<std::size_t> expression_literal_component_total(const WireExpression& wire);
// The literal limits of every constant property, then of every constant node.
core::Expected<void> check_expression_literal_payloads(const WireExpression& wire,
                                                       const DecoderLimits& limits);
// The model nodes the expression names, in node order (pointers into `wire`).
std::vector<const WireId*> expression_wire_references(const WireExpression& wire);

// The features of every definition, in list order.
core::Expected<void> check_expression_definition_features(const WireExpression& wire);
// Rebuilds every definition, then sorts the list by digest text (left
// sorted also on failure) and refuses equal neighbours.
core::Expected<void> check_expression_definition_digests(WireExpression& wire);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// expression.cpp.
namespace zentar {
extern template class core::Variant<
    schema::expr::CoordinateMapFactorAction, schema::expr::CoordinateMapFactor,
    schema::expr::Pullback, schema::expr::Evaluate, schema::expr::Require, schema::expr::Select,
    schema::expr::Compare, schema::expr::Not, schema::expr::And, schema::expr::Or,
    artifact::wire_expr::Constant, artifact::wire_expr::Symbol, schema::expr::Array,
    schema::expr::Index, schema::expr::Complex, artifact::wire_expr::Sample, schema::expr::Hold,
    schema::expr::Neg, schema::expr::Add, schema::expr::Sub, schema::expr::Mul, schema::expr::Div,
    schema::expr::Quotient, schema::expr::Remainder, schema::expr::Ordinal, schema::expr::ToReal,
    schema::expr::ToInteger, schema::expr::PowI, schema::expr::UnaryMath, schema::expr::FiniteUnary,
    schema::expr::FiniteBinary, schema::expr::Gradient, schema::expr::CoordinatePartial,
    schema::expr::Divergence, schema::expr::SymmetricPart, schema::expr::IsotropicLift,
    artifact::wire_expr::Trace, artifact::wire_expr::NormalComponent,
    artifact::wire_expr::PureOperatorApplication>;
extern template class core::Variant<
    artifact::wire_symbol::Field, artifact::wire_symbol::Derivative, artifact::wire_symbol::Pre,
    artifact::wire_symbol::Next, artifact::wire_symbol::Parameter,
    artifact::wire_symbol::Observable, artifact::wire_symbol::Port, artifact::wire_symbol::Across,
    artifact::wire_symbol::Through, artifact::wire_symbol::PortTrace,
    artifact::wire_symbol::PortFlux, artifact::wire_symbol::Coordinate, schema::symbol::Time>;
}  // namespace zentar
