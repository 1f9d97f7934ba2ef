#include "lang/lexer/lexer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zentar::lang {
namespace {

// What a byte can start. Every decision of the lexer is taken on single
// bytes, and outside comments, islands and invalid characters every token is
// ASCII, so one table lookup per token picks the rule; only a byte of 0x80 or
// more needs UTF-8 decoding.
enum class Start : std::uint8_t {
  Invalid,
  Whitespace,
  Slash,
  At,
  Identifier,
  Digit,
  Bang,
  Equals,
  Minus,
  Single,
  NonAscii,
};

constexpr bool is_whitespace_byte(unsigned char b) {
  return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}
constexpr bool is_digit_byte(unsigned char b) {
  return b >= '0' && b <= '9';
}
constexpr bool is_letter_byte(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

struct Tables {
  std::array<Start, 256> start{};
  std::array<bool, 256> identifier_continue{};
  std::array<bool, 256> whitespace{};
  std::array<TokenKind, 128> single{};
};

constexpr Tables make_tables() {
  Tables t;
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    Start s = b >= 0x80 ? Start::NonAscii : Start::Invalid;
    if (is_whitespace_byte(c)) s = Start::Whitespace;
    if (is_letter_byte(c) || c == '_') s = Start::Identifier;
    if (is_digit_byte(c)) s = Start::Digit;
    t.start[b] = s;
    t.identifier_continue[b] = is_letter_byte(c) || is_digit_byte(c) || c == '_';
    t.whitespace[b] = is_whitespace_byte(c);
  }
  t.start['/'] = Start::Slash;
  t.start['@'] = Start::At;
  t.start['!'] = Start::Bang;
  t.start['='] = Start::Equals;
  t.start['-'] = Start::Minus;
  const std::pair<char, TokenKind> singles[] = {
      {'{', TokenKind::LeftBrace},  {'}', TokenKind::RightBrace},  {'(', TokenKind::LeftParen},
      {')', TokenKind::RightParen}, {'[', TokenKind::LeftBracket}, {']', TokenKind::RightBracket},
      {':', TokenKind::Colon},      {';', TokenKind::Semicolon},   {',', TokenKind::Comma},
      {'.', TokenKind::Dot},        {'+', TokenKind::Plus},        {'*', TokenKind::Star},
      {'^', TokenKind::Caret},      {'<', TokenKind::Less},        {'>', TokenKind::Greater}};
  for (const auto& [c, kind] : singles) {
    t.start[static_cast<unsigned char>(c)] = Start::Single;
    t.single[static_cast<unsigned char>(c)] = kind;
  }
  return t;
}

constexpr Tables kTables = make_tables();

constexpr std::uint32_t clamp_offset(std::uint64_t offset) {
  return offset > kMaxTokenOffset ? kMaxTokenOffset : static_cast<std::uint32_t>(offset);
}

constexpr bool is_continuation_byte(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// One well-formed UTF-8 character: its code point and byte length.
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0 when the bytes at the offset are not well formed
};

// Decodes the character at `pos`, refusing overlong forms, surrogates, code
// points above U+10FFFF and truncated sequences.
Utf8Char decode_utf8(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (s.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation_byte(byte(i))) return {};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

// Printable in the sense of the invalid-token message: not a control,
// format, private-use, surrogate or unassigned code point, and not a
// separator other than the space.
bool is_printable(char32_t cp) {
  // ASCII fast path: the printable ASCII characters are exactly U+0020 to
  // U+007E and none of them is combining, so the common invalid characters
  // ("#", "$", "?", a control byte) never reach the property tables.
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, char32_t cp) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buffer[8];
  std::size_t n = 0;
  do {
    buffer[n++] = kDigits[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  out += "\\u{";
  while (n > 0) out += buffer[--n];
  out += '}';
}

// "invalid Zentar Language token " and the character between double quotes.
// `bytes` is the character's UTF-8 text; a byte that begins no well-formed
// character has `code_point` U+FFFD and is shown as that replacement
// character.
std::string invalid_token_message(char32_t code_point, std::string_view bytes) {
  std::string message = "invalid Zentar Language token \"";
  if (code_point == 0) {
    message += "\\0";
  } else if (code_point == '\\') {
    message += "\\\\";
  } else if (code_point == '"') {
    message += "\\\"";
  } else if (code_point >= 0x80 &&
             u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_GRAPHEME_EXTEND)) {
    append_hex_escape(message, code_point);
  } else if (!is_printable(code_point)) {
    append_hex_escape(message, code_point);
  } else {
    message += bytes;
  }
  message += '"';
  return message;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementCharacterText = "\xEF\xBF\xBD";

// The scanning state of one lex call; the source and file name are fixed.
class Scanner {
 public:
  Scanner(std::string_view file_name, std::string_view source)
      : file_name_(file_name), src_(source), wide_(source.size() > kMaxTokenOffset) {}

  void run() {
    const std::size_t n = src_.size();
    // Ordinary sources average well over three bytes per token; the estimate
    // saves most regrowth without holding much unused memory.
    tokens_.reserve(n / 4 + 1);
    std::size_t p = 0;
    while (p < n) p = lex_one(p);
    push(n, n, TokenKind::EndOfInput);
  }

  std::vector<Token> take_tokens() { return std::move(tokens_); }
  std::vector<core::Diagnostic> take_diagnostics() { return std::move(diagnostics_); }
  std::vector<std::uint64_t> take_wide_starts() { return std::move(wide_starts_); }

 private:
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(src_[i]); }
  bool next_is(std::size_t i, char c) const { return i < src_.size() && src_[i] == c; }

  void push(std::size_t start, std::size_t end, TokenKind kind) {
    tokens_.push_back(Token{clamp_offset(start), clamp_offset(end), kind});
    if (wide_) wide_starts_.push_back(start);
  }

  // Lexes the token at `p` and returns its end.
  std::size_t lex_one(std::size_t p) {
    const std::size_t n = src_.size();
    const unsigned char b = at(p);
    std::size_t q = p + 1;
    TokenKind kind;
    switch (kTables.start[b]) {
      case Start::Whitespace:
        while (q < n && kTables.whitespace[at(q)]) ++q;
        kind = TokenKind::Whitespace;
        break;
      case Start::Identifier:
        while (q < n && kTables.identifier_continue[at(q)]) ++q;
        kind = TokenKind::Identifier;
        break;
      case Start::Digit:
        q = scan_number(src_, p);
        kind = TokenKind::Number;
        break;
      case Start::Single:
        kind = kTables.single[b];
        break;
      case Start::Slash:
        if (!next_is(p + 1, '/')) {
          kind = TokenKind::Slash;
          break;
        }
        q = comment_end(p);
        kind = next_is(p + 2, '/') && !next_is(p + 3, '/') ? TokenKind::DocComment
                                                           : TokenKind::LineComment;
        break;
      case Start::At:
        if (!next_is(p + 1, '{')) return invalid_character(p);
        return notation_island(p);
      case Start::Bang:
        if (!next_is(p + 1, '=')) return invalid_character(p);
        q = p + 2;
        kind = TokenKind::BangEquals;
        break;
      case Start::Equals:
        if (next_is(p + 1, '>')) {
          q = p + 2;
          kind = TokenKind::FatArrow;
        } else if (next_is(p + 1, '=')) {
          q = p + 2;
          kind = TokenKind::EqualsEquals;
        } else {
          kind = TokenKind::Equals;
        }
        break;
      case Start::Minus:
        if (next_is(p + 1, '>')) {
          q = p + 2;
          kind = TokenKind::Arrow;
        } else {
          kind = TokenKind::Minus;
        }
        break;
      case Start::Invalid:
      case Start::NonAscii:
      default:
        return invalid_character(p);
    }
    push(p, q, kind);
    return q;
  }

  // A comment runs to the next line feed (excluded) or the end of the source.
  std::size_t comment_end(std::size_t p) const {
    const std::size_t from = p + 2;
    if (from >= src_.size()) return src_.size();
    const void* lf = std::memchr(src_.data() + from, '\n', src_.size() - from);
    return lf == nullptr ? src_.size() : static_cast<const char*>(lf) - src_.data();
  }

  // "@{" up to its matching "}" within the island window. Braces are the
  // only bytes that matter inside; everything else, quotes and non-ASCII
  // bytes included, is content.
  std::size_t notation_island(std::size_t p) {
    const std::size_t n = src_.size();
    const std::size_t limit =
        n - p > kMaxNotationIslandTokenBytes ? p + kMaxNotationIslandTokenBytes : n;
    std::size_t depth = 1;
    for (std::size_t q = p + 2; q < limit; ++q) {
      const unsigned char c = at(q);
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        push(p, q + 1, TokenKind::NotationIsland);
        return q + 1;
      }
    }
    const std::size_t end = character_boundary_before(limit, p + 2);
    push(p, end, TokenKind::NotationIsland);
    push_bounded_diagnostic(
        diagnostics_, lexical_error(file_name_, p, end,
                                    "notation is unterminated or exceeds the 1024-byte limit"));
    return end;
  }

  // `limit`, moved back to the start of the well-formed character that
  // straddles it, if any, but not below `floor`; the next token must start
  // on a character boundary.
  std::size_t character_boundary_before(std::size_t limit, std::size_t floor) const {
    if (limit >= src_.size() || !is_continuation_byte(at(limit))) return limit;
    for (std::size_t back = 1; back <= 3 && back <= limit - floor; ++back) {
      const std::size_t lead = limit - back;
      if (is_continuation_byte(at(lead))) continue;
      const Utf8Char c = decode_utf8(src_, lead);
      return c.length > back ? lead : limit;
    }
    return limit;
  }

  // One character that starts no token: an Invalid token over its bytes and
  // its diagnostic. A byte that begins no well-formed UTF-8 character is one
  // Invalid token on its own, so every boundary stays a byte boundary of the
  // source and lexing resumes right after it.
  std::size_t invalid_character(std::size_t p) {
    const Utf8Char c = decode_utf8(src_, p);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    push(p, p + length, TokenKind::Invalid);
    if (diagnostics_dropped(diagnostics_)) return p + length;
    const std::string message =
        c.length == 0 ? invalid_token_message(kReplacementCharacter, kReplacementCharacterText)
                      : invalid_token_message(c.code_point, src_.substr(p, length));
    push_bounded_diagnostic(diagnostics_, lexical_error(file_name_, p, p + length, message));
    return p + length;
  }

  std::string_view file_name_;
  std::string_view src_;
  bool wide_;
  std::vector<Token> tokens_;
  std::vector<core::Diagnostic> diagnostics_;
  std::vector<std::uint64_t> wide_starts_;
};

}  // namespace

