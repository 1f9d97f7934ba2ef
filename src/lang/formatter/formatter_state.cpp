#include "lang/formatter/formatter_state.hpp"

#include <algorithm>
#include <utility>

#include "core/diagnostic.hpp"
#include "lang/lexer/lexer.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

namespace {

// Beyond this many cells the unmatched middle of an owner's shape stays
// unmatched: its comments fall back to the nearest matched neighbour.
constexpr std::size_t kMaxMatchCells = 65'536;

constexpr std::uint8_t kTokenItem = 0;
constexpr std::uint8_t kChildItem = 1;

constexpr std::uint8_t kPriorityEnd = 0;
constexpr std::uint8_t kPriorityElement = 1;
constexpr std::uint8_t kPriorityStart = 2;

// What two shape items are matched by: tokens by kind only, never by text;
// child owners by their source range.
struct MatchKey {
  std::uint8_t tag = 0;
  std::uint8_t kind = 0;
  TextRange child;
  friend bool operator==(const MatchKey& a, const MatchKey& b) {
    if (a.tag != b.tag) return false;
    return a.tag == kTokenItem ? a.kind == b.kind : a.child == b.child;
  }
};

// One element of an owner's shape in the printed text: significant tokens
// [first, end).
struct FormattedItem {
  std::size_t first = 0;
  std::size_t end = 0;
  MatchKey key;
};

struct GapComment {
  std::size_t gap = 0;  // the index of the significant token it precedes
  std::string_view text;
  bool trailing = false;
  std::uint8_t priority = 0;
  bool stray_doc = false;
};

bool is_significant(TokenKind kind) {
  return !is_trivia(kind) && kind != TokenKind::EndOfInput;
}

bool is_documentation_comment(const AstComment& comment) {
  return !comment.is_doc && std::string_view(comment.text).starts_with("///");
}

// Positions of `a` mapped to positions of `b`: the common prefix, the
// common suffix, and a longest common subsequence of the middle when the
// middle is small enough.
std::vector<std::optional<std::size_t>> match_shapes(const std::vector<MatchKey>& a,
                                                     const std::vector<MatchKey>& b) {
  std::vector<std::optional<std::size_t>> map(a.size());
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    map[prefix] = prefix;
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    map[a.size() - 1 - suffix] = b.size() - 1 - suffix;
    ++suffix;
  }
  const std::size_t n = a.size() - prefix - suffix;
  const std::size_t m = b.size() - prefix - suffix;
  if (n == 0 || m == 0 || n * m > kMaxMatchCells) return map;
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> table((n + 1) * width, 0);
  const auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
    return table[i * width + j];
  };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      cell(i, j) = a[prefix + i] == b[prefix + j] ? cell(i + 1, j + 1) + 1
                                                  : std::max(cell(i + 1, j), cell(i, j + 1));
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n && j < m) {
    if (a[prefix + i] == b[prefix + j]) {
      map[prefix + i] = prefix + j;
      ++i;
      ++j;
    } else if (cell(i + 1, j) < cell(i, j + 1)) {
      ++j;
    } else {
      ++i;
    }
  }
  return map;
}

// The blanks that begin the line holding `offset`.
std::string_view line_indentation(std::string_view output, std::size_t offset) {
  std::size_t begin = 0;
  if (offset > 0) {
    const std::size_t feed = output.rfind('\n', offset - 1);
    if (feed != std::string_view::npos) begin = feed + 1;
  }
  std::size_t end = begin;
  while (end < output.size() && output[end] == ' ') ++end;
  return output.substr(begin, end - begin);
}

