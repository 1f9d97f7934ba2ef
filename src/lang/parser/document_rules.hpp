#pragma once
// The top-level loop of a source unit.

#include <optional>

#include "lang/ast/document.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// Reads every top-level declaration up to the end of input, resuming after
// each failed one. Nothing when no declaration of any kind succeeded; the
// syntax errors stay in the parser either way.
std::optional<AstDocument> parse_top_level_declarations(Parser& parser);

}  // namespace zentar::lang
