#include "lang/parser/attach.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "lang/ast/comments.hpp"
#include "lang/ast/metadata.hpp"

namespace zentar::lang {
namespace {

// Owners indexed as collected, the root (whole source) last. Finds the
// innermost owner of a range and the owners starting or ending at an offset.
struct OwnerTree {
  const std::vector<TextRange>* ranges;
  std::vector<std::size_t> order;  // all but the root: start up, end down, index up
  std::vector<std::size_t> parent;
  std::map<std::uint32_t, std::size_t> by_start;
  std::map<std::uint32_t, std::size_t> by_end;
};

OwnerTree build_owner_tree(const std::vector<TextRange>& ranges) {
  OwnerTree tree;
  tree.ranges = &ranges;
  const std::size_t root = ranges.size() - 1;
  for (std::size_t i = 0; i < root; ++i) tree.order.push_back(i);
  std::stable_sort(tree.order.begin(), tree.order.end(), [&](std::size_t a, std::size_t b) {
    if (ranges[a].start != ranges[b].start) return ranges[a].start < ranges[b].start;
    return ranges[a].end > ranges[b].end;
  });
  tree.parent.assign(ranges.size(), root);
  std::vector<std::size_t> stack{root};
  for (std::size_t i : tree.order) {
    while (stack.size() > 1) {
      const TextRange top = ranges[stack.back()];
      if (top.start <= ranges[i].start && ranges[i].end <= top.end) break;
      stack.pop_back();
    }
    tree.parent[i] = stack.back();
    stack.push_back(i);
  }
  for (std::size_t i = 0; i < root; ++i) {
    tree.by_start.emplace(ranges[i].start, i);
    tree.by_end.emplace(ranges[i].end, i);
  }
  return tree;
}

std::size_t innermost_comment_owner(const OwnerTree& tree, TextRange range) {
  const std::vector<TextRange>& ranges = *tree.ranges;
  const std::size_t root = ranges.size() - 1;
  const auto it = std::partition_point(tree.order.begin(), tree.order.end(), [&](std::size_t i) {
    return ranges[i].start <= range.start;
  });
  if (it == tree.order.begin()) return root;
  std::size_t c = *(it - 1);
  // Each step climbs to a parent, so this ends at the root at the latest.
  while (c != root) {
    if (ranges[c].start <= range.start && ranges[c].end >= range.end) return c;
    c = tree.parent[c];
  }
  return root;
}

std::optional<std::size_t> lookup(const std::map<std::uint32_t, std::size_t>& map,
                                  std::uint32_t offset) {
  const auto it = map.find(offset);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string documentation_line(std::string_view text) {
  text.remove_prefix(text.size() >= 3 ? 3 : text.size());
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

bool is_comment(TokenKind kind) {
  return kind == TokenKind::LineComment || kind == TokenKind::DocComment;
}

bool is_significant(TokenKind kind) {
  return !is_trivia(kind) && kind != TokenKind::EndOfInput;
}

std::size_t count_line_feeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct CommentRun {
  std::size_t first;
  std::size_t last;
};

enum class Anchor { Start, End, Element };

}  // namespace

void attach_doc_comments(AstDocument& document, std::span<const Token> tokens,
                         std::string_view source, std::string_view file_name,
                         std::vector<core::Diagnostic>& diagnostics) {
  if (std::none_of(tokens.begin(), tokens.end(),
                   [](const Token& t) { return is_comment(t.kind); })) {
    return;
  }
  std::vector<TextRange> owners;
  collect_owner_ranges(document, owners);
  owners.push_back(TextRange{0, static_cast<std::uint32_t>(source.size())});
  const std::size_t root = owners.size() - 1;
  std::vector<AstComments> sets;
  sets.reserve(owners.size());
  for (const TextRange& r : owners) sets.push_back(new_owner_comments(r));
  const OwnerTree tree = build_owner_tree(owners);
  const auto text_of = [&](const Token& t) { return source.substr(t.start, t.end - t.start); };

  std::vector<std::size_t> significant;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_significant(tokens[i].kind)) continue;
    significant.push_back(i);
    const TextRange range{tokens[i].start, tokens[i].end};
    AstCommentEntry entry;
    entry.kind = 0;
    entry.token_kind = static_cast<std::uint8_t>(tokens[i].kind);
    entry.position = range;
    sets[innermost_comment_owner(tree, range)].entries.push_back(entry);
  }
  for (std::size_t i = 0; i < root; ++i) {
    AstCommentEntry entry;
    entry.kind = 1;
    entry.child = owners[i];
    entry.position = owners[i];
    sets[tree.parent[i]].entries.push_back(entry);
  }
  for (AstComments& set : sets) {
    std::stable_sort(set.entries.begin(), set.entries.end(),
                     [](const AstCommentEntry& a, const AstCommentEntry& b) {
                       return a.position.start < b.position.start;
                     });
  }

