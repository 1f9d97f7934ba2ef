#pragma once
// Shared by the expression grammar files only: expressions travel with their
// tree height while they are parsed, and the height is dropped before a
// result leaves the expression grammar.
//
// Stack budget: a parse may run on a thread with a 2 MiB stack and nest 256
// levels deep, including unoptimised sanitizer builds. So the rules on the
// recursive path hold their sub-results behind pointers (one word each),
// keep lists in heap-allocated state, and build nodes in separate functions
// that are never inlined, whose frames are gone again before the next
// recursive call.

#include <cstdint>
#include <memory>
#include <optional>

#include "lang/parser/parser.hpp"

namespace zentar::lang::parser_detail {

// Leaves have height 1; a node is 1 + its tallest sub-expression.
struct SizedExpression {
  AstExpression expression;
  std::uint64_t height = 1;
};

// Null after exactly one recorded error.
using SizedPtr = std::unique_ptr<SizedExpression>;

inline constexpr std::string_view kTreeHeightMessage =
    "expression tree exceeds the 256-level limit";

// parse_expression with the height of the result.
SizedPtr parse_sized_expression(Parser& parser, std::uint8_t min_binding_power);

// The call and operator forms after a name path, with `(` current.
SizedPtr parse_call_form(Parser& parser, NamePath&& callee);

// A case expression, with the keyword `case` current.
SizedPtr parse_case_expression(Parser& parser);

// A node of the given height, on the heap.
SizedPtr make_sized(AstExpressionKind&& kind, TextRange range, std::uint64_t height);

// Moves a sub-expression into a box.
core::Box<AstExpression> take_box(SizedPtr& part);

}  // namespace zentar::lang::parser_detail
