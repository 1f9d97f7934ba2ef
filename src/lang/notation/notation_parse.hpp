#pragma once
// The notation island parser and the canonical printer of notations.

#include <expected>
#include <string>
#include <string_view>

#include "lang/ast/foundation.hpp"
#include "lang/ast/notation.hpp"

namespace zentar::lang {

inline constexpr std::uint32_t kMaxNotationLevels = 8;
inline constexpr std::uint32_t kMaxNotationScriptAtoms = 32;
inline constexpr std::uint32_t kMaxNotationTokens = 256;

// A refusal: the message and its byte range relative to the island's "@".
struct NotationError {
  std::string message;
  TextRange range;
  friend bool operator==(const NotationError&, const NotationError&) = default;
};

// Parses one whole island, "@{" to the final "}". On success the range is
// 0 .. the text's length.
std::expected<Notation, NotationError> parse_notation(std::string_view island);

// "@{", the canonical body, "}": no shorthands, no single-atom scripts, no
// optional blanks. Parsing the result gives the same tree back.
std::string format_notation_island(const Notation& notation);

}  // namespace zentar::lang
