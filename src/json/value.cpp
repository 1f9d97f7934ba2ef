#include "json/value.hpp"

#include <bit>
#include <utility>

namespace zentar::json {

JsonValue JsonValue::null(JsonPosition at) {
  JsonValue v;
  v.position_ = at;
  return v;
}

JsonValue JsonValue::boolean(bool value, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Boolean;
  v.position_ = at;
  v.scalar_.boolean = value;
  return v;
}

JsonValue JsonValue::unsigned_number(std::uint64_t value, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Number;
  v.number_kind_ = JsonNumberKind::Unsigned;
  v.position_ = at;
  v.scalar_.unsigned_value = value;
  return v;
}

JsonValue JsonValue::negative_number(std::int64_t value, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Number;
  v.number_kind_ = JsonNumberKind::Negative;
  v.position_ = at;
  v.scalar_.signed_value = value;
  return v;
}

JsonValue JsonValue::float_number(double value, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Number;
  v.number_kind_ = JsonNumberKind::Float;
  v.position_ = at;
  v.scalar_.float_value = value;
  return v;
}

JsonValue JsonValue::string(std::string value, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::String;
  v.position_ = at;
  v.text_ = std::move(value);
  return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> elements, JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Array;
  v.position_ = at;
  v.children_ = std::move(elements);
  return v;
}

JsonValue JsonValue::object(JsonPosition at) {
  JsonValue v;
  v.kind_ = JsonKind::Object;
  v.position_ = at;
  return v;
}

double JsonValue::as_double() const {
  switch (number_kind_) {
    case JsonNumberKind::Unsigned:
      return static_cast<double>(scalar_.unsigned_value);
    case JsonNumberKind::Negative:
      return static_cast<double>(scalar_.signed_value);
    case JsonNumberKind::Float:
      return scalar_.float_value;
  }
  return 0.0;
}

std::span<const JsonValue> JsonValue::elements() const {
  if (kind_ != JsonKind::Array) return {};
  return children_;
}

void JsonValue::append_member(std::string name, JsonPosition name_at, JsonValue value) {
  children_.push_back(JsonValue::string(std::move(name), name_at));
  children_.push_back(std::move(value));
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case JsonKind::Null:
      return true;
    case JsonKind::Boolean:
      return a.scalar_.boolean == b.scalar_.boolean;
    case JsonKind::Number:
      if (a.number_kind_ != b.number_kind_) return false;
      if (a.number_kind_ == JsonNumberKind::Float) {
        return std::bit_cast<std::uint64_t>(a.scalar_.float_value) ==
               std::bit_cast<std::uint64_t>(b.scalar_.float_value);
      }
      return a.scalar_.unsigned_value == b.scalar_.unsigned_value;
    case JsonKind::String:
      return a.text_ == b.text_;
    case JsonKind::Array:
    case JsonKind::Object:
      return a.children_ == b.children_;
  }
  return false;
}

}  // namespace zentar::json
