#pragma once
// The text sink of one formatting call and the comment pass that ends it.
//
// The printers write canonical text without any comment. Around every node
// that carries comment data they call open_owner and close_owner, so the
// state knows where each owner's text begins and ends in the output. When
// printing is done, interleave_comments lexes the output again, rebuilds the
// shape of every owner (its own significant tokens and its child owners),
// matches it against the shape recorded when the source was parsed, and puts
// every comment back at the equivalent place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

struct FormatterOwner {
  std::optional<std::size_t> parent;  // the owner open when this one was opened
  // The node's comments, extended by "///" lines for documentation that no
  // documentation comment carries.
  std::vector<AstComment> comments;
  std::vector<AstCommentEntry> shape;  // the parse-time shape
  TextRange source_range;
  std::size_t output_start = 0;
  std::size_t output_end = 0;
};

// Owned by one formatting call. Owners are opened in output order, so
// `output_start` never decreases along `owners`.
struct FormatterState {
  std::string output;
  std::vector<FormatterOwner> owners;
  std::vector<std::size_t> open;  // indices into `owners`, innermost last
  // The first broken tree invariant met while printing; the call then fails
  // with it instead of returning text.
  std::optional<std::string> fault;

  void write(std::string_view text) { output += text; }
  void write(char c) { output += c; }
  void indent(std::uint32_t blanks) { output.append(blanks, ' '); }
  // Keeps the first fault only: later ones usually follow from it.
  void internal_fault(std::string_view message) {
    if (!fault) fault = std::string(message);
  }
};

// `range` is the node's own range, the one the parse-time shapes of its
// parent name it by.
void open_owner(FormatterState& state, const AstComments& comments, TextRange range);
void close_owner(FormatterState& state);

// The final text. An internal fault met while printing, or an unbalanced
// owner stack, is a ZT0002 error.
core::Expected<std::string> interleave_comments(FormatterState state);

}  // namespace zentar::lang
