#include "lang/parser/attach.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "lang/ast/comments.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/lexer/lexer.hpp"

namespace zentar::lang {
namespace {

// Owners indexed as collected, the root (whole source) last. Finds the
// innermost owner of a range.
struct OwnerTree {
  const std::vector<TextRange>* ranges;
  std::vector<std::size_t> order;  // all but the root: start up, end down, index up
  std::vector<std::size_t> parent;
};

OwnerTree build_owner_tree(const std::vector<TextRange>& ranges) {
  OwnerTree tree;
  tree.ranges = &ranges;
  const std::size_t root = ranges.size() - 1;
  tree.order.resize(root);
  for (std::size_t i = 0; i < root; ++i) tree.order[i] = i;
  const auto before = [&](std::size_t a, std::size_t b) {
    if (ranges[a].start != ranges[b].start) return ranges[a].start < ranges[b].start;
    return ranges[a].end > ranges[b].end;
  };
  std::stable_sort(tree.order.begin(), tree.order.end(), before);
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
  return tree;
}

// From the candidate `c` (the last owner in order that starts at or before
// the range), climbs to the first owner that holds the range.
std::size_t climb_to_holder(const OwnerTree& tree, std::size_t c, TextRange range) {
  const std::vector<TextRange>& ranges = *tree.ranges;
  const std::size_t root = ranges.size() - 1;
  // Each step climbs to a parent, so this ends at the root at the latest.
  while (c != root) {
    if (ranges[c].start <= range.start && ranges[c].end >= range.end) return c;
    c = tree.parent[c];
  }
  return root;
}

std::size_t innermost_comment_owner(const OwnerTree& tree, TextRange range) {
  const std::vector<TextRange>& ranges = *tree.ranges;
  const auto it = std::partition_point(tree.order.begin(), tree.order.end(), [&](std::size_t i) {
    return ranges[i].start <= range.start;
  });
  if (it == tree.order.begin()) return ranges.size() - 1;
  return climb_to_holder(tree, *(it - 1), range);
}

// innermost_comment_owner for ranges whose starts never decrease: the
// candidate only moves forward, so a sweep over all tokens is linear.
class OwnerSweep {
 public:
  explicit OwnerSweep(const OwnerTree& tree) : tree_(tree) {}
  std::size_t owner_of(TextRange range) {
    const std::vector<TextRange>& ranges = *tree_.ranges;
    while (next_ < tree_.order.size() && ranges[tree_.order[next_]].start <= range.start) ++next_;
    if (next_ == 0) return ranges.size() - 1;
    return climb_to_holder(tree_, tree_.order[next_ - 1], range);
  }

 private:
  const OwnerTree& tree_;
  std::size_t next_ = 0;
};

// The first owner (in collection order) that starts, or ends, at an offset.
class OwnerEdges {
 public:
  OwnerEdges(const std::vector<TextRange>& ranges, std::size_t root) {
    by_start_.reserve(root);
    by_end_.reserve(root);
    for (std::size_t i = 0; i < root; ++i) {
      by_start_.emplace_back(ranges[i].start, i);
      by_end_.emplace_back(ranges[i].end, i);
    }
    // Index order breaks ties, so the first owner of an offset comes first.
    std::sort(by_start_.begin(), by_start_.end());
    std::sort(by_end_.begin(), by_end_.end());
  }
  std::optional<std::size_t> starting_at(std::uint32_t offset) const {
    return lookup(by_start_, offset);
  }
  std::optional<std::size_t> ending_at(std::uint32_t offset) const {
    return lookup(by_end_, offset);
  }

 private:
  using Edge = std::pair<std::uint32_t, std::size_t>;
  static std::optional<std::size_t> lookup(const std::vector<Edge>& edges, std::uint32_t offset) {
    const auto it = std::lower_bound(edges.begin(), edges.end(), Edge{offset, 0});
    if (it == edges.end() || it->first != offset) return std::nullopt;
    return it->second;
  }
  std::vector<Edge> by_start_;
  std::vector<Edge> by_end_;
};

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

// Where one run of comments goes, decided before any owner's layout entries
// exist: the owner and anchor never depend on them, only the element index.
struct RunPlacement {
  const CommentRun* run;
  std::size_t owner;
  Anchor anchor;
  bool is_own_line;
  bool is_documentation;
};

// Layout entries are kept only by owners that receive comments, so only
// those are built: every significant token of the owner and every child.
void build_layout_entries(const OwnerTree& tree, const std::vector<TextRange>& owners,
                          std::span<const Token> tokens, std::span<const std::size_t> significant,
                          const std::vector<bool>& needed, std::vector<AstComments>& sets) {
  const std::size_t root = owners.size() - 1;
  OwnerSweep sweep(tree);
  for (const std::size_t i : significant) {
    const TextRange range{tokens[i].start, tokens[i].end};
    const std::size_t owner = sweep.owner_of(range);
    if (!needed[owner]) continue;
    AstCommentEntry entry;
    entry.kind = 0;
    entry.token_kind = static_cast<std::uint8_t>(tokens[i].kind);
    entry.position = range;
    sets[owner].entries.push_back(entry);
  }
  for (std::size_t i = 0; i < root; ++i) {
    if (!needed[tree.parent[i]]) continue;
    AstCommentEntry entry;
    entry.kind = 1;
    entry.child = owners[i];
    entry.position = owners[i];
    sets[tree.parent[i]].entries.push_back(entry);
  }
  for (std::size_t owner = 0; owner < sets.size(); ++owner) {
    if (!needed[owner]) continue;
    std::stable_sort(sets[owner].entries.begin(), sets[owner].entries.end(),
                     [](const AstCommentEntry& a, const AstCommentEntry& b) {
                       return a.position.start < b.position.start;
                     });
  }
}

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
  const OwnerTree tree = build_owner_tree(owners);
  const OwnerEdges edges(owners, root);
  const auto text_of = [&](const Token& t) { return source.substr(t.start, t.end - t.start); };

