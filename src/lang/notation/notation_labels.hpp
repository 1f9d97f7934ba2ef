#pragma once
// The notation vocabulary (named symbols, styles, accents, marks) and the
// projection of a notation tree into the five presentation profiles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast/notation.hpp"

namespace zentar::lang {

enum class NotationProfile : std::uint8_t {
  Latex = 0,
  Mathml = 1,
  Unicode = 2,
  Plain = 3,
  Speech = 4
};

inline constexpr std::uint8_t kNotationFirstNamedSymbol = 2;
inline constexpr std::uint8_t kNotationLastNamedSymbol = 59;

inline constexpr std::uint8_t kNotationMarkPrime = 0;
inline constexpr std::uint8_t kNotationMarkStar = 1;
inline constexpr std::uint8_t kNotationMarkPlus = 4;
inline constexpr std::uint8_t kNotationMarkMinus = 5;

// Symbol codes: the kind in the low byte; a character's Unicode scalar value
// in the upper 32 bits; a digit's value in the second byte.
constexpr std::uint64_t notation_character_code(char32_t c) {
  return static_cast<std::uint64_t>(c) << 32;
}
constexpr std::uint64_t notation_digit_code(std::uint8_t value) {
  return kNotationSymbolDigit | (static_cast<std::uint64_t>(value) << 8);
}
constexpr std::uint64_t notation_named_code(std::uint8_t kind) {
  return kind;
}

// Exact, case-sensitive lookups of a name without its backslash.
std::optional<std::uint8_t> notation_symbol_from_name(std::string_view name);  // kinds 2 to 59
std::optional<std::uint8_t> notation_style_from_name(std::string_view name);
std::optional<std::uint8_t> notation_accent_from_name(std::string_view name);
std::optional<std::uint8_t> notation_mark_from_name(std::string_view name);

// Canonical text of a symbol: the character (UTF-8), the digit, or a
// backslash and the name. A code no parse produces (an unknown kind, a digit
// above 9) gives an empty text; a character that is no Unicode scalar value
// gives U+FFFD.
std::string notation_symbol_command(std::uint64_t code);
// Canonical commands ("\mathbf", "\vec", "\prime", ...); empty for an index
// outside the tables.
std::string_view notation_style_command(std::uint8_t style);
std::string_view notation_accent_command(std::uint8_t accent);
std::string_view notation_mark_command(std::uint8_t mark);

// Canonical length contributed by the two script lists of a Scripts node.
std::uint64_t script_lists_length(const std::vector<NotationNode>& subscripts,
                                  const std::vector<NotationNode>& superscripts);
// Canonical body length of a node (without "@{" and "}").
std::uint64_t notation_body_length(const NotationNode& node);

std::string project_notation_label(const NotationNode& node, NotationProfile profile);
// The byte length of project_notation_label's text, without building it.
std::uint64_t projected_notation_length(const NotationNode& node, NotationProfile profile);

}  // namespace zentar::lang
