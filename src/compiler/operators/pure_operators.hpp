#pragma once
// Pure operator declarations: `operator name(input x: T, ...): R = body;`
// compiled, callees before callers, into closed kernel definitions. A body
// must fit the exact pure calculus: polynomials over the operator's own
// formals with comparisons, selection, unary mathematics, the piecewise
// builtins, partial derivatives, jvp and vjp, the constructors delta,
// rational and component, and named calls of other operators of the same
// document. Every failure is one ZT0603 diagnostic and ends the compilation
// of the document.

#include <cstdint>
#include <string_view>

#include "compiler/operators/operator_table.hpp"
#include "core/expected.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/document.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::compiler {

// Operators whose compilation has begun and not finished.
inline constexpr std::size_t kMaxOperatorCompositionDepth = 256;
// Body work (expression weights plus polynomial exponents) and nesting,
// measured before any node is built.
inline constexpr std::uint64_t kMaxOperatorBodyWork = 4096;
inline constexpr std::uint64_t kMaxOperatorBodyDepth = 256;
inline constexpr std::int64_t kMaxPolynomialExponent = 255;
// Formal indices are 16-bit; the kernel admits far fewer formals.
inline constexpr std::size_t kMaxOperatorFormalIndices = 65'536;
inline constexpr std::uint64_t kMaxPortableSpatialRank = 64;

// Compiler-owned names that no declared operator can be called by: the
// mathematics, tensor, finite and differential operations, and the
// one-segment builtins of the language.
bool is_reserved_operator_name(const lang::NamePath& name);

// Every operator of the document, in ascending name order with callees
// first. A document without operators gives an empty table at once.
core::Expected<PureOperatorTable> compile_pure_operators(std::string_view source_path,
                                                         const lang::AstDocument& document);

// The resolver the source identity uses: compile_pure_operators with the
// label as the source path of its diagnostics.
core::Expected<PureOperatorTable> build_pure_operator_table(std::string_view label,
                                                            const lang::AstDocument& document);

// The class of a formal or result: an ordinary real scalar of a fixed
// dimension, the dimension-polymorphic `scalar`, or `spatial[rank]`.
core::Expected<schema::PureValueClass> pure_value_class_of_type(std::string_view source_path,
                                                                lang::TextRange range,
                                                                const lang::AstOperatorType& type);

// "invalid pure operator: " and the kernel's text, ZT0603 at the range.
core::Diagnostic invalid_pure_operator_error(std::string_view source_path, lang::TextRange range,
                                             const schema::PureCalculusError& error);

// A number literal from 1 to 255.
core::Expected<std::uint8_t> polynomial_exponent_literal(std::string_view source_path,
                                                         const lang::AstExpression& expression);
// A signed 64-bit integer written as a literal, possibly negated; the
// negated literal of the smallest value is accepted.
core::Expected<std::int64_t> read_exact_integer_literal(std::string_view source_path,
                                                        const lang::AstExpression& expression);
// An integer literal from 0 to 65535.
core::Expected<std::uint16_t> axis_index_literal(std::string_view source_path,
                                                 const lang::AstExpression& expression);
// The exact value of (-1 if negate) x literal x 10^scale, reduced, with
// numerator and denominator in signed 64 bits.
core::Expected<schema::ExactRational> exact_rational_of_decimal(std::string_view source_path,
                                                                lang::TextRange range,
                                                                const lang::DecimalLiteral& literal,
                                                                bool negate, std::int64_t scale);

}  // namespace zentar::compiler
