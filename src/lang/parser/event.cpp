// Zero-crossing event declarations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lang/parser/definition_rules.hpp"

namespace zentar::lang {

namespace {

// Digits only, within the signed 64-bit range once the sign is applied.
std::optional<std::int64_t> signed_priority(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  // The magnitude may reach 2^63 for a negative value.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<std::uint64_t>(c - '0'), &magnitude) ||
        magnitude > limit) {
      return std::nullopt;
    }
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(0 - magnitude);
}

std::optional<AstCrossingDirection> direction_from_word(std::string_view word) {
  if (word == "any") return AstCrossingDirection::Any;
  if (word == "rising") return AstCrossingDirection::Rising;
  if (word == "falling") return AstCrossingDirection::Falling;
  return std::nullopt;
}

}  // namespace

std::optional<AstEvent> parse_event_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "event");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "event name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before event definition")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "crossing")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after crossing")) return std::nullopt;
  std::optional<AstExpression> guard = parse_expression(parser, 0);
  if (!guard) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` before crossing direction")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "direction")) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before crossing direction")) {
    return std::nullopt;
  }
  std::optional<Token> word = expect_token(parser, TokenKind::Identifier, "crossing direction");
  if (!word) return std::nullopt;
  std::optional<AstCrossingDirection> direction = direction_from_word(token_text(parser, *word));
  if (!direction) {
    push_syntax_error(parser, *word, "expected crossing direction `any`, `rising`, or `falling`");
    return std::nullopt;
  }

  std::int64_t priority = 0;
  if (at_token(parser, TokenKind::Comma)) {
    next_token(parser);
    if (!expect_keyword(parser, "priority")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` before event priority")) {
      return std::nullopt;
    }
    bool negative = false;
    if (at_token(parser, TokenKind::Minus)) {
      next_token(parser);
      negative = true;
    }
    std::optional<Token> number =
        expect_token(parser, TokenKind::Number, "signed integer event priority");
    if (!number) return std::nullopt;
    std::optional<std::int64_t> value = signed_priority(token_text(parser, *number), negative);
    if (!value) {
      push_syntax_error(parser, *number, "event priority must be a signed 64-bit integer literal");
      return std::nullopt;
    }
    priority = *value;
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after crossing direction")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon = expect_token(parser, TokenKind::Semicolon, "`;` after event");
  if (!semicolon) return std::nullopt;

  AstEvent event;
  event.name = std::move(name->text);
  event.guard = std::move(*guard);
  event.direction = *direction;
  event.priority = priority;
  event.range = TextRange{keyword->start, semicolon->end};
  return event;
}

}  // namespace zentar::lang
