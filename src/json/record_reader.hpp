#pragma once
// Reading wire records out of a parsed JSON tree, strictly: members in any
// order, unknown, repeated and missing members refused, a missing optional
// member (or `null`) read as absent, tags and plain spellings checked
// against their lists, and a value of the wrong JSON kind reported with the
// text of what the position expects:
//
//   invalid type: string "x", expected struct WireId at line 1 column 9
//
// A record may also be given as a JSON array holding its members in
// declaration order; a tagged record as an array whose first element is the
// tag.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace zentar::json {

// A plain record: its wire name ("WireId") and its member names in
// declaration order.
struct RecordShape {
  std::string_view name;
  std::span<const std::string_view> members;
};

// One kind of a tagged record: its CamelCase name ("PowI"), its spelling
// ("pow-i") and its member names in declaration order; a kind without
// members is a unit kind.
struct KindShape {
  std::string_view name;
  std::string_view spelling;
  std::span<const std::string_view> members;
};

// A tagged record: its wire name, its tag member ("kind", "op", ...) and its
// kinds in declaration order.
struct TaggedShape {
  std::string_view name;
  std::string_view tag;
  std::span<const KindShape> kinds;
};

// --- expected texts ---------------------------------------------------------

std::string struct_text(std::string_view record);       // "struct WireId"
std::string tagged_enum_text(std::string_view record);  // "internally tagged enum X"
std::string struct_variant_text(std::string_view record,
                                std::string_view kind);  // "struct variant X::K"
std::string unit_variant_text(std::string_view record,
                              std::string_view kind);  // "unit variant X::K"

// --- message forms ----------------------------------------------------------

// "invalid type: <found>, expected <expected>", at the value's position.
JsonReadError invalid_type(const JsonValue& found, std::string_view expected);
// "invalid value: <found>, expected <expected>".
JsonReadError invalid_value(const JsonValue& found, std::string_view expected);
// "invalid length <length>, expected <expected>".
JsonReadError invalid_length(std::size_t length, std::string_view expected, JsonPosition at);
// "unknown field `name`, expected ..." / ", there are no fields".
JsonReadError unknown_field(std::string_view name, std::span<const std::string_view> accepted,
                            JsonPosition at);
// "unknown variant `name`, expected ..." / ", there are no variants".
JsonReadError unknown_variant(std::string_view name, std::span<const std::string_view> accepted,
                              JsonPosition at);
JsonReadError missing_field(std::string_view name, JsonPosition at);
JsonReadError duplicate_field(std::string_view name, JsonPosition at);
// "data did not match any variant of untagged enum <name>": a value that is
// one of several tagless record shapes matched none of them.
JsonReadError untagged_mismatch(std::string_view name, JsonPosition at);
// How a value is named after "invalid type: ": `null`, "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const JsonValue& value);

// --- plain values -------------------------------------------------------------

ReadResult<std::uint8_t> read_u8(const JsonValue& value);            // "u8"
ReadResult<std::uint16_t> read_u16(const JsonValue& value);          // "u16"
ReadResult<std::uint32_t> read_u32(const JsonValue& value);          // "u32"
ReadResult<std::uint64_t> read_u64(const JsonValue& value);          // "u64"
ReadResult<std::size_t> read_usize(const JsonValue& value);          // "usize"
ReadResult<std::int32_t> read_i32(const JsonValue& value);           // "i32"
ReadResult<std::int64_t> read_i64(const JsonValue& value);           // "i64"
ReadResult<std::uint32_t> read_nonzero_u32(const JsonValue& value);  // "a nonzero u32"
// Any JSON number, integers converted to the nearest double ("f64").
ReadResult<double> read_f64(const JsonValue& value);
ReadResult<bool> read_bool(const JsonValue& value);           // "a boolean"
ReadResult<std::string> read_string(const JsonValue& value);  // "a string"
ReadResult<void> read_unit(const JsonValue& value);           // `null` only; "unit"
// The elements of an array ("a sequence").
ReadResult<std::span<const JsonValue>> read_sequence(const JsonValue& value);
// Exactly `count` elements; `expected` is the position's text, e.g. "a tuple
// of size 2" or "an array of length 7" (also used for the length message).
ReadResult<std::span<const JsonValue>> read_fixed(const JsonValue& value, std::size_t count,
                                                  std::string_view expected);
// The index of a spelling in `spellings` ("variant identifier"; an unknown
// spelling lists them all).
ReadResult<std::size_t> read_spelling(const JsonValue& value,
                                      std::span<const std::string_view> spellings);
