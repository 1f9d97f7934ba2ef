// The parser frame: cursor, expectations, syntax errors and the recovery
// helpers shared by the grammar rules.

#include "lang/parser/parser.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "lang/lexer/lexer.hpp"

namespace zentar::lang {

Parser::Parser(const LexedSource& lexed_source, std::string name)
    : file_name(std::move(name)), lexed(&lexed_source), tokens(lexed_source.tokens()) {}

std::string_view token_text(const Parser& parser, const Token& token) {
  return parser.lexed->text(token);
}

namespace {

// The cursor over trivia; never past the last token. A token list is never
// empty for a LexedSource, but a hand-made empty one reads as EndOfInput at 0.
Token skip_trivia(Parser& parser) {
  const std::size_t count = parser.tokens.size();
  while (parser.cursor < count && is_trivia(parser.tokens[parser.cursor].kind)) ++parser.cursor;
  if (count == 0) return Token{};
  if (parser.cursor >= count) parser.cursor = count - 1;
  return parser.tokens[parser.cursor];
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Token skip_to_current_token(Parser& parser) {
  return skip_trivia(parser);
}

Token next_token(Parser& parser) {
  Token token = peek_token(parser);
  if (token.kind != TokenKind::EndOfInput && !parser.tokens.empty()) ++parser.cursor;
  return token;
}

bool at_keyword(Parser& parser, std::string_view keyword) {
  const Token token = peek_token(parser);
  if (token.kind != TokenKind::Identifier) return false;
  // Rules test many keywords in a row. Offsets below the clamp are exact, so
  // a length that differs rejects the keyword without fetching the text.
  if (token.end != kMaxTokenOffset && token.end - token.start != keyword.size()) return false;
  return token_text(parser, token) == keyword;
}

bool at_token(Parser& parser, TokenKind kind) {
  return peek_token(parser).kind == kind;
}

std::optional<Token> expect_keyword(Parser& parser, std::string_view keyword) {
  if (at_keyword(parser, keyword)) return next_token(parser);
  std::string message = "expected `";
  message += keyword;
  message += '`';
  error_at_current(parser, message);
  return std::nullopt;
}

std::optional<Token> expect_token(Parser& parser, TokenKind kind, std::string_view what) {
  if (peek_token(parser).kind == kind) return next_token(parser);
  std::string message = "expected ";
  message += what;
  error_at_current(parser, message);
  return std::nullopt;
}

std::optional<NamePath> finish_name_path(Parser& parser, const Token& first,
                                         std::string_view what) {
  std::vector<std::string> segments;
  segments.emplace_back(token_text(parser, first));
  std::uint32_t end = first.end;
  while (peek_token(parser).kind == TokenKind::Dot) {
    next_token(parser);
    std::optional<Token> segment = expect_token(parser, TokenKind::Identifier, what);
    if (!segment) return std::nullopt;
    segments.emplace_back(token_text(parser, *segment));
    end = segment->end;
  }
  return name_path_from_segments(std::move(segments), TextRange{first.start, end});
}

std::optional<NamePath> expect_name_path(Parser& parser, std::string_view what) {
  std::optional<Token> first = expect_token(parser, TokenKind::Identifier, what);
  if (!first) return std::nullopt;
  return finish_name_path(parser, *first, what);
}

std::optional<std::uint64_t> expect_unsigned_integer(Parser& parser, std::string_view what) {
  std::optional<Token> number = expect_token(parser, TokenKind::Number, what);
  if (!number) return std::nullopt;
  std::string_view text = token_text(parser, *number);
  std::uint64_t value = 0;
  bool ok = all_digits(text);
  for (std::size_t i = 0; ok && i < text.size(); ++i) {
    ok = !__builtin_mul_overflow(value, std::uint64_t{10}, &value) &&
         !__builtin_add_overflow(value, static_cast<std::uint64_t>(text[i] - '0'), &value);
  }
  if (!ok) {
    std::string message(what);
    message += " must be an unsigned integer";
    push_syntax_error(parser, *number, message);
    return std::nullopt;
  }
  return value;
}

void push_syntax_error_at(Parser& parser, std::uint32_t start, std::uint32_t end,
                          std::string_view message) {
  if (!diagnostics_dropped(parser.diagnostics) &&
      push_bounded_diagnostic(parser.diagnostics, core::diagnostic_with_source_span(
                                                      core::new_error_diagnostic("ZT0602", message),
                                                      core::Span{parser.file_name, start, end}))) {
    return;
  }
  // Nothing more will be kept: the rest of the parse is skipped. Every rule
  // and loop stops at EndOfInput, the last token.
  if (!parser.tokens.empty()) parser.cursor = parser.tokens.size() - 1;
}

void push_syntax_error(Parser& parser, const Token& token, std::string_view message) {
  push_syntax_error_at(parser, token.start, token.end, message);
}

void error_at_current(Parser& parser, std::string_view message) {
  push_syntax_error(parser, peek_token(parser), message);
}

void error_at_previous(Parser& parser, std::string_view message) {
  if (parser.tokens.empty()) {
    push_syntax_error(parser, Token{}, message);
    return;
  }
  std::size_t index = parser.cursor == 0 ? 0 : parser.cursor - 1;
  if (index >= parser.tokens.size()) index = parser.tokens.size() - 1;
  push_syntax_error(parser, parser.tokens[index], message);
}

std::optional<Token> peek_second_token(Parser& parser) {
  for (std::size_t i = parser.cursor + 1; i < parser.tokens.size(); ++i) {
    if (!is_trivia(parser.tokens[i].kind)) return parser.tokens[i];
  }
  return std::nullopt;
}

std::uint32_t previous_token_end(const Parser& parser) {
  std::size_t i = std::min(parser.cursor, parser.tokens.size());
  while (i > 0) {
    --i;
    if (!is_trivia(parser.tokens[i].kind)) return parser.tokens[i].end;
  }
  return 0;
}

void skip_body_item(Parser& parser) {
  for (;;) {
    TokenKind kind = peek_token(parser).kind;
    if (kind == TokenKind::EndOfInput || kind == TokenKind::RightBrace) return;
    next_token(parser);
    if (kind == TokenKind::Semicolon) return;
  }
}

void skip_to_declaration(Parser& parser) {
  static constexpr std::string_view kDeclarationKeywords[] = {
      "property", "connector", "component", "enum", "record", "operator", "model"};
  for (;;) {
    Token token = peek_token(parser);
    if (token.kind == TokenKind::EndOfInput) return;
    if (token.kind == TokenKind::Identifier) {
      std::string_view text = token_text(parser, token);
      for (std::string_view keyword : kDeclarationKeywords) {
        if (text == keyword) return;
      }
    }
    next_token(parser);
  }
}

}  // namespace zentar::lang
