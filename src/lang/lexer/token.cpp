#include "lang/lexer/token.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace zentar::lang {

std::string_view debug_name(TokenKind kind) {
  static constexpr std::array<std::string_view, kTokenKindCount> kNames = {
      "Identifier", "Number",     "Whitespace", "LineComment", "DocComment",  "NotationIsland",
      "LeftBrace",  "RightBrace", "LeftParen",  "RightParen",  "LeftBracket", "RightBracket",
      "Colon",      "Semicolon",  "Comma",      "Dot",         "Equals",      "EqualsEquals",
      "BangEquals", "Plus",       "Minus",      "Star",        "Slash",       "Caret",
      "Less",       "Greater",    "FatArrow",   "Arrow",       "Invalid",     "EndOfInput"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : std::string_view("TokenKind(?)");
}

ReservedWord reserved_word(std::string_view text) {
  for (std::size_t i = 0; i < kReservedWords.size(); ++i) {
    if (text == kReservedWords[i]) return static_cast<ReservedWord>(i + 1);
  }
  return ReservedWord::None;
}

LexedSource::LexedSource()
    : source_(std::make_shared<const std::string>()), tokens_{Token{0, 0, TokenKind::EndOfInput}} {}

LexedSource::LexedSource(std::shared_ptr<const std::string> source, std::vector<Token> tokens,
                         std::vector<core::Diagnostic> diagnostics,
                         std::vector<std::uint64_t> wide_starts)
    : source_(std::move(source)),
      tokens_(std::move(tokens)),
      diagnostics_(std::move(diagnostics)),
      wide_starts_(std::move(wide_starts)) {}

std::string_view LexedSource::text(std::size_t index) const {
  if (index >= tokens_.size()) return {};
  if (wide_starts_.empty()) return text(tokens_[index]);
  const std::string_view all = source();
  const std::uint64_t start = wide_starts_[index];
  const std::uint64_t end = index + 1 < wide_starts_.size() ? wide_starts_[index + 1] : all.size();
  return all.substr(start, end - start);
}

std::string_view LexedSource::text(const Token& token) const {
  if (!wide_starts_.empty() && !tokens_.empty()) {
    const std::less<const Token*> before;
    const Token* first = tokens_.data();
    if (!before(&token, first) && before(&token, first + tokens_.size())) {
      return text(static_cast<std::size_t>(&token - first));
    }
  }
  const std::string_view all = source();
  const std::size_t start = std::min<std::size_t>(token.start, all.size());
  const std::size_t end = std::clamp<std::size_t>(token.end, start, all.size());
  return all.substr(start, end - start);
}

bool is_type_form_word(std::string_view text) {
  return std::ranges::find(kTypeFormWords, text) != kTypeFormWords.end();
}

}  // namespace zentar::lang
