// Relations, initial blocks and balance laws: the equations of model and
// component bodies.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/relation_rules.hpp"

namespace zentar::lang {

namespace {

// inequality(...) or complementarity(...), the keyword still current.
std::optional<AstEquation> parse_explicit_constraint(Parser& parser, bool is_inequality) {
  const Token keyword = next_token(parser);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before constraint operands")) {
    return std::nullopt;
  }
  std::optional<AstExpression> first = parse_expression(parser, 0);
  if (!first) return std::nullopt;
  std::optional<AstExpression> second;
  AstBinaryOperator op = AstBinaryOperator::GreaterEqual;
  if (is_inequality) {
    // Only the operands are kept; the comparison node itself is dropped.
    auto* comparison = std::get_if<expr::Binary>(&first->kind);
    if (comparison == nullptr || (comparison->op != AstBinaryOperator::LessEqual &&
                                  comparison->op != AstBinaryOperator::GreaterEqual)) {
      error_at_current(parser, "inequality requires an explicit non-strict real ordering");
      return std::nullopt;
    }
    op = comparison->op;
    AstExpression left = std::move(*comparison->left);
    second = std::move(*comparison->right);
    first = std::move(left);
  } else {
    if (!expect_token(parser, TokenKind::Comma, "`,` between explicit nonnegativity predicates")) {
      return std::nullopt;
    }
    second = parse_expression(parser, 0);
    if (!second) return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after constraint operands")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after mathematical constraint");
  if (!semicolon) return std::nullopt;
  const TextRange range{keyword.start, semicolon->end};
  if (is_inequality) {
    return inequality_from_comparison(op, std::move(*first), std::move(*second), range);
  }
  return AstEquation{std::move(*first), std::move(*second), range,
                     AstEquationKind::Complementarity};
}

// The index of a law term word, or -1.
int law_term_index(std::string_view word) {
  if (word == "storage") return 0;
  if (word == "flux") return 1;
  if (word == "source") return 2;
  return -1;
}

}  // namespace

