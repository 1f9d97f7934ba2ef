#pragma once
// Grammar pieces of property releases shared by the release declaration:
// the validity clause of an analytic release and the exact table with its
// own validity clause. Every rule returns nothing after exactly one recorded
// syntax error.

#include <optional>

#include "core/box.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/top_level.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// What follows the keyword `validity` (the caller expects the ";"):
// `unconditional` gives an absent validity; `X in [LO, HI]` gives
// (X >= LO) and (X <= HI), every node of it spanning X to "]"; anything else
// is read as an ordinary expression.
std::optional<std::optional<AstExpression>> parse_validity(Parser& parser);

// table { data ...; axis ...; value ...; <fixed policies> } validity X in [LO, HI];
std::optional<core::Box<AstPropertyTable>> parse_property_table(Parser& parser);

// The checked Binary node `left op right` at `range`.
AstResult<AstExpression> validity_comparison(AstBinaryOperator op, AstExpression left,
                                             AstExpression right, TextRange range);

}  // namespace zentar::lang
