#pragma once
// The names that the strict record readers put into their messages, and the
// wrapping of a reader's message into a decoder's diagnostic. The shapes
// (wire name, tag, kinds, members) of each record live beside the record's
// reader; this file fixes how texts are formed from them.

#include <string>
#include <string_view>

#include "artifact/model/json_names.hpp"
#include "core/diagnostic.hpp"

namespace zentar::artifact {

// "invalid " + schema + " JSON: " — the prefix of the envelope decoders.
std::string envelope_read_prefix(std::string_view schema);

// ZT0901 "invalid <schema> JSON: <reader message>".
core::Diagnostic envelope_read_diagnostic(std::string_view schema, const JsonReadError& error);

// The expected text of a record that is an adjacently tagged pair of
// members "kind" and "index".
inline constexpr std::string_view kAdjacentlyTaggedComponentIndex =
    "adjacently tagged enum WireComponentIndex";

}  // namespace zentar::artifact