// Seven [numerator, denominator] pairs of signed 32-bit integers, as written
// (not checked for canonical form): "an array of length 7" of "an array of
// length 2".
using WireDimension = std::array<std::array<std::int32_t, 2>, 7>;
ReadResult<WireDimension> read_dimension(const JsonValue& value);
// A free JSON value, held with object members sorted by name (ascending
// bytes); a name repeated inside one object is refused as a duplicate field.
ReadResult<JsonValue> read_free_json(const JsonValue& value);

// Every element of a sequence read by `read_element` (a callable taking a
// `const JsonValue&` and returning a ReadResult).
template <class F>
auto read_vector(const JsonValue& value, F&& read_element)
    -> ReadResult<std::vector<typename std::invoke_result_t<F&, const JsonValue&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const JsonValue&>::value_type;
  auto elements = read_sequence(value);
  if (!elements) return std::unexpected(std::move(elements).error());
  std::vector<T> out;
  out.reserve(elements->size());
  for (const JsonValue& element : *elements) {
    auto item = read_element(element);
    if (!item) return std::unexpected(std::move(item).error());
    out.push_back(std::move(*item));
  }
  return out;
}

// --- records ------------------------------------------------------------------

struct TaggedFields;

// The members of one record (or of one kind of a tagged record), checked for
// unknown and repeated names when opened; each member is then read by name.
class RecordFields {
 public:
  RecordFields() = default;

  // `value` must be an object (or an array of exactly the members, in
  // order); `expected` is the text of the position ("struct WireId").
  static ReadResult<RecordFields> open(const JsonValue& value, const RecordShape& shape);
  static ReadResult<RecordFields> open(const JsonValue& value, std::string_view expected,
                                       std::span<const std::string_view> members);

  // A required member (never nullptr on success); absent gives "missing
  // field `name`".
  ReadResult<const JsonValue*> required(std::string_view name) const;
  // An optional member: nullptr when absent or `null`.
  const JsonValue* optional(std::string_view name) const;

  // Reads a required member with `read` (callable on `const JsonValue&`
  // returning a ReadResult).
  template <class F>
  auto read(std::string_view name, F&& read_member) const
      -> std::invoke_result_t<F&, const JsonValue&> {
    auto member = required(name);
    if (!member) return std::unexpected(std::move(member).error());
    return read_member(**member);
  }
  // Reads an optional member: nullopt when absent or `null`.
  template <class F>
  auto read_optional(std::string_view name, F&& read_member) const -> ReadResult<
      std::optional<typename std::invoke_result_t<F&, const JsonValue&>::value_type>> {
    using T = typename std::invoke_result_t<F&, const JsonValue&>::value_type;
    const JsonValue* member = optional(name);
    if (member == nullptr) return std::optional<T>{};
    auto item = read_member(*member);
    if (!item) return std::unexpected(std::move(item).error());
    return std::optional<T>(std::move(*item));
  }

  JsonPosition position() const { return position_; }

 private:
  friend ReadResult<TaggedFields> open_tagged(const JsonValue& value, const TaggedShape& shape);
  // An expected text in up to two parts ("struct " + name), joined only when
  // a message needs it.
  struct ExpectedText {
    std::string_view head;
    std::string_view tail;
  };
  static ReadResult<RecordFields> open_as(const JsonValue& value, ExpectedText expected,
                                          std::span<const std::string_view> members);
  // The members given by position, all of them.
  static ReadResult<RecordFields> from_elements(std::span<const JsonValue> elements,
                                                ExpectedText expected,
                                                std::span<const std::string_view> members,
                                                JsonPosition at);

  std::span<const std::string_view> names_;
  std::vector<const JsonValue*> slots_;  // one per declared member
  JsonPosition position_;
};

// A tagged record after its tag has been read: the kind's index in the
// shape and the kind's members (empty and unchecked for a unit kind, whose
// other members are read and discarded).
struct TaggedFields {
  std::size_t kind = 0;
  RecordFields fields;
};

ReadResult<TaggedFields> open_tagged(const JsonValue& value, const TaggedShape& shape);

// Reads a whole document with `read_record` (callable on the root value);
// a syntax error or a record error comes back as the reader's error.
template <class F>
auto read_json_document(std::string_view bytes, F&& read_record)
    -> std::invoke_result_t<F&, const JsonValue&> {
  auto root = parse_json(bytes);
  if (!root) return std::unexpected(std::move(root).error());
  return read_record(*root);
}

}  // namespace zentar::json
