#include "json/record_reader.hpp"

#include <algorithm>
#include <limits>

#include "core/expected.hpp"
#include "json/writer.hpp"

namespace zentar::json {
namespace {

std::string join_texts(std::string_view a, std::string_view b, std::string_view c = {},
                       std::string_view d = {}) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + d.size());
  out += a;
  out += b;
  out += c;
  out += d;
  return out;
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
void append_accepted(std::span<const std::string_view> accepted, std::string& out) {
  const auto quoted = [&](std::string_view name) {
    out += '`';
    out += name;
    out += '`';
  };
  if (accepted.size() == 1) {
    quoted(accepted[0]);
    return;
  }
  if (accepted.size() == 2) {
    quoted(accepted[0]);
    out += " or ";
    quoted(accepted[1]);
    return;
  }
  out += "one of ";
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (i > 0) out += ", ";
    quoted(accepted[i]);
  }
}

JsonReadError unknown_name(std::string_view what, std::string_view name,
                           std::span<const std::string_view> accepted, std::string_view none,
                           JsonPosition at) {
  std::string message = join_texts("unknown ", what, " `", name);
  message += '`';
  if (accepted.empty()) {
    message += none;
  } else {
    message += ", expected ";
    append_accepted(accepted, message);
  }
  return json_error_at(message, at);
}

template <class T>
ReadResult<T> read_unsigned(const JsonValue& value, std::string_view expected) {
  if (value.kind() != JsonKind::Number || value.number_kind() == JsonNumberKind::Float) {
    return std::unexpected(invalid_type(value, expected));
  }
  if (value.number_kind() == JsonNumberKind::Negative ||
      value.as_unsigned() > std::numeric_limits<T>::max()) {
    return std::unexpected(invalid_value(value, expected));
  }
  return static_cast<T>(value.as_unsigned());
}

template <class T>
ReadResult<T> read_signed(const JsonValue& value, std::string_view expected) {
  if (value.kind() != JsonKind::Number || value.number_kind() == JsonNumberKind::Float) {
    return std::unexpected(invalid_type(value, expected));
  }
  if (value.number_kind() == JsonNumberKind::Negative) {
    if (value.as_negative() < std::numeric_limits<T>::min()) {
      return std::unexpected(invalid_value(value, expected));
    }
    return static_cast<T>(value.as_negative());
  }
  if (value.as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
    return std::unexpected(invalid_value(value, expected));
  }
  return static_cast<T>(value.as_unsigned());
}

std::size_t index_of(std::span<const std::string_view> names, std::string_view name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

std::string struct_text(std::string_view record) {
  return join_texts("struct ", record);
}

std::string tagged_enum_text(std::string_view record) {
  return join_texts("internally tagged enum ", record);
}

std::string struct_variant_text(std::string_view record, std::string_view kind) {
  return join_texts("struct variant ", record, "::", kind);
}

std::string unit_variant_text(std::string_view record, std::string_view kind) {
  return join_texts("unit variant ", record, "::", kind);
}

std::string describe_found(const JsonValue& value) {
  std::string out;
  switch (value.kind()) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Boolean:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::Number:
      switch (value.number_kind()) {
        case JsonNumberKind::Unsigned:
          out = "integer `";
          write_json_u64(value.as_unsigned(), out);
          break;
        case JsonNumberKind::Negative:
          out = "integer `";
          write_json_i64(value.as_negative(), out);
          break;
        case JsonNumberKind::Float:
          out = "floating point `";
          write_json_f64(value.as_double(), out);
          break;
      }
      out += '`';
      return out;
    case JsonKind::String:
      out = "string ";
      write_json_string(value.as_string(), out);
      return out;
    case JsonKind::Array:
      return "sequence";
    case JsonKind::Object:
      return "map";
  }
  return out;
}

JsonReadError invalid_type(const JsonValue& found, std::string_view expected) {
  return json_error_at(join_texts("invalid type: ", describe_found(found), ", expected ", expected),
                       found.position());
}

