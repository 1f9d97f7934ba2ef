#pragma once
// The strict JSON reader: RFC 8259 text (UTF-8, no comments, no trailing
// commas, nothing but white space after the value) into a `JsonValue` tree.
// Its messages end in " at line L column C".

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "json/value.hpp"

namespace zentar::json {

// A reader failure: the full message, position included.
struct JsonReadError {
  std::string message;
  friend bool operator==(const JsonReadError&, const JsonReadError&) = default;
};

template <class T>
using ReadResult = std::expected<T, JsonReadError>;

// The error `message` + " at line L column C".
JsonReadError json_error_at(std::string_view message, JsonPosition at);

// Nesting beyond this many arrays and objects is refused by the reader
// itself ("recursion limit exceeded"); decoders refuse far shallower input
// in their pre-scan.
inline constexpr std::size_t kJsonReaderMaxNesting = 256;

ReadResult<JsonValue> parse_json(std::string_view bytes);

// ZT0901 with `prefix` followed by the reader's message, as the artifact
// decoders report reader failures ("invalid resolved array JSON: ...").
core::Diagnostic json_read_diagnostic(std::string_view prefix, const JsonReadError& error);

}  // namespace zentar::json
