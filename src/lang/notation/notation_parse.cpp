#include "lang/notation/notation_parse.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "lang/notation/notation_labels.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kDepthLimit = "notation exceeds the 8-level depth limit";
constexpr std::string_view kScriptAtomLimit = "notation exceeds the 32-script-atom limit";
constexpr std::string_view kTokenLimit = "notation exceeds the 256-token limit";
constexpr std::string_view kAdmittedSymbol =
    "expected an admitted notation symbol; text, layout and expressions are forbidden";

bool is_blank(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// UTF-8 sequence length announced by a lead byte; 1 for anything else, so
// that a stray byte is reported on its own.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 1;
}

NotationNode make_node(auto alternative) {
  return NotationNode{std::move(alternative)};
}

// The island text is at most 1024 bytes, so every offset fits 32 bits.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text), pos_(2) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t pos() const { return pos_; }
  void advance(std::size_t n = 1) { pos_ += n; }
  std::string_view text() const { return text_; }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }

  std::unexpected<NotationError> error(std::string_view message) const {
    std::size_t end = pos_;
    if (!at_end()) {
      end = std::min(text_.size(), pos_ + sequence_length(static_cast<unsigned char>(peek())));
    }
    return span_error(message, pos_, end);
  }
  static std::unexpected<NotationError> span_error(std::string_view message, std::size_t start,
                                                   std::size_t end) {
    return std::unexpected(NotationError{
        std::string(message),
        TextRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)}});
  }

  // Counts one token; the 257th is refused at the current character.
  std::expected<void, NotationError> take_token() {
    if (tokens_ == kMaxNotationTokens) return error(kTokenLimit);
    ++tokens_;
    return {};
  }
  std::expected<void, NotationError> take_script_atom() {
    if (script_atoms_ == kMaxNotationScriptAtoms) return error(kScriptAtomLimit);
    ++script_atoms_;
    return {};
  }

  std::expected<void, NotationError> expect_delimiter(char delimiter) {
    skip_blanks();
    if (at_end() || peek() != delimiter) return error("expected a notation group delimiter");
    ZT_TRY_VOID(take_token());
    advance();
    return {};
  }

 private:
  std::string_view text_;
  std::size_t pos_;
  std::uint32_t tokens_ = 0;
  std::uint32_t script_atoms_ = 0;
};

using NodeResult = std::expected<NotationNode, NotationError>;

NodeResult parse_group(Cursor& c, std::uint32_t depth, bool in_script);

NodeResult parse_argument(Cursor& c, std::uint32_t depth, bool in_script) {
  ZT_TRY_VOID(c.expect_delimiter('{'));
  NodeResult child = parse_group(c, depth + 1, in_script);
  if (!child) return child;
  ZT_TRY_VOID(c.expect_delimiter('}'));
  return child;
}

NodeResult parse_atom(Cursor& c, std::uint32_t depth, bool in_script) {
  c.skip_blanks();
  if (c.at_end()) return c.error("expected a notation symbol");
  ZT_TRY_VOID(c.take_token());
  const char ch = c.peek();
  if (is_letter(ch)) {
    c.advance();
    return make_node(notation::Symbol{notation_character_code(static_cast<char32_t>(ch))});
  }
  if (is_digit(ch) && in_script) {
    c.advance();
    return make_node(notation::Symbol{notation_digit_code(static_cast<std::uint8_t>(ch - '0'))});
  }
  if (in_script && (ch == '\'' || ch == '*' || ch == '+' || ch == '-')) {
    c.advance();
    const std::uint8_t mark = ch == '\''  ? kNotationMarkPrime
                              : ch == '*' ? kNotationMarkStar
                              : ch == '+' ? kNotationMarkPlus
                                          : kNotationMarkMinus;
    return make_node(notation::Mark{mark});
  }
  if (ch == '\\') {
    const std::size_t start = c.pos();
    c.advance();
    const std::size_t name_start = c.pos();
    while (!c.at_end() && is_letter(c.peek())) c.advance();
    const std::string_view name = c.text().substr(name_start, c.pos() - name_start);
    if (const auto kind = notation_symbol_from_name(name)) {
      return make_node(notation::Symbol{notation_named_code(*kind)});
    }
    if (in_script) {
      if (const auto mark = notation_mark_from_name(name)) return make_node(notation::Mark{*mark});
    }
    if (const auto style = notation_style_from_name(name)) {
      NodeResult child = parse_argument(c, depth, in_script);
      if (!child) return child;
      return make_node(notation::Style{std::move(*child), *style});
    }
    if (const auto accent = notation_accent_from_name(name)) {
      NodeResult child = parse_argument(c, depth, in_script);
      if (!child) return child;
      return make_node(notation::Accent{std::move(*child), *accent});
    }
    return Cursor::span_error("unknown or forbidden notation control sequence", start, c.pos());
  }
  if (ch == '{') {
    // The opening brace is this atom's own token.
    c.advance();
    NodeResult inner = parse_group(c, depth + 1, in_script);
    if (!inner) return inner;
    ZT_TRY_VOID(c.expect_delimiter('}'));
    return inner;
  }
  return c.error(kAdmittedSymbol);
}

