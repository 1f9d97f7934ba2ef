// Pure operator declarations.

#include <optional>
#include <utility>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/top_level_rules.hpp"

namespace zentar::lang {

std::optional<AstPureOperator> parse_pure_operator(Parser& parser, std::uint32_t start,
                                                   bool is_public) {
  next_token(parser);  // "operator"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "pure operator name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after pure operator name")) {
    return std::nullopt;
  }
  if (at_token(parser, TokenKind::RightParen)) {
    error_at_current(parser, "pure operator requires at least one formal");
    return std::nullopt;
  }
  std::vector<AstOperatorFormal> formals;
  while (true) {
    std::optional<AstOperatorFormal> formal = parse_operator_formal(parser);
    if (!formal) return std::nullopt;
    formals.push_back(std::move(*formal));
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after pure operator formals")) {
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Colon, "`:` before operator result")) return std::nullopt;
  std::optional<AstOperatorType> result = parse_value_class(parser);
  if (!result) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before pure operator body")) {
    return std::nullopt;
  }
  std::optional<AstExpression> body = parse_expression(parser, 0);
  if (!body) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after pure operator");
  if (!semicolon) return std::nullopt;
  AstPureOperator declaration;
  declaration.name = std::move(name->text);
  declaration.formals = std::move(formals);
  declaration.result = std::move(*result);
  declaration.body = std::move(*body);
  declaration.range = TextRange{start, semicolon->end};
  declaration.is_public = is_public;
  return declaration;
}

}  // namespace zentar::lang