std::optional<AstEquation> parse_condition(Parser& parser) {
  if (at_keyword(parser, "inequality")) return parse_explicit_constraint(parser, true);
  if (at_keyword(parser, "complementarity")) return parse_explicit_constraint(parser, false);
  if (at_keyword(parser, "inclusion")) {
    error_at_current(parser,
                     "differential inclusions require an explicitly supported mathematical "
                     "contract; no penalty substitution is available");
    return std::nullopt;
  }
  std::optional<AstExpression> lhs = parse_expression(parser, 0);
  if (!lhs) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` after Relation left-hand expression")) {
    return std::nullopt;
  }
  std::optional<AstExpression> rhs = parse_expression(parser, 0);
  if (!rhs) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after equation")) return std::nullopt;
  const TextRange range{lhs->range.start, rhs->range.end};
  return AstEquation{std::move(*lhs), std::move(*rhs), range, AstEquationKind::Equation};
}

std::optional<ParsedRelation> parse_relation(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "relation");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "Relation name");
  if (!name) return std::nullopt;
  std::optional<AstFamilyBinder> binder;
  if (at_token(parser, TokenKind::LeftBracket)) {
    binder = parse_index_family_binder(parser);
    if (!binder) return std::nullopt;
  }
  AstRelation relation;
  relation.name = std::move(name->text);
  if (at_keyword(parser, "on")) {
    next_token(parser);
    std::optional<Token> domain = expect_token(parser, TokenKind::Identifier, "Relation Domain");
    if (!domain) return std::nullopt;
    relation.support = std::string(token_text(parser, *domain));
  }
  if (at_keyword(parser, "at")) {
    next_token(parser);
    std::optional<Token> clock = expect_token(parser, TokenKind::Identifier, "Relation activation");
    if (!clock) return std::nullopt;
    relation.clock = AstClockReference{std::string(token_text(parser, *clock))};
    relation.clock_range = token_range(*clock);
  }
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before equations")) return std::nullopt;
  relation_body::Equations body;
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    std::optional<AstEquation> condition = parse_condition(parser);
    if (!condition) return std::nullopt;
    body.equations.push_back(std::move(*condition));
  }
  // Recorded without failing: the relation is kept, the parse fails as a
  // whole through the diagnostic.
  if (body.equations.empty()) error_at_current(parser, "Relation requires at least one equation");
  std::optional<Token> close = expect_token(parser, TokenKind::RightBrace, "`}` after Relation");
  if (!close) return std::nullopt;
  relation.body = std::move(body);
  relation.range = TextRange{keyword->start, close->end};
  if (binder) return ParsedRelation(AstRelationFamily{std::move(relation), std::move(*binder)});
  return ParsedRelation(std::move(relation));
}

std::optional<AstInitial> parse_initial_block(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "initial");
  if (!keyword) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before initialization equations")) {
    return std::nullopt;
  }
  AstInitial initial;
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    std::optional<AstEquation> condition = parse_condition(parser);
    if (!condition) return std::nullopt;
    if (condition->kind != AstEquationKind::Equation) {
      error_at_current(parser, "initial blocks admit only equality conditions");
      return std::nullopt;
    }
    initial.equations.push_back(std::move(*condition));
  }
  if (initial.equations.empty()) error_at_current(parser, "initial requires at least one equation");
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after initialization");
  if (!close) return std::nullopt;
  initial.range = TextRange{keyword->start, close->end};
  return initial;
}

std::optional<AstRelation> parse_law(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "law");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "Law name");
  if (!name) return std::nullopt;
  if (!expect_keyword(parser, "on")) return std::nullopt;
  std::optional<Token> support = expect_token(parser, TokenKind::Identifier, "Law support");
  if (!support) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before Law terms")) return std::nullopt;
  // storage, flux, source
  std::optional<AstExpression> terms[3];
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    std::optional<Token> word =
        expect_token(parser, TokenKind::Identifier, "storage, flux, or source");
    if (!word) return std::nullopt;
    std::optional<AstExpression> value = parse_expression(parser, 0);
    if (!value) return std::nullopt;
    if (!expect_token(parser, TokenKind::Semicolon, "`;` after Law term")) return std::nullopt;
    // The word is judged only now, so both errors point past the term's ";".
    const int index = law_term_index(token_text(parser, *word));
    if (index < 0) {
      error_at_current(parser, "Law terms are storage, flux, and source");
      return std::nullopt;
    }
    if (terms[index]) {
      error_at_current(parser, "a Law term must be declared exactly once");
      return std::nullopt;
    }
    terms[index] = std::move(value);
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightBrace, "`}` after Law");
  if (!close) return std::nullopt;
  if (!terms[1] || !terms[2]) {
    error_at_current(
        parser,
        "Law requires explicit flux and source; only storage may be omitted for steady "
        "balance");
    return std::nullopt;
  }
  AstRelation law;
  law.name = std::move(name->text);
  law.support = std::string(token_text(parser, *support));
  law.body = relation_body::Law{core::Box<AstLawTerms>(
      AstLawTerms{std::move(terms[0]), std::move(*terms[1]), std::move(*terms[2])})};
  law.range = TextRange{keyword->start, close->end};
  return law;
}

AstDeclaration component_item_from_relation(ParsedRelation relation) {
  if (auto* family = std::get_if<AstRelationFamily>(&relation)) {
    return declaration::RelationFamily{std::move(*family)};
  }
  return declaration::Relation{std::get<AstRelation>(std::move(relation))};
}

AstModelItem model_item_from_relation(ParsedRelation relation) {
  if (auto* family = std::get_if<AstRelationFamily>(&relation)) {
    return model_item::RelationFamily{std::move(*family)};
  }
  return model_item::Relation{std::get<AstRelation>(std::move(relation))};
}

}  // namespace zentar::lang
