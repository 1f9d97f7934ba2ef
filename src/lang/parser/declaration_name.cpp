// The name of a declaration, with its optional notation island.

#include <algorithm>
#include <string>
#include <utility>

#include "lang/notation/notation_parse.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

std::optional<DeclarationName> parse_declaration_name(Parser& parser, std::string_view what) {
  std::optional<Token> name = expect_token(parser, TokenKind::Identifier, what);
  if (!name) return std::nullopt;
  Token island = peek_token(parser);
  if (island.kind == TokenKind::NotationIsland) {
    next_token(parser);
    std::expected<Notation, NotationError> notation = parse_notation(token_text(parser, island));
    if (notation) {
      parser.notations.push_back(
          PendingNotation{token_range(*name), std::move(*notation), token_range(island)});
    } else {
      // Offsets inside the island are relative to its "@"; an island is at
      // most 1024 bytes, so the sums stay within the 32-bit offsets unless
      // the island itself sits at the clamp.
      const NotationError& error = notation.error();
      auto at = [&](std::uint32_t relative) {
        std::uint64_t offset = std::uint64_t{island.start} + relative;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, kMaxTokenOffset));
      };
      push_syntax_error_at(parser, at(error.range.start), at(error.range.end), error.message);
    }
  }
  return DeclarationName{std::string(token_text(parser, *name)), token_range(*name)};
}

}  // namespace zentar::lang
