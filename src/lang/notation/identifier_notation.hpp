#pragma once
// Notations built without source text: the default label of an identifier
// that has no island, and a label extended by subscripts (the compiler's
// labels of family members and indexed items).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lang/ast/notation.hpp"

namespace zentar::lang {

// An identifier longer than this, or whose spelling needs more symbols, has
// no default notation.
inline constexpr std::size_t kMaxSpelledIdentifierBytes = 510;
// Budget of a label with subscripts: nodes of the base and the given
// subscripts plus three per byte of every name.
inline constexpr std::uint64_t kMaxLabelNodes = 511;
// Every profile rendering of a built label must fit.
inline constexpr std::uint64_t kMaxRenderedLabelBytes = 16'384;

// q with the identifier spelled as subscripts: letters and digits as
// themselves, every other byte as x and its two lower-case hexadecimal
// digits. The empty identifier gives q with two empty script lists.
std::optional<NotationNode> notation_from_identifier(std::string_view identifier);

// A copy of `base` with `nodes` and then the spelled `names` appended to its
// subscripts; a style stays outermost. None when the budget or a rendering
// limit is exceeded.
std::optional<NotationNode> notation_with_subscripts(const NotationNode& base,
                                                     std::span<const NotationNode> nodes,
                                                     std::span<const std::string> names);

}  // namespace zentar::lang
