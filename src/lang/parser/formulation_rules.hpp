#pragma once
// Grammar rules of authored formulations: weak forms (finite, interval or
// test binders, an optional constant gauge, equalities) and harmonic
// requests. Every rule returns nothing after exactly one recorded syntax
// error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast/formulation.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// form NAME for RELATION, ... { ... }
std::optional<AstFormulation> parse_formulation(Parser& parser);

// The braced body of a harmonic request, from the keyword `harmonic` to the
// closing "}"; `start` is the start of `form`.
std::optional<AstFormulation> parse_harmonic_request(Parser& parser, std::uint32_t start,
                                                     std::string name,
                                                     std::vector<std::string> relations);

// KEYWORD LEFT = RIGHT;  with KEYWORD "reference" or "compatibility".
std::optional<AstExpressionPair> parse_gauge_condition(Parser& parser, std::string_view keyword);

}  // namespace zentar::lang