// A comment's text without the carriage returns that end it: a line
// comment runs up to the line feed, so one read from CRLF text keeps the
// "\r", and the output uses line feeds only.
std::string_view without_carriage_returns(std::string_view text) {
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

void open_owner(FormatterState& state, const AstComments& comments, TextRange range) {
  FormatterOwner owner;
  if (!state.open.empty()) owner.parent = state.open.back();
  owner.comments = comments.comments;
  owner.shape = comments.entries;
  owner.source_range = range;
  owner.output_start = state.output.size();
  owner.output_end = state.output.size();
  // Documentation given without its comment lines (by the authoring layer)
  // is printed as a block of "///" lines leading the node.
  if (comments.documentation &&
      std::none_of(comments.comments.begin(), comments.comments.end(), is_documentation_comment)) {
    const std::string_view text = comments.documentation->text;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t feed = text.find('\n', begin);
      const std::string_view piece = text.substr(
          begin, feed == std::string_view::npos ? std::string_view::npos : feed - begin);
      AstComment line;
      line.text = piece.empty() ? std::string("///") : "/// " + std::string(piece);
      line.placement = static_cast<std::uint8_t>(CommentPlacement::Before);
      line.range = comments.documentation->range;
      owner.comments.push_back(std::move(line));
      if (feed == std::string_view::npos) break;
      begin = feed + 1;
    }
  }
  state.owners.push_back(std::move(owner));
  state.open.push_back(state.owners.size() - 1);
}

void close_owner(FormatterState& state) {
  if (state.open.empty()) {
    state.internal_fault("balanced formatter owner");
    return;
  }
  state.owners[state.open.back()].output_end = state.output.size();
  state.open.pop_back();
}