JsonReadError invalid_value(const JsonValue& found, std::string_view expected) {
  return json_error_at(
      join_texts("invalid value: ", describe_found(found), ", expected ", expected),
      found.position());
}

JsonReadError invalid_length(std::size_t length, std::string_view expected, JsonPosition at) {
  std::string message = "invalid length ";
  write_json_u64(length, message);
  message += ", expected ";
  message += expected;
  return json_error_at(message, at);
}

JsonReadError unknown_field(std::string_view name, std::span<const std::string_view> accepted,
                            JsonPosition at) {
  return unknown_name("field", name, accepted, ", there are no fields", at);
}

JsonReadError unknown_variant(std::string_view name, std::span<const std::string_view> accepted,
                              JsonPosition at) {
  return unknown_name("variant", name, accepted, ", there are no variants", at);
}

JsonReadError missing_field(std::string_view name, JsonPosition at) {
  return json_error_at(join_texts("missing field `", name, "`"), at);
}

JsonReadError duplicate_field(std::string_view name, JsonPosition at) {
  return json_error_at(join_texts("duplicate field `", name, "`"), at);
}

JsonReadError untagged_mismatch(std::string_view name, JsonPosition at) {
  return json_error_at(join_texts("data did not match any variant of untagged enum ", name), at);
}

ReadResult<std::uint8_t> read_u8(const JsonValue& value) {
  return read_unsigned<std::uint8_t>(value, "u8");
}
ReadResult<std::uint16_t> read_u16(const JsonValue& value) {
  return read_unsigned<std::uint16_t>(value, "u16");
}
ReadResult<std::uint32_t> read_u32(const JsonValue& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}
ReadResult<std::uint64_t> read_u64(const JsonValue& value) {
  return read_unsigned<std::uint64_t>(value, "u64");
}
ReadResult<std::size_t> read_usize(const JsonValue& value) {
  return read_unsigned<std::size_t>(value, "usize");
}
ReadResult<std::int32_t> read_i32(const JsonValue& value) {
  return read_signed<std::int32_t>(value, "i32");
}
ReadResult<std::int64_t> read_i64(const JsonValue& value) {
  return read_signed<std::int64_t>(value, "i64");
}

ReadResult<std::uint32_t> read_nonzero_u32(const JsonValue& value) {
  auto number = read_unsigned<std::uint32_t>(value, "a nonzero u32");
  if (number && *number == 0) return std::unexpected(invalid_value(value, "a nonzero u32"));
  return number;
}

ReadResult<double> read_f64(const JsonValue& value) {
  if (value.kind() != JsonKind::Number) return std::unexpected(invalid_type(value, "f64"));
  return value.as_double();
}

ReadResult<bool> read_bool(const JsonValue& value) {
  if (value.kind() != JsonKind::Boolean) return std::unexpected(invalid_type(value, "a boolean"));
  return value.as_bool();
}

ReadResult<std::string> read_string(const JsonValue& value) {
  if (value.kind() != JsonKind::String) return std::unexpected(invalid_type(value, "a string"));
  return value.as_string();
}

ReadResult<void> read_unit(const JsonValue& value) {
  if (value.kind() != JsonKind::Null) return std::unexpected(invalid_type(value, "unit"));
  return {};
}

ReadResult<std::span<const JsonValue>> read_sequence(const JsonValue& value) {
  if (value.kind() != JsonKind::Array) return std::unexpected(invalid_type(value, "a sequence"));
  return value.elements();
}

ReadResult<std::span<const JsonValue>> read_fixed(const JsonValue& value, std::size_t count,
                                                  std::string_view expected) {
  if (value.kind() != JsonKind::Array) return std::unexpected(invalid_type(value, expected));
  if (value.elements().size() != count) {
    return std::unexpected(invalid_length(value.elements().size(), expected, value.position()));
  }
  return value.elements();
}

