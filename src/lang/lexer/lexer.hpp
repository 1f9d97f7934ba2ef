#pragma once
// The lexer: one forward pass that cuts a source into a gap-free token list.
// It never fails and never stops early; a character that starts no token
// becomes an Invalid token with a ZT0601 diagnostic, and lexing goes on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

// The longest notation island, "@", both outer braces and all between.
inline constexpr std::size_t kMaxNotationIslandTokenBytes = 1024;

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
