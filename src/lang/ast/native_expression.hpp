#pragma once
// Builders of native expressions: the symbolic values a Python model grows
// operand by operand. Builders never fail: a tree that outgrows the shared
// limits becomes a deferred error that every expression built on it carries
// until the document is checked. A clean expression converts into a
// validated syntax-tree expression with synthetic ranges.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/native_document.hpp"

namespace zentar::lang {

// ---- elementary values --------------------------------------------------------

NativeExpression native_error_expression(std::string message);
// The node is taken as a leaf: depth 1, one node, no references.
NativeExpression native_leaf_expression(AstExpression node);
NativeExpression native_declaration_reference(const DeclarationIdentity& identity, std::string name,
                                              ReferencedKind kind);
// port.quantity, referring to the port.
NativeExpression native_port_quantity(const native::ConservingPort& port,
                                      std::string_view quantity);
// A placeholder path carrying the exact member; refused for any value that
// is not an enum member.
AstResult<NativeExpression> native_enum_value(const core::ValueLiteral& value);
// math.complex(re, im) of the shortest decimals of the parts.
NativeExpression native_complex_literal(double re, double im);

// ---- operations (each consumes its operands) ---------------------------------

NativeExpression native_unary(AstUnaryOperator op, NativeExpression operand);
NativeExpression native_binary(NativeExpression left, AstBinaryOperator op, NativeExpression right);
NativeExpression native_index(NativeExpression target, std::uint32_t ordinal);
NativeExpression native_slice(NativeExpression target, std::uint32_t lower, std::uint32_t upper);
// The caller refuses an empty list.
NativeExpression native_array(std::vector<NativeExpression> elements);
// `callee` is dotted text; the arguments are positional.
NativeExpression native_call(std::string_view callee, std::vector<NativeExpression> arguments);

NativeExpression native_derivative(const native::Field& field);
NativeExpression native_grad(NativeExpression value);
NativeExpression native_div(NativeExpression value);
NativeExpression native_integral(NativeExpression value, NativeExpression measure);
NativeExpression native_measure(const DomainHandle& domain);
// trace(value, on = ON, from = FROM) with the selectors that are given.
NativeExpression native_trace(NativeExpression value, const DomainHandle& on,
                              const DomainHandle& from);

// ---- conversion ---------------------------------------------------------------

// A deep copy whose nodes take synthetic ranges under `path`, children before
// parents, with every enum placeholder written as its member in the
// document's scope; then validated. A deferred error comes back as the
// message.
AstResult<AstExpression> checked_ast_from_native(const NativeExpression& expression,
                                                 const core::GraphPath& path,
                                                 SyntheticSourceMap& table,
                                                 const NativeDocumentScope& scope);

}  // namespace zentar::lang