ReadResult<std::size_t> read_spelling(const JsonValue& value,
                                      std::span<const std::string_view> spellings) {
  if (value.kind() != JsonKind::String) {
    return std::unexpected(invalid_type(value, "variant identifier"));
  }
  const std::size_t index = index_of(spellings, value.as_string());
  if (index == spellings.size()) {
    return std::unexpected(unknown_variant(value.as_string(), spellings, value.position()));
  }
  return index;
}

ReadResult<WireDimension> read_dimension(const JsonValue& value) {
  auto pairs = read_fixed(value, 7, "an array of length 7");
  if (!pairs) return std::unexpected(std::move(pairs).error());
  WireDimension out{};
  for (std::size_t i = 0; i < 7; ++i) {
    auto pair = read_fixed((*pairs)[i], 2, "an array of length 2");
    if (!pair) return std::unexpected(std::move(pair).error());
    for (std::size_t j = 0; j < 2; ++j) {
      auto number = read_i32((*pair)[j]);
      if (!number) return std::unexpected(std::move(number).error());
      out[i][j] = *number;
    }
  }
  return out;
}

ReadResult<JsonValue> read_free_json(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Array: {
      std::vector<JsonValue> elements;
      elements.reserve(value.elements().size());
      for (const JsonValue& element : value.elements()) {
        auto copy = read_free_json(element);
        if (!copy) return copy;
        elements.push_back(std::move(*copy));
      }
      return JsonValue::array(std::move(elements), value.position());
    }
    case JsonKind::Object: {
      std::vector<std::size_t> order(value.member_count());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return value.member_name(a) < value.member_name(b);
      });
      JsonValue object = JsonValue::object(value.position());
      for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (k > 0 && value.member_name(order[k - 1]) == value.member_name(i)) {
          // Report the later of the two in document order.
          const std::size_t later = std::max(order[k - 1], i);
          return std::unexpected(
              duplicate_field(value.member_name(later), value.member_position(later)));
        }
        auto copy = read_free_json(value.member_value(i));
        if (!copy) return copy;
        object.append_member(value.member_name(i), value.member_position(i), std::move(*copy));
      }
      return object;
    }
    default:
      return value;
  }
}

ReadResult<RecordFields> RecordFields::open(const JsonValue& value, const RecordShape& shape) {
  return open_as(value, {"struct ", shape.name}, shape.members);
}

ReadResult<RecordFields> RecordFields::open(const JsonValue& value, std::string_view expected,
                                            std::span<const std::string_view> members) {
  return open_as(value, {expected, {}}, members);
}

ReadResult<RecordFields> RecordFields::open_as(const JsonValue& value, ExpectedText expected,
                                               std::span<const std::string_view> members) {
  if (value.kind() == JsonKind::Array) {
    return from_elements(value.elements(), expected, members, value.position());
  }
  if (value.kind() != JsonKind::Object) {
    return std::unexpected(invalid_type(value, join_texts(expected.head, expected.tail)));
  }
  RecordFields fields;
  fields.names_ = members;
  fields.slots_.assign(members.size(), nullptr);
  fields.position_ = value.position();
  for (std::size_t i = 0; i < value.member_count(); ++i) {
    const std::string& name = value.member_name(i);
    const std::size_t index = index_of(members, name);
    if (index == members.size()) {
      return std::unexpected(unknown_field(name, members, value.member_position(i)));
    }
    if (fields.slots_[index] != nullptr) {
      return std::unexpected(duplicate_field(name, value.member_position(i)));
    }
    fields.slots_[index] = &value.member_value(i);
  }
  return fields;
}

ReadResult<RecordFields> RecordFields::from_elements(std::span<const JsonValue> elements,
                                                     ExpectedText expected,
                                                     std::span<const std::string_view> members,
                                                     JsonPosition at) {
  if (elements.size() != members.size()) {
    std::string text = join_texts(expected.head, expected.tail, " with ");
    write_json_u64(members.size(), text);
    text += " elements";
    return std::unexpected(invalid_length(elements.size(), text, at));
  }
  RecordFields fields;
  fields.names_ = members;
  fields.position_ = at;
  fields.slots_.reserve(elements.size());
  for (const JsonValue& element : elements) fields.slots_.push_back(&element);
  return fields;
}

