#pragma once
// Small token helpers shared by the definition rules only.

#include <optional>
#include <string>
#include <string_view>

#include "lang/ast/foundation.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang::definition {

// An identifier kept as owned text with its range; no notation island is
// read after it (unlike a declaration name).
struct PlainName {
  std::string text;
  TextRange range;
};

inline std::optional<PlainName> expect_plain_name(Parser& parser, std::string_view what) {
  std::optional<Token> token = expect_token(parser, TokenKind::Identifier, what);
  if (!token) return std::nullopt;
  return PlainName{std::string(token_text(parser, *token)), token_range(*token)};
}

// The optional clause `KEYWORD NAME`: nothing when the keyword is absent,
// a name when it is present, a failure when the name is missing.
struct OptionalName {
  bool ok = true;
  std::optional<PlainName> name;
};

inline OptionalName optional_named_clause(Parser& parser, std::string_view keyword,
                                          std::string_view what) {
  if (!at_keyword(parser, keyword)) return {};
  next_token(parser);
  std::optional<PlainName> name = expect_plain_name(parser, what);
  if (!name) return OptionalName{false, std::nullopt};
  return OptionalName{true, std::move(name)};
}

inline std::optional<std::string> name_text(const std::optional<PlainName>& name) {
  if (!name) return std::nullopt;
  return name->text;
}

}  // namespace zentar::lang::definition
