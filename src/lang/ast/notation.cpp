#include "lang/ast/notation.hpp"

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
