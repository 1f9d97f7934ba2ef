#pragma once
// Grammar rules of the behaviour declarations of model and component bodies:
// relations (with their conditions), initial blocks and balance laws.
// Every rule returns nothing after exactly one recorded syntax error.

#include <optional>
#include <variant>

#include "lang/ast/document.hpp"
#include "lang/ast/relation.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// A relation written with an index family binder is a relation family.
using ParsedRelation = std::variant<AstRelation, AstRelationFamily>;

// relation NAME [[MEMBER in SET]] [on DOMAIN] [at CLOCK] { CONDITION ... }
// An empty condition list is reported but the relation is still returned.
std::optional<ParsedRelation> parse_relation(Parser& parser);

// initial { LHS = RHS; ... }
// An empty block is reported but still returned.
std::optional<AstInitial> parse_initial_block(Parser& parser);

// law NAME on SUPPORT { [storage E;] flux E; source E; }: a relation with a
// Law body.
std::optional<AstRelation> parse_law(Parser& parser);

// LHS = RHS; | inequality(A >= B); | inequality(A <= B); | complementarity(A, B);
// An inequality is stored as lhs >= rhs whichever way it was written.
std::optional<AstEquation> parse_condition(Parser& parser);

// The body items the dispatchers store for a parsed relation.
AstDeclaration component_item_from_relation(ParsedRelation relation);
AstModelItem model_item_from_relation(ParsedRelation relation);

}  // namespace zentar::lang
