#pragma once
// Comments, layout entries, documentation and notation of one metadata owner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/debug.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/notation.hpp"

namespace zentar::lang {

enum class CommentPlacement : std::uint8_t { Before = 0, After = 1, Inside = 2 };

struct AstComment {
  std::string text;
  std::uint8_t placement = 0;  // CommentPlacement
  bool after = false;          // meaningful with placement Inside
  std::uint64_t anchor = 0;    // meaningful with placement Inside
  TextRange range;
  bool is_doc = false;
  // `after` and `anchor` take part only for comments placed inside the owner.
  friend bool operator==(const AstComment& a, const AstComment& b);
};

// kind 0: a comment token (with the lexer's token kind); kind 1: a child
// owner (with its range). Sorted by `position`.
struct AstCommentEntry {
  std::uint8_t kind = 0;
  std::uint8_t token_kind = 0;  // kind 0
  TextRange child;              // kind 1
  TextRange position;
  friend bool operator==(const AstCommentEntry& a, const AstCommentEntry& b);
};

struct AstDocumentation {
  std::string text;  // at most 16384 bytes
  TextRange range;
  friend bool operator==(const AstDocumentation&, const AstDocumentation&) = default;
};

struct AstComments {
  std::vector<AstComment> comments;
  std::vector<AstCommentEntry> entries;
  std::optional<AstDocumentation> documentation;
  std::optional<Notation> notation;
  TextRange range;
  friend bool operator==(const AstComments&, const AstComments&) = default;
};

AstComments new_owner_comments(TextRange range);

// Splits a documentation text into display lines, each escaped so that a
// markup renderer shows it literally. Empty text gives no line.
std::vector<std::string> escape_documentation_lines(std::string_view text);
// The lines joined with one line feed.
std::string display_documentation(std::string_view text);

void debug_write(core::DebugOut& out, const AstComment& value);
void debug_write(core::DebugOut& out, const AstCommentEntry& value);
void debug_write(core::DebugOut& out, const AstDocumentation& value);
void debug_write(core::DebugOut& out, const AstComments& value);

}  // namespace zentar::lang
