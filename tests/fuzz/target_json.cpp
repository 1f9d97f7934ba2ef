// The strict JSON reader and the canonical writer: a text the reader takes
// is written canonically, read back to the same value (members in the
// writer's order) and written again to the same bytes.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace zentar::fuzz {
namespace {

using json::JsonKind;
using json::JsonValue;

// `value` with the members of every object in the writer's order: ascending
// bytes of their names, repeats in document order.
JsonValue canonical_order(const JsonValue& value) {
  if (value.kind() == JsonKind::Array) {
    std::vector<JsonValue> elements;
    elements.reserve(value.elements().size());
    for (const JsonValue& element : value.elements()) elements.push_back(canonical_order(element));
    return JsonValue::array(std::move(elements));
  }
  if (value.kind() != JsonKind::Object) return value;
  std::vector<std::size_t> order(value.member_count());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&value](std::size_t a, std::size_t b) {
    return value.member_name(a) < value.member_name(b);
  });
  JsonValue object = JsonValue::object();
  for (const std::size_t i : order) {
    object.append_member(value.member_name(i), {}, canonical_order(value.member_value(i)));
  }
  return object;
}

Outcome run(std::string_view bytes, std::string& canonical) {
  const json::ReadResult<JsonValue> first = json::parse_json(bytes);
  if (!first) return Outcome::Rejected;

  std::string text;
  json::write_json_value(*first, text);
  const json::ReadResult<JsonValue> second = json::parse_json(text);
  check(second.has_value(), "the canonical text does not read back",
        second ? std::string_view() : std::string_view(second.error().message));
  check(*second == canonical_order(*first), "the canonical text reads back as another value",
        text);

  std::string again;
  json::write_json_value(*second, again);
  check(again == text, "writing the value read back gives other bytes", again);
  canonical = std::move(text);
  return Outcome::Accepted;
}

// Numbers at the edges of the three number kinds and of double, escapes
// and surrogates, and the structural characters.
constexpr std::string_view kDictionary[] = {
    "null", "true", "false", "{}", "[]", "\":", "\",", "\"\"", "-0", "-0.0", "0.0", "1e308",
    "1e309", "-1e309", "5e-324", "2.5e-324", "1e-400", "18446744073709551615",
    "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1E+2", "1.0e0",
    "\\u0000", "\\ud83d\\ude00", "\\ud800", "\\udc00", "\\u00e9", "\\\"", "\\\\", "\\/",
    "\xc3\xa9", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\x80", "\x7f", "\xef\xbb\xbf",
};

}  // namespace

const Target kJsonTarget{"json", run, kDictionary};

}  // namespace zentar::fuzz
