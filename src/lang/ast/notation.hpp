#pragma once
// The notation record: a small typeset label of a declaration's name.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

struct NotationNode;

// The two symbol kinds that carry a payload in their code.
inline constexpr std::uint8_t kNotationSymbolCharacter = 0;
inline constexpr std::uint8_t kNotationSymbolDigit = 1;

namespace notation {
// Low byte: the symbol kind. Kind 0 is one character (its Unicode scalar
// value in the upper 32 bits), kind 1 a decimal digit (its value in the
// second byte), kinds 2 to 59 the named symbols.
struct Symbol {
  std::uint64_t code = 0;
  // Only the kind and, for kinds 0 and 1, the character or digit take part.
  friend bool operator==(const Symbol& a, const Symbol& b);
};
struct Style {
  core::Box<NotationNode> child;
  std::uint8_t style = 0;
  friend bool operator==(const Style&, const Style&) = default;
};
struct Accent {
  core::Box<NotationNode> child;
  std::uint8_t accent = 0;
  friend bool operator==(const Accent&, const Accent&) = default;
};
struct Scripts {
  std::vector<NotationNode> subscripts;
  std::vector<NotationNode> superscripts;
  core::Box<NotationNode> base;
  friend bool operator==(const Scripts&, const Scripts&) = default;
};
struct Mark {
  std::uint8_t mark = 0;
  friend bool operator==(const Mark&, const Mark&) = default;
};
}  // namespace notation

struct NotationNode {
  core::Variant<notation::Symbol, notation::Style, notation::Accent, notation::Scripts,
                notation::Mark>
      node;
  friend bool operator==(const NotationNode&, const NotationNode&) = default;
};

inline constexpr std::uint8_t kNotationStyleCount = 7;
inline constexpr std::uint8_t kNotationAccentCount = 6;
inline constexpr std::uint8_t kNotationMarkCount = 8;

struct Notation {
  NotationNode node;
  TextRange range;
  std::uint64_t canonical_length = 0;  // "@{" + canonical body + "}"
  friend bool operator==(const Notation&, const Notation&) = default;
};

void debug_write(core::DebugOut& out, const notation::Symbol& value);
void debug_write(core::DebugOut& out, const notation::Style& value);
void debug_write(core::DebugOut& out, const notation::Accent& value);
void debug_write(core::DebugOut& out, const notation::Scripts& value);
void debug_write(core::DebugOut& out, const notation::Mark& value);
void debug_write(core::DebugOut& out, const NotationNode& value);
void debug_write(core::DebugOut& out, const Notation& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace notation {
using lang::debug_write;
}  // namespace notation

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// notation.cpp.
namespace zentar {
extern template class core::Variant<lang::notation::Symbol, lang::notation::Style,
                                    lang::notation::Accent, lang::notation::Scripts,
                                    lang::notation::Mark>;
}  // namespace zentar
