#include "lang/ast/comments.hpp"

#include <algorithm>
#include <span>

namespace zentar::lang {

bool operator==(const AstComment& a, const AstComment& b) {
  if (a.is_doc != b.is_doc || a.text != b.text || a.range != b.range ||
      a.placement != b.placement) {
    return false;
  }
  // The anchor and the trailing flag mean something only inside the owner.
  if (a.placement == static_cast<std::uint8_t>(CommentPlacement::Inside)) {
    return a.after == b.after && a.anchor == b.anchor;
  }
  return true;
}

bool operator==(const AstCommentEntry& a, const AstCommentEntry& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == 0 && a.token_kind != b.token_kind) return false;
  if (a.kind == 1 && a.child != b.child) return false;
  return a.position == b.position;
}

AstComments new_owner_comments(TextRange range) {
  AstComments comments;
  comments.range = range;
  return comments;
}

namespace {

// One decoded character: its scalar value (or the byte itself when the text
// is not valid UTF-8 there) and its bytes.
struct Character {
  char32_t value;
  std::string_view bytes;
  bool valid;
};

Character decode_at(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  const auto invalid = Character{b0, text.substr(pos, 1), false};
  if (b0 < 0x80) return {b0, text.substr(pos, 1), true};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  if (pos + length > text.size()) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return invalid;
  }
  return {value, text.substr(pos, length), true};
}

// The Unicode White_Space property: a fixed set of 25 code points.
bool is_unicode_white_space(const Character& c) {
  if (!c.valid) return false;
  const char32_t v = c.value;
  return (v >= 0x09 && v <= 0x0D) || v == 0x20 || v == 0x85 || v == 0xA0 || v == 0x1680 ||
         (v >= 0x2000 && v <= 0x200A) || v == 0x2028 || v == 0x2029 || v == 0x202F || v == 0x205F ||
         v == 0x3000;
}

bool is_control(const Character& c) {
  return c.valid && (c.value <= 0x1F || (c.value >= 0x7F && c.value <= 0x9F));
}

std::vector<Character> decode(std::string_view text) {
  std::vector<Character> characters;
  for (std::size_t pos = 0; pos < text.size();) {
    characters.push_back(decode_at(text, pos));
    pos += characters.back().bytes.size();
  }
  return characters;
}

std::string escape_line(std::string_view raw) {
  // Filter: a tab becomes a blank, every other control character goes.
  std::vector<Character> line;
  for (Character c : decode(raw)) {
    if (c.valid && c.value == '\t') {
      line.push_back({' ', " ", true});
    } else if (!is_control(c)) {
      line.push_back(c);
    }
  }
  std::size_t first = 0;
  std::size_t last = line.size();
  while (first < last && is_unicode_white_space(line[first])) ++first;
  while (last > first && is_unicode_white_space(line[last - 1])) --last;
  const std::span<const Character> trimmed(line.data() + first, last - first);

  auto is = [](const Character& c, char32_t v) { return c.valid && c.value == v; };
  std::size_t digits = 0;
  while (digits < trimmed.size() && trimmed[digits].valid && trimmed[digits].value >= '0' &&
         trimmed[digits].value <= '9') {
    ++digits;
  }
  const bool rule_like = std::all_of(trimmed.begin(), trimmed.end(), [&](const Character& c) {
    return is(c, ' ') || is(c, '*') || is(c, '_') || is(c, '\t');
  });
  const bool bullet =
      trimmed.size() >= 2 && is(trimmed[0], '*') && is_unicode_white_space(trimmed[1]);

  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const Character& c = trimmed[i];
    if (!c.valid || c.value >= 0x80) {
      out += c.bytes;
      continue;
    }
    // The filter above left no control character.
    const char ch = static_cast<char>(c.value);
    if (std::string_view("!#+-<=>[\\]`|~").find(ch) != std::string_view::npos) {
      out += '\\';
      out += ch;
      continue;
    }
    if (const std::string_view entity = ch == '&'   ? "&amp;"
                                        : ch == '.' ? "&#46;"
                                        : ch == ':' ? "&#58;"
                                        : ch == '@' ? "&#64;"
                                                    : "";
        !entity.empty()) {
      out += entity;
      continue;
    }
    if ((ch == '*' || ch == '_') && rule_like) {
      out += '\\';
    } else if (i == 0 && bullet) {
      out += '\\';
    } else if (ch == ')' && digits > 0 && i == digits) {
      out += '\\';
    }
    out += ch;
  }
  return out;
}

}  // namespace

std::vector<std::string> escape_documentation_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t stop = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(start, stop - start);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(escape_line(line));
    start = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  return lines;
}

std::string display_documentation(std::string_view text) {
  std::string joined;
  bool first = true;
  for (const std::string& line : escape_documentation_lines(text)) {
    if (!first) joined += '\n';
    first = false;
    joined += line;
  }
  return joined;
}

ZT_DEBUG_RECORD(AstComment, text, placement, after, anchor, range, is_doc)
ZT_DEBUG_RECORD(AstCommentEntry, kind, token_kind, child, position)
ZT_DEBUG_RECORD(AstDocumentation, text, range)
ZT_DEBUG_RECORD(AstComments, comments, entries, documentation, notation, range)

}  // namespace zentar::lang