  const auto own_line = [&](const Token& first) {
    const std::string_view before = source.substr(0, first.start);
    const std::size_t feed = before.rfind('\n');
    const std::string_view prefix =
        feed == std::string_view::npos ? before : before.substr(feed + 1);
    return trim(prefix).empty();
  };
  std::vector<CommentRun> runs;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_comment(tokens[i].kind)) continue;
    std::size_t last = i;
    if (tokens[i].kind == TokenKind::DocComment && own_line(tokens[i])) {
      while (last + 2 < tokens.size() && tokens[last + 1].kind == TokenKind::Whitespace &&
             count_line_feeds(text_of(tokens[last + 1])) == 1 &&
             tokens[last + 2].kind == TokenKind::DocComment) {
        last += 2;
      }
    }
    runs.push_back(CommentRun{i, last});
    i = last;
  }

  bool stray_met = false;
  std::uint32_t nearest_stray_start = 0;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const Token& first = tokens[run->first];
    const std::uint32_t start = first.start;
    const std::uint32_t end = tokens[run->last].end;
    const bool is_own_line = own_line(first);
    const auto next_it = std::partition_point(significant.begin(), significant.end(),
                                              [&](std::size_t k) { return tokens[k].start < end; });
    const auto prev_it =
        std::partition_point(significant.begin(), significant.end(),
                             [&](std::size_t k) { return tokens[k].end <= start; });
    std::optional<std::size_t> owner_at_next;
    std::optional<std::size_t> owner_at_previous;
    std::string_view gap;
    std::uint32_t next_start = 0;
    if (next_it != significant.end()) {
      next_start = tokens[*next_it].start;
      owner_at_next = lookup(tree.by_start, next_start);
      gap = source.substr(end, next_start - end);
    }
    if (prev_it != significant.begin()) {
      owner_at_previous = lookup(tree.by_end, tokens[*(prev_it - 1)].end);
    }
    const bool starts_with_doc = first.kind == TokenKind::DocComment;
    const bool is_documentation = starts_with_doc && is_own_line && trim(gap).empty() &&
                                  count_line_feeds(gap) == 1 && owner_at_next.has_value();
    const bool intervenes =
        stray_met && next_it != significant.end() && nearest_stray_start < next_start;

    std::size_t owner = root;
    Anchor anchor = Anchor::Element;
    std::size_t index = 0;
    if (is_own_line && owner_at_next &&
        (is_documentation || (first.kind == TokenKind::LineComment && !intervenes))) {
      owner = *owner_at_next;
      anchor = Anchor::Start;
    } else if (!is_own_line && owner_at_previous) {
      owner = *owner_at_previous;
      anchor = Anchor::End;
    } else {
      owner = innermost_comment_owner(tree, TextRange{start, end});
      const std::vector<AstCommentEntry>& shape = sets[owner].entries;
      index = static_cast<std::size_t>(
          std::partition_point(shape.begin(), shape.end(),
                               [&](const AstCommentEntry& e) { return e.position.end <= start; }) -
          shape.begin());
    }
    AstComments& set = sets[owner];

    if (is_documentation) {
      std::string text;
      bool first_line = true;
      for (std::size_t k = run->first; k <= run->last; ++k) {
        if (tokens[k].kind != TokenKind::DocComment) continue;
        if (!first_line) text += '\n';
        first_line = false;
        text += documentation_line(text_of(tokens[k]));
      }
      if (text.size() <= kMaxDocumentationBytes) {
        set.documentation = AstDocumentation{std::move(text), TextRange{start, end}};
      } else {
        diagnostics.push_back(core::diagnostic_with_source_span(
            core::new_error_diagnostic("ZT0602",
                                       "declaration documentation exceeds the 16384-byte limit"),
            core::Span{std::string(file_name), start, end}));
      }
    }

    bool first_comment = true;
    for (std::size_t k = run->first; k <= run->last; ++k) {
      if (!is_comment(tokens[k].kind)) continue;
      AstComment comment;
      comment.text = std::string(text_of(tokens[k]));
      comment.range = TextRange{tokens[k].start, tokens[k].end};
      comment.is_doc = tokens[k].kind == TokenKind::DocComment && !is_documentation;
      switch (anchor) {
        case Anchor::Start:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::Before);
          break;
        case Anchor::End:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::After);
          break;
        case Anchor::Element:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::Inside);
          comment.anchor = index;
          comment.after = first_comment && !is_own_line;
          break;
      }
      first_comment = false;
      set.comments.push_back(std::move(comment));
    }

    if (starts_with_doc && !is_documentation) {
      stray_met = true;
      nearest_stray_start = start;
    }
  }

  for (AstComments& set : sets) {
    std::stable_sort(
        set.comments.begin(), set.comments.end(),
        [](const AstComment& a, const AstComment& b) { return a.range.start < b.range.start; });
    if (set.comments.empty()) set.entries.clear();
  }
  document.metadata = std::move(sets.back());
  sets.pop_back();
  // The sets line up with the walk that collected the owners, so this
  // cannot run short.
  (void)write_owner_comments(document, sets);
}

void attach_notations(AstDocument& document, std::vector<PendingNotation> notations) {
  if (notations.empty()) return;
  std::vector<TextRange> owners;
  collect_owner_ranges(document, owners);
  owners.push_back(TextRange{0, std::numeric_limits<std::uint32_t>::max()});
  const std::size_t root = owners.size() - 1;
  const OwnerTree tree = build_owner_tree(owners);
  OwnerNotations map;
  for (PendingNotation& pending : notations) {
    // The island belongs to the declaration whose name it follows, however
    // many modifiers and keywords stand before that name.
    const std::size_t owner = innermost_comment_owner(tree, pending.name);
    if (owner == root) continue;
    const TextRange range = owners[owner];
    if (pending.island.start < range.start || pending.island.end > range.end) continue;
    map.insert_or_assign(range, std::move(pending.notation));
  }
  write_owner_notations(document, map);
}

}  // namespace zentar::lang
