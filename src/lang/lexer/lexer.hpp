#pragma once
// The lexer: one forward pass that cuts a source into a gap-free token list.
// It never fails and never stops early; a character that starts no token
// becomes an Invalid token with a ZT0601 diagnostic (while the diagnostic
// bound allows), and lexing goes on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

// The longest notation island, "@", both outer braces and all between.
inline constexpr std::size_t kMaxNotationIslandTokenBytes = 1024;

// The front end (lexer, parser and documentation attachment together) keeps
// at most this many diagnostics for one source, so that a hostile source
// cannot make a listing of unbounded size.
inline constexpr std::size_t kMaxFrontEndDiagnostics = 4096;
// The message the last kept diagnostic takes once more have come.
inline constexpr std::string_view kDiagnosticsDroppedMessage =
    "too many diagnostics; further diagnostics were dropped";

// Appends `diagnostic` while `list` holds fewer than kMaxFrontEndDiagnostics.
// The first one over the bound turns the last kept diagnostic into the
// dropped notice (its code and span stay, its message becomes
// kDiagnosticsDroppedMessage); later ones are dropped. Returns whether
// `diagnostic` was kept.
bool push_bounded_diagnostic(std::vector<core::Diagnostic>& list, core::Diagnostic diagnostic);
// Whether `list` holds the dropped notice: nothing more will be kept.
bool diagnostics_dropped(const std::vector<core::Diagnostic>& list);

// Lexes `source`, taking it over (no copy). `file_name` only names the
// source spans of the diagnostics.
LexedSource lex_source(std::string file_name, std::string source);

// The same for borrowed texts: copies both, then lexes.
LexedSource lex_str(std::string_view file_name, std::string_view source);

// The offset one past the Number token that starts at `start`, which must
// hold an ASCII digit (otherwise `start` itself is returned).
std::size_t scan_number(std::string_view source, std::size_t start);

// A ZT0601 error over [start, end), each offset clamped to kMaxTokenOffset.
core::Diagnostic lexical_error(std::string_view file_name, std::uint64_t start, std::uint64_t end,
                               std::string message);

// One documentation line for display: tabs become spaces, every other
// control character (U+0000..U+001F, U+007F..U+009F) is dropped.
std::string clean_documentation_line(std::string_view line);

// The run of U+0020 spaces at the start of `text`.
std::string leading_spaces(std::string_view text);

}  // namespace zentar::lang
