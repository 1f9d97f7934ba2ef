#include "lang/ast/notation.hpp"

#include <initializer_list>
#include <type_traits>

#include "lang/notation/notation_labels.hpp"

namespace zentar::lang {

namespace notation {

bool operator==(const Symbol& a, const Symbol& b) {
  const std::uint8_t kind = a.code & 0xFF;
  if (kind != (b.code & 0xFF)) return false;
  switch (kind) {
    case kNotationSymbolCharacter:
      return (a.code >> 32) == (b.code >> 32);
    case kNotationSymbolDigit:
      return ((a.code >> 8) & 0xFF) == ((b.code >> 8) & 0xFF);
    default:
      return true;
  }
}

}  // namespace notation

std::uint64_t script_lists_length(const std::vector<NotationNode>& subscripts,
                                  const std::vector<NotationNode>& superscripts) {
  std::uint64_t length = 0;
  for (const auto* list : {&subscripts, &superscripts}) {
    if (list->empty()) continue;
    // "_{" or "^{", "}", and one blank between neighbouring entries.
    length += 2 + list->size();
    for (const NotationNode& entry : *list) length += notation_body_length(entry);
  }
  return length;
}

std::uint64_t notation_body_length(const NotationNode& node) {
  return std::visit(
      [](const auto& n) -> std::uint64_t {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          return notation_symbol_command(n.code).size();
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          return notation_style_command(n.style).size() + 2 + notation_body_length(*n.child);
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          return notation_accent_command(n.accent).size() + 2 + notation_body_length(*n.child);
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          return notation_body_length(*n.base) + script_lists_length(n.subscripts, n.superscripts);
        } else {
          return notation_mark_command(n.mark).size();
        }
      },
      node.node);
}

ZT_DEBUG_RECORD(notation::Symbol, code)
ZT_DEBUG_RECORD(notation::Style, child, style)
ZT_DEBUG_RECORD(notation::Accent, child, accent)
ZT_DEBUG_RECORD(notation::Scripts, subscripts, superscripts, base)
ZT_DEBUG_RECORD(notation::Mark, mark)
// The node is the tagged union itself: it renders as its variant.
void debug_write(core::DebugOut& out, const NotationNode& value) {
  debug_write(out, value.node);
}
ZT_DEBUG_RECORD(Notation, node, range, canonical_length)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::notation::Symbol, lang::notation::Style, lang::notation::Accent,
                             lang::notation::Scripts, lang::notation::Mark>;
}  // namespace zentar