ReadResult<const JsonValue*> RecordFields::required(std::string_view name) const {
  const std::size_t index = index_of(names_, name);
  if (index == names_.size() || slots_[index] == nullptr) {
    return std::unexpected(missing_field(name, position_));
  }
  return slots_[index];
}

const JsonValue* RecordFields::optional(std::string_view name) const {
  const std::size_t index = index_of(names_, name);
  if (index == names_.size()) return nullptr;
  const JsonValue* member = slots_[index];
  if (member == nullptr || member->kind() == JsonKind::Null) return nullptr;
  return member;
}

ReadResult<TaggedFields> open_tagged(const JsonValue& value, const TaggedShape& shape) {
  const auto expected = [&] { return tagged_enum_text(shape.name); };
  // The tag's kind; the list of spellings is built only for the message.
  const auto read_kind = [&](const JsonValue& tag) -> ReadResult<std::size_t> {
    if (tag.kind() != JsonKind::String) {
      return std::unexpected(invalid_type(tag, "variant identifier"));
    }
    for (std::size_t k = 0; k < shape.kinds.size(); ++k) {
      if (shape.kinds[k].spelling == tag.as_string()) return k;
    }
    std::vector<std::string_view> spellings;
    spellings.reserve(shape.kinds.size());
    for (const KindShape& kind : shape.kinds) spellings.push_back(kind.spelling);
    return std::unexpected(unknown_variant(tag.as_string(), spellings, tag.position()));
  };

  TaggedFields out;
  out.fields.position_ = value.position();
  if (value.kind() == JsonKind::Array) {
    // The tag first, then the kind's members in declaration order.
    const auto elements = value.elements();
    if (elements.empty()) return std::unexpected(invalid_length(0, expected(), value.position()));
    out.kind = ZT_TRY(read_kind(elements[0]));
    const KindShape& selected = shape.kinds[out.kind];
    if (selected.members.empty()) return out;  // the rest is discarded
    const std::string variant = struct_variant_text(shape.name, selected.name);
    out.fields = ZT_TRY(RecordFields::from_elements(elements.subspan(1), {variant, {}},
                                                    selected.members, value.position()));
    return out;
  }
  if (value.kind() != JsonKind::Object) return std::unexpected(invalid_type(value, expected()));

  // Find the one tag member.
  std::size_t tag_at = value.member_count();
  for (std::size_t i = 0; i < value.member_count(); ++i) {
    if (value.member_name(i) != shape.tag) continue;
    if (tag_at != value.member_count()) {
      return std::unexpected(duplicate_field(shape.tag, value.member_position(i)));
    }
    tag_at = i;
  }
  if (tag_at == value.member_count()) {
    return std::unexpected(missing_field(shape.tag, value.position()));
  }
  out.kind = ZT_TRY(read_kind(value.member_value(tag_at)));
  const KindShape& selected = shape.kinds[out.kind];
  out.fields.names_ = selected.members;
  out.fields.slots_.assign(selected.members.size(), nullptr);
  if (selected.members.empty()) return out;  // other members are discarded

  for (std::size_t i = 0; i < value.member_count(); ++i) {
    if (i == tag_at) continue;
    const std::string& name = value.member_name(i);
    const std::size_t index = index_of(selected.members, name);
    if (index == selected.members.size()) {
      return std::unexpected(unknown_field(name, selected.members, value.member_position(i)));
    }
    if (out.fields.slots_[index] != nullptr) {
      return std::unexpected(duplicate_field(name, value.member_position(i)));
    }
    out.fields.slots_[index] = &value.member_value(i);
  }
  return out;
}

}  // namespace zentar::json
