// ClockDomain declarations and the literal context in which a bare number is
// a quantity.

#include <optional>
#include <string>
#include <utility>

#include "lang/parser/definition_rules.hpp"

namespace zentar::lang {

std::optional<AstExpression> parse_literal_context_expression(Parser& parser) {
  const bool saved = parser.context_flag;
  parser.context_flag = true;
  std::optional<AstExpression> value = parse_expression(parser, 0);
  parser.context_flag = saved;
  return value;
}

std::optional<AstClockDomain> parse_clock_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "clock");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "ClockDomain name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before ClockDomain definition")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "periodic")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after `periodic`")) return std::nullopt;
  std::optional<AstExpression> period = parse_literal_context_expression(parser);
  if (!period) return std::nullopt;

  std::optional<AstExpression> phase;
  if (at_token(parser, TokenKind::Comma)) {
    next_token(parser);
    if (!expect_keyword(parser, "phase")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` after `phase`")) return std::nullopt;
    phase = parse_literal_context_expression(parser);
    if (!phase) return std::nullopt;
  } else {
    // An unwritten phase is zero seconds, placed at the token after the period.
    phase = default_clock_phase(token_range(peek_token(parser)));
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after periodic clock")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after ClockDomain");
  if (!semicolon) return std::nullopt;

  AstClockDomain clock;
  clock.name = std::move(name->text);
  clock.period = std::move(*period);
  clock.phase = std::move(*phase);
  clock.range = TextRange{keyword->start, semicolon->end};
  return clock;
}

}  // namespace zentar::lang
