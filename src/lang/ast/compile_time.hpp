#pragma once
// Declarations whose value is an expression fixed before any run: let
// bindings, index sets, coordinates, dimension aliases and finite spaces (all
// one record, AstLet), and the Parameter item of a Model body, which always
// carries its value.

#include <optional>
#include <string>

#include "core/debug.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// How each declaration fills the optional parts:
//   let NAME [: TYPE] [on SUPPORT] [at CLOCK] = VALUE;  all three are assertions
//   indexset NAME = range(EXTENT);                     none; value is the range call
//   coordinate NAME : DIM on SUPPORT from FACTOR;      kind and support, never clock
//   [public] dimension NAME = EXPR;                    none
//   [public] space NAME = EXPR;                        none
struct AstLet {
  AstComments metadata;
  std::string name;
  std::optional<AstType> kind;
  std::optional<std::string> support;
  std::optional<std::string> clock;
  AstExpression value;
  TextRange range;  // from the first keyword (or `public`) to the closing ";"
  // The name after `at`, present only when parsed from text: factories that
  // set `clock` leave it empty.
  std::optional<TextRange> clock_range;
  // Only top-level declarations can be public; always false inside bodies.
  bool is_public = false;
  friend bool operator==(const AstLet&, const AstLet&) = default;
};

// `parameter NAME : TYPE = VALUE;` in a Model body. Component Parameters,
// whose value is optional, use AstParameterDeclaration instead.
struct AstModelParameter {
  AstComments metadata;
  std::string name;
  AstType kind;
  AstExpression value;
  TextRange range;
  friend bool operator==(const AstModelParameter&, const AstModelParameter&) = default;
};

void debug_write(core::DebugOut& out, const AstLet& value);
void debug_write(core::DebugOut& out, const AstModelParameter& value);

}  // namespace zentar::lang
