#pragma once
// The least static evaluation that type resolution needs from the compiler
// layers above the syntax tree: a dimension expression written with the
// built-in coherent SI symbols, and a channel index that is an exact integer.
// No declared dimension aliases and no parameter bindings are consulted.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "lang/ast/expression.hpp"

namespace zentar::lang {

// An error diagnostic with `message` and the source span (path, start, end).
core::Diagnostic make_diagnostic(core::Code code, std::string_view source_path, std::uint32_t start,
                                 std::uint32_t end, std::string message);

// `1`, the symbols kg m s A K mol cd Hz N Pa J W C V Ohm S F H Wb T,
// products, quotients and exact integer or rational powers. ZT0603 at the
// expression's range with `source_path`.
core::Expected<core::DimExponents> evaluate_dimension_expression(std::string_view source_path,
                                                                 const AstExpression& expression);

// An exact integer from 0 to 4294967295 written with integer numerals,
// negation, sums, differences and products. ZT0603 at the expression's range
// with an empty source path.
core::Expected<std::uint32_t> evaluate_channel_index(const AstExpression& expression);

}  // namespace zentar::lang
