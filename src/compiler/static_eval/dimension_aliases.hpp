#pragma once
// Structural dimension aliases of a document (dimension Speed = m / s;):
// resolved in dependency order into exact dimensions, and expanded inside
// types into their coherent-SI expressions, so that what is written with an
// alias resolves and digests like what is written without it.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {

// Alias dependency chains may be this long.
inline constexpr std::uint64_t kMaxDimensionAliasDepth = 256;

// Alias text (a plain name, or an import alias, "." and the name) to its
// dimension, in bytewise order.
using DimensionAliasTable = std::map<std::string, core::DimExponents, std::less<>>;

// `aliases` extended with the document's own aliases, or the first failure
// as a ZT0603 diagnostic at `source_path`.
core::Expected<DimensionAliasTable> resolve_dimension_aliases(std::string_view source_path,
                                                              const lang::AstDocument& document,
                                                              DimensionAliasTable aliases);

// A copy of the expression with every name or qualified name in `aliases`
// replaced by the coherent-SI expression of its dimension, at its range.
core::Expected<lang::AstExpression> expand_dimension_aliases(std::string_view source_path,
                                                             const lang::AstExpression& expression,
                                                             const DimensionAliasTable& aliases);

// A copy of the type with its dimension expressions expanded; a bare name
// that is an alias becomes the real scalar of its expansion.
core::Expected<lang::AstType> expand_type_dimensions(std::string_view source_path,
                                                     const lang::AstType& type,
                                                     const DimensionAliasTable& aliases);

}  // namespace zentar::compiler