core::Expected<std::string> interleave_comments(FormatterState state) {
  if (!state.open.empty()) state.internal_fault("balanced formatter owners");
  if (state.fault) {
    return std::unexpected(core::new_error_diagnostic("ZT0002", *state.fault));
  }
  if (std::all_of(state.owners.begin(), state.owners.end(),
                  [](const FormatterOwner& o) { return o.comments.empty(); })) {
    return std::move(state.output);
  }

  const std::string_view output = state.output;
  const LexedSource lexed = lex_str("<formatted>", output);
  std::vector<Token> tokens;
  for (const Token& token : lexed.tokens()) {
    if (is_significant(token.kind)) tokens.push_back(token);
  }
  const std::size_t count = tokens.size();
  const auto first_starting_at = [&](std::size_t offset) {
    return static_cast<std::size_t>(
        std::partition_point(tokens.begin(), tokens.end(),
                             [&](const Token& t) { return t.start < offset; }) -
        tokens.begin());
  };
  const auto count_ending_by = [&](std::size_t offset) {
    return static_cast<std::size_t>(
        std::partition_point(tokens.begin(), tokens.end(),
                             [&](const Token& t) { return t.end <= offset; }) -
        tokens.begin());
  };

  // Formatted shapes. Tokens and owners both come in output order, so the
  // last owner opened at or before each token is found by one forward walk.
  std::vector<std::vector<FormattedItem>> shapes(state.owners.size());
  std::size_t opened = 0;  // owners whose output starts at or before the token
  for (std::size_t k = 0; k < count; ++k) {
    const Token& t = tokens[k];
    while (opened < state.owners.size() && state.owners[opened].output_start <= t.start) {
      ++opened;
    }
    if (opened == 0) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "token remains inside its parent owner"));
    }
    std::size_t owner = opened - 1;
    while (state.owners[owner].output_end < t.end) {
      if (!state.owners[owner].parent) {
        return std::unexpected(
            core::new_error_diagnostic("ZT0002", "token remains inside its parent owner"));
      }
      owner = *state.owners[owner].parent;
    }
    // Only owners with comments are matched, so only their shapes are kept.
    if (state.owners[owner].comments.empty()) continue;
    shapes[owner].push_back(FormattedItem{
        k, k + 1, MatchKey{kTokenItem, static_cast<std::uint8_t>(t.kind), TextRange{}}});
  }
  for (const FormatterOwner& o : state.owners) {
    if (!o.parent || state.owners[*o.parent].comments.empty()) continue;
    shapes[*o.parent].push_back(FormattedItem{first_starting_at(o.output_start),
                                              count_ending_by(o.output_end),
                                              MatchKey{kChildItem, 0, o.source_range}});
  }
  for (std::vector<FormattedItem>& shape : shapes) {
    std::stable_sort(
        shape.begin(), shape.end(),
        [](const FormattedItem& a, const FormattedItem& b) { return a.first < b.first; });
  }

  // Every comment into the gap before the significant token it precedes;
  // gap `count` follows the last token. Few gaps hold comments, so they are
  // kept as one list sorted by gap, then priority, then placement order.
  std::vector<GapComment> gaps;
  for (std::size_t index = 0; index < state.owners.size(); ++index) {
    const FormatterOwner& o = state.owners[index];
    if (o.comments.empty()) continue;
    const std::vector<FormattedItem>& formatted = shapes[index];
    std::vector<MatchKey> a;
    a.reserve(o.shape.size());
    for (const AstCommentEntry& e : o.shape) a.push_back(MatchKey{e.kind, e.token_kind, e.child});
    std::vector<MatchKey> b;
    b.reserve(formatted.size());
    for (const FormattedItem& item : formatted) b.push_back(item.key);
    const std::vector<std::optional<std::size_t>> map = match_shapes(a, b);
    const std::size_t start_gap = first_starting_at(o.output_start);
    const std::size_t end_gap = count_ending_by(o.output_end);
    // For an element comment at index U: the gap before the first matched
    // item at or after U, else the gap after the last matched item before
    // U, else the owner's end. Both neighbours are tabled once per owner.
    std::vector<std::size_t> element_gap(map.size() + 1, end_gap);
    std::optional<std::size_t> after_last;
    for (std::size_t i = 0; i <= map.size(); ++i) {
      if (after_last) element_gap[i] = *after_last;
      if (i < map.size() && map[i]) after_last = formatted[*map[i]].end;
    }
    std::optional<std::size_t> before_next;
    for (std::size_t i = map.size(); i-- > 0;) {
      if (map[i]) before_next = formatted[*map[i]].first;
      if (before_next) element_gap[i] = *before_next;
    }

    for (const AstComment& comment : o.comments) {
      GapComment gap_comment{0, comment.text, false, kPriorityStart, comment.is_doc};
      std::size_t gap = start_gap;
      switch (static_cast<CommentPlacement>(comment.placement)) {
        case CommentPlacement::Before:
          break;
        case CommentPlacement::After:
          gap_comment.trailing = true;
          gap_comment.priority = kPriorityEnd;
          gap = end_gap;
          break;
        case CommentPlacement::Inside:
        default: {
          gap_comment.trailing = comment.after;
          gap_comment.priority = kPriorityElement;
          gap = element_gap[static_cast<std::size_t>(
              std::min<std::uint64_t>(comment.anchor, map.size()))];
          break;
        }
      }
      gap_comment.gap = std::min(gap, count);
      gaps.push_back(gap_comment);
    }
  }
  // Within one gap: the end comments of a closing owner, then element
  // comments, then the leading comments of the next owner; equal priorities
  // keep owner order and, within an owner, source order.
  std::stable_sort(gaps.begin(), gaps.end(), [](const GapComment& a, const GapComment& b) {
    return a.gap != b.gap ? a.gap < b.gap : a.priority < b.priority;
  });

  std::string text;
  text.reserve(output.size() + output.size() / 8);
  std::size_t previous_end = 0;
  std::size_t next_comment = 0;
  for (std::size_t g = 0; g <= count; ++g) {
    const std::size_t next_start = g < count ? tokens[g].start : output.size();
    const std::string_view between = output.substr(previous_end, next_start - previous_end);
    const std::size_t first = next_comment;
    while (next_comment < gaps.size() && gaps[next_comment].gap == g) ++next_comment;
    if (first == next_comment) {
      text += between;
    } else {
      const std::string_view indentation = line_indentation(output, next_start);
      if (previous_end != 0 && gaps[first].trailing) {
        text += ' ';
      } else if (previous_end == 0) {
        text += indentation;
      } else if (between.find('\n') != std::string_view::npos) {
        text += between;
      } else {
        text += '\n';
        text += indentation;
      }
      for (std::size_t c = first; c < next_comment; ++c) {
        if (c != first) text += indentation;
        text += without_carriage_returns(gaps[c].text);
        text += '\n';
        // A stray documentation run is set off from what follows by one
        // empty line, so that it does not document that on reparse. The
        // line goes after the run, not after each of its lines, and never
        // at the very end: the text ends in exactly one line feed.
        const bool run_continues = c + 1 < next_comment && gaps[c + 1].stray_doc;
        const bool last_of_text = g == count && c + 1 == next_comment;
        if (gaps[c].stray_doc && !run_continues && !last_of_text) text += '\n';
      }
      if (g < count) text += indentation;
    }
    if (g < count) {
      text += output.substr(tokens[g].start, tokens[g].end - tokens[g].start);
      previous_end = tokens[g].end;
    }
  }
  return text;
}

}  // namespace zentar::lang