bool diagnostics_dropped(const std::vector<core::Diagnostic>& list) {
  return list.size() >= kMaxFrontEndDiagnostics &&
         list.back().message == kDiagnosticsDroppedMessage;
}

bool push_bounded_diagnostic(std::vector<core::Diagnostic>& list, core::Diagnostic diagnostic) {
  if (list.size() < kMaxFrontEndDiagnostics) {
    list.push_back(std::move(diagnostic));
    return true;
  }
  if (!diagnostics_dropped(list)) list.back().message = std::string(kDiagnosticsDroppedMessage);
  return false;
}

LexedSource lex_source(std::string file_name, std::string source) {
  auto owned = std::make_shared<const std::string>(std::move(source));
  Scanner scanner(file_name, *owned);
  scanner.run();
  return LexedSource(std::move(owned), scanner.take_tokens(), scanner.take_diagnostics(),
                     scanner.take_wide_starts());
}

LexedSource lex_str(std::string_view file_name, std::string_view source) {
  return lex_source(std::string(file_name), std::string(source));
}

std::size_t scan_number(std::string_view source, std::size_t start) {
  const std::size_t n = source.size();
  const auto digit_at = [&](std::size_t i) {
    return i < n && is_digit_byte(static_cast<unsigned char>(source[i]));
  };
  if (!digit_at(start)) return start;
  std::size_t q = start + 1;
  while (digit_at(q)) ++q;
  if (q < n && source[q] == '.' && digit_at(q + 1)) {
    q += 2;
    while (digit_at(q)) ++q;
  }
  if (q < n && (source[q] == 'e' || source[q] == 'E')) {
    std::size_t r = q + 1;
    if (r < n && (source[r] == '+' || source[r] == '-')) ++r;
    if (digit_at(r)) {
      q = r + 1;
      while (digit_at(q)) ++q;
    }
  }
  return q;
}

core::Diagnostic lexical_error(std::string_view file_name, std::uint64_t start, std::uint64_t end,
                               std::string message) {
  core::Diagnostic diagnostic(core::Severity::Error, "ZT0601", std::move(message));
  return core::diagnostic_with_source_span(
      std::move(diagnostic),
      core::Span{std::string(file_name), clamp_offset(start), clamp_offset(end)});
}

std::string clean_documentation_line(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b == '\t') {
      out += ' ';
    } else if (b < 0x20 || b == 0x7F) {
      continue;
    } else if (b == 0xC2 && i + 1 < line.size() &&
               static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      ++i;  // U+0080..U+009F, the C1 controls
    } else {
      out += line[i];
    }
  }
  return out;
}

std::string leading_spaces(std::string_view text) {
  const std::size_t n = std::min(text.find_first_not_of(' '), text.size());
  return std::string(text.substr(0, n));
}

}  // namespace zentar::lang