// One "_" or "^" script after its operator: a braced list of groups or a
// single atom.
std::expected<std::vector<NotationNode>, NotationError> parse_script(Cursor& c,
                                                                     std::uint32_t depth) {
  std::vector<NotationNode> list;
  c.skip_blanks();
  if (!c.at_end() && c.peek() == '{') {
    ZT_TRY_VOID(c.expect_delimiter('{'));
    for (;;) {
      c.skip_blanks();
      if (!c.at_end() && c.peek() == '}') {
        if (list.empty()) return c.error("intrinsic script must not be empty");
        ZT_TRY_VOID(c.expect_delimiter('}'));
        return list;
      }
      auto group = ZT_TRY(parse_group(c, depth + 1, true));
      list.push_back(std::move(group));
    }
  }
  if (depth == kMaxNotationLevels) return c.error(kDepthLimit);
  ZT_TRY_VOID(c.take_script_atom());
  auto atom = ZT_TRY(parse_atom(c, depth + 1, true));
  list.push_back(std::move(atom));
  return list;
}

NodeResult parse_group(Cursor& c, std::uint32_t depth, bool in_script) {
  c.skip_blanks();
  if (depth > kMaxNotationLevels) return c.error(kDepthLimit);
  if (in_script) {
    ZT_TRY_VOID(c.take_script_atom());
  }
  NodeResult base = parse_atom(c, depth, in_script);
  if (!base) return base;
  std::vector<NotationNode> subscripts;
  std::vector<NotationNode> superscripts;
  for (;;) {
    c.skip_blanks();
    if (c.at_end()) break;
    const char op = c.peek();
    if (op != '_' && op != '^' && op != '\'') break;
    if (std::holds_alternative<notation::Mark>(base->node) ||
        std::holds_alternative<notation::Scripts>(base->node)) {
      return c.error("intrinsic scripts cannot be applied twice to the same symbol or to a mark");
    }
    ZT_TRY_VOID(c.take_token());
    c.advance();
    if (op == '\'') {
      if (!superscripts.empty()) return c.error("duplicate intrinsic superscript");
      for (;;) {
        ZT_TRY_VOID(c.take_script_atom());
        superscripts.push_back(make_node(notation::Mark{kNotationMarkPrime}));
        c.skip_blanks();
        if (c.at_end() || c.peek() != '\'') break;
        ZT_TRY_VOID(c.take_token());
        c.advance();
      }
      continue;
    }
    std::vector<NotationNode>& target = op == '_' ? subscripts : superscripts;
    if (!target.empty()) return c.error("duplicate intrinsic script");
    target = ZT_TRY(parse_script(c, depth));
  }
  if (subscripts.empty() && superscripts.empty()) return base;
  return make_node(
      notation::Scripts{std::move(subscripts), std::move(superscripts), std::move(*base)});
}

void write_body(std::string& out, const NotationNode& node);

void write_list(std::string& out, char op, const std::vector<NotationNode>& list) {
  if (list.empty()) return;
  out += op;
  out += '{';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) out += ' ';
    write_body(out, list[i]);
  }
  out += '}';
}

void write_body(std::string& out, const NotationNode& node) {
  std::visit(
      [&out](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          out += notation_symbol_command(n.code);
        } else if constexpr (std::is_same_v<T, notation::Style> ||
                             std::is_same_v<T, notation::Accent>) {
          if constexpr (std::is_same_v<T, notation::Style>) {
            out += notation_style_command(n.style);
          } else {
            out += notation_accent_command(n.accent);
          }
          out += '{';
          write_body(out, *n.child);
          out += '}';
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          write_body(out, *n.base);
          write_list(out, '_', n.subscripts);
          write_list(out, '^', n.superscripts);
        } else {
          out += notation_mark_command(n.mark);
        }
      },
      node.node);
}

}  // namespace

std::expected<Notation, NotationError> parse_notation(std::string_view island) {
  const std::size_t length = island.size();
  const auto whole = static_cast<std::uint32_t>(
      std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max()));
  if (length > kMaxNotationIslandBytes) {
    return Cursor::span_error("notation exceeds the 1024-byte limit", 0, whole);
  }
  if (length < 2 || !island.starts_with("@{") || !island.ends_with('}')) {
    return Cursor::span_error("notation requires one complete `@{...}` island", 0, whole);
  }
  Cursor c(island);
  NotationNode root = ZT_TRY(parse_group(c, 1, false));
  ZT_TRY_VOID(c.expect_delimiter('}'));
  if (!c.at_end()) return c.error("notation contains more than one symbol");
  const std::uint64_t canonical_length = notation_body_length(root) + 3;
  if (canonical_length > kMaxCanonicalNotationBytes) {
    return Cursor::span_error("canonical notation exceeds the 4096-byte limit", 0, whole);
  }
  return Notation{std::move(root), TextRange{0, whole}, canonical_length};
}

std::string format_notation_island(const Notation& notation) {
  std::string text;
  text.reserve(std::min<std::uint64_t>(notation.canonical_length, kMaxCanonicalNotationBytes));
  text += "@{";
  write_body(text, notation.node);
  text += '}';
  return text;
}

}  // namespace zentar::lang
