#pragma once
// Tokens of the modelling language and the result of lexing one source.
//
// A source may be several MiB, so a token does not own its text: it is a pair
// of byte offsets and a kind (12 bytes), and its text is a view into the one
// copy of the source that the `LexedSource` owns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"

namespace zentar::lang {

// Offsets are stored in 32 bits; larger values are clamped to this one.
inline constexpr std::uint32_t kMaxTokenOffset = std::numeric_limits<std::uint32_t>::max();

// The numeric values are fixed: later stages compare kinds by number.
enum class TokenKind : std::uint8_t {
  Identifier = 0,
  Number = 1,
  Whitespace = 2,
  LineComment = 3,
  DocComment = 4,
  NotationIsland = 5,
  LeftBrace = 6,
  RightBrace = 7,
  LeftParen = 8,
  RightParen = 9,
  LeftBracket = 10,
  RightBracket = 11,
  Colon = 12,
  Semicolon = 13,
  Comma = 14,
  Dot = 15,
  Equals = 16,
  EqualsEquals = 17,
  BangEquals = 18,
  Plus = 19,
  Minus = 20,
  Star = 21,
  Slash = 22,
  Caret = 23,
  Less = 24,
  Greater = 25,
  FatArrow = 26,
  Arrow = 27,
  Invalid = 28,
  EndOfInput = 29,
};

inline constexpr std::size_t kTokenKindCount = 30;

// Whitespace and comments: kept so that the tokens reproduce the source, but
// skipped by the grammar.
constexpr bool is_trivia(TokenKind kind) {
  return kind == TokenKind::Whitespace || kind == TokenKind::LineComment ||
         kind == TokenKind::DocComment;
}

std::string_view debug_name(TokenKind kind);

// The identifiers that the expression grammar reads as keywords wherever an
// operand may begin. Keywords are not token kinds, but these words can never
// stand for a name: a name spelled with one prints as text that does not
// parse back, so every builder of names refuses them (`is_reserved_word`).
enum class ReservedWord : std::uint8_t {
  None = 0,  // an ordinary identifier
  If,
  Then,
  Else,
  Case,
  Not,
  True,
  False,
};

// Their texts, in the order of ReservedWord after None.
inline constexpr std::array<std::string_view, 7> kReservedWords = {"if",  "then", "else", "case",
                                                                   "not", "true", "false"};
static_assert(kReservedWords.size() == static_cast<std::size_t>(ReservedWord::False));

// The reserved word spelled exactly (byte for byte) by `text`, else None.
ReservedWord reserved_word(std::string_view text);
inline bool is_reserved_word(std::string_view text) {
  return reserved_word(text) != ReservedWord::None;
}

// The identifiers that open a type form of their own where a type is read
// (`integer`, `vector<...>`, `map<...>` ...); any other type is written as a
// dimension. A named type spelled with one of them must be printed in
// parentheses, where the grammar reads it as a dimension name.
inline constexpr std::array<std::string_view, 10> kTypeFormWords = {
    "coordinates", "map", "counts", "index", "integer",
    "bool",        "complex", "vector", "tensor", "array"};
bool is_type_form_word(std::string_view text);

// One lexical unit: the bytes [start, end) of the source, each offset clamped
// to kMaxTokenOffset on its own.
struct Token {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  TokenKind kind = TokenKind::EndOfInput;
  friend constexpr bool operator==(const Token&, const Token&) = default;
};

// The tokens and lexical diagnostics of one source, together with the source
// text they point into.
//
// Lifetimes: the source is held immutable on the heap and shared between
// copies, so every view returned here (source(), text()) stays valid for as
// long as this object, any copy of it, or any object it was moved into lives;
// moving a LexedSource never invalidates a view. A moved-from LexedSource
// reads as an empty source without tokens.
//
// Invariants: the tokens touch (each starts where the previous one ended),
// the first starts at 0, the last is the only EndOfInput token, and the texts
// of all tokens joined in order equal the source.
class LexedSource {
 public:
  // The empty source: one EndOfInput token and no diagnostics.
  LexedSource();

  std::string_view source() const {
    return source_ ? std::string_view(*source_) : std::string_view();
  }
  const std::vector<Token>& tokens() const { return tokens_; }
  // The lexical errors, in source order, all ZT0601.
  const std::vector<core::Diagnostic>& diagnostics() const { return diagnostics_; }
  // Moves the diagnostics out, leaving none.
  std::vector<core::Diagnostic> take_diagnostics() { return std::exchange(diagnostics_, {}); }

  // The exact text of tokens()[index]; empty for an index out of range.
  std::string_view text(std::size_t index) const;
  // The text of `token`: exact for an element of tokens() and for any token
  // of a source that 32-bit offsets can address; otherwise taken from the
  // clamped offsets. Offsets past the end of the source give an empty or
  // shortened view, never an invalid one.
  std::string_view text(const Token& token) const;

 private:
  friend LexedSource lex_source(std::string file_name, std::string source);
  LexedSource(std::shared_ptr<const std::string> source, std::vector<Token> tokens,
              std::vector<core::Diagnostic> diagnostics, std::vector<std::uint64_t> wide_starts);

  std::shared_ptr<const std::string> source_;
  std::vector<Token> tokens_;
  std::vector<core::Diagnostic> diagnostics_;
  // Only for sources longer than kMaxTokenOffset, whose clamped offsets
  // cannot name every byte: the true start offset of every token.
  std::vector<std::uint64_t> wide_starts_;
};

}  // namespace zentar::lang