  const auto own_line = [&](const Token& first) {
    const std::string_view before = source.substr(0, first.start);
    const std::size_t feed = before.rfind('\n');
    const std::string_view prefix =
        feed == std::string_view::npos ? before : before.substr(feed + 1);
    return trim(prefix).empty();
  };
  // One pass finds the significant tokens and the comment runs; a run holds
  // only comments and whitespace, so skipping over it misses no significant
  // token.
  std::vector<std::size_t> significant;
  significant.reserve(tokens.size());
  std::vector<CommentRun> runs;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_significant(tokens[i].kind)) significant.push_back(i);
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

  // Runs are placed from the last to the first: a stray documentation block
  // decides how the line comments above it attach.
  std::vector<RunPlacement> placements;
  placements.reserve(runs.size());
  std::vector<bool> needed(owners.size(), false);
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
      owner_at_next = edges.starting_at(next_start);
      gap = source.substr(end, next_start - end);
    }
    if (prev_it != significant.begin()) {
      owner_at_previous = edges.ending_at(tokens[*(prev_it - 1)].end);
    }
    const bool starts_with_doc = first.kind == TokenKind::DocComment;
    const bool is_documentation = starts_with_doc && is_own_line && trim(gap).empty() &&
                                  count_line_feeds(gap) == 1 && owner_at_next.has_value();
    const bool intervenes =
        stray_met && next_it != significant.end() && nearest_stray_start < next_start;

    RunPlacement placement{&*run, root, Anchor::Element, is_own_line, is_documentation};
    if (is_own_line && owner_at_next &&
        (is_documentation || (first.kind == TokenKind::LineComment && !intervenes))) {
      placement.owner = *owner_at_next;
      placement.anchor = Anchor::Start;
    } else if (!is_own_line && owner_at_previous) {
      placement.owner = *owner_at_previous;
      placement.anchor = Anchor::End;
    } else {
      placement.owner = innermost_comment_owner(tree, TextRange{start, end});
    }
    needed[placement.owner] = true;
    placements.push_back(placement);

    if (starts_with_doc && !is_documentation) {
      stray_met = true;
      nearest_stray_start = start;
    }
  }

  std::vector<AstComments> sets;
  sets.reserve(owners.size());
  for (const TextRange& r : owners) sets.push_back(new_owner_comments(r));
  build_layout_entries(tree, owners, tokens, significant, needed, sets);

  for (const RunPlacement& placement : placements) {
    const CommentRun& run = *placement.run;
    const std::uint32_t start = tokens[run.first].start;
    const std::uint32_t end = tokens[run.last].end;
    AstComments& set = sets[placement.owner];
    std::size_t index = 0;
    if (placement.anchor == Anchor::Element) {
      const std::vector<AstCommentEntry>& shape = set.entries;
      index = static_cast<std::size_t>(
          std::partition_point(shape.begin(), shape.end(),
                               [&](const AstCommentEntry& e) { return e.position.end <= start; }) -
          shape.begin());
    }

    if (placement.is_documentation) {
      std::string text;
      bool first_line = true;
      for (std::size_t k = run.first; k <= run.last; ++k) {
        if (tokens[k].kind != TokenKind::DocComment) continue;
        if (!first_line) text += '\n';
        first_line = false;
        text += documentation_line(text_of(tokens[k]));
      }
      if (text.size() <= kMaxDocumentationBytes) {
        set.documentation = AstDocumentation{std::move(text), TextRange{start, end}};
      } else {
        push_bounded_diagnostic(
            diagnostics,
            core::diagnostic_with_source_span(
                core::new_error_diagnostic(
                    "ZT0602", "declaration documentation exceeds the 16384-byte limit"),
                core::Span{std::string(file_name), start, end}));
      }
    }

    bool first_comment = true;
    for (std::size_t k = run.first; k <= run.last; ++k) {
      if (!is_comment(tokens[k].kind)) continue;
      AstComment comment;
      comment.text = std::string(text_of(tokens[k]));
      comment.range = TextRange{tokens[k].start, tokens[k].end};
      comment.is_doc = tokens[k].kind == TokenKind::DocComment && !placement.is_documentation;
      switch (placement.anchor) {
        case Anchor::Start:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::Before);
          break;
        case Anchor::End:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::After);
          break;
        case Anchor::Element:
          comment.placement = static_cast<std::uint8_t>(CommentPlacement::Inside);
          comment.anchor = index;
          comment.after = first_comment && !placement.is_own_line;
          break;
      }
      first_comment = false;
      set.comments.push_back(std::move(comment));
    }
  }

  // Owners that received no comment have neither comments nor entries.
  for (std::size_t owner = 0; owner < sets.size(); ++owner) {
    if (!needed[owner]) continue;
    AstComments& set = sets[owner];
    std::stable_sort(
        set.comments.begin(), set.comments.end(),
        [](const AstComment& a, const AstComment& b) { return a.range.start < b.range.start; });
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
