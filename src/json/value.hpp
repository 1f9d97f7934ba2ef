#pragma once
// The parsed form of one JSON document: a tree that keeps every object member
// in document order (repeats included) and the line and column of every
// value, so that the strict record readers can name what they refuse and
// where.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentar::json {

enum class JsonKind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

// How a number was written: an integer without sign that fits 64 bits, a
// negative integer that fits 64 bits, or anything else (fraction, exponent
// or an integer too large), read as the nearest double.
enum class JsonNumberKind : std::uint8_t { Unsigned, Negative, Float };

// 1-based line and byte column of the first byte of a value or member name.
struct JsonPosition {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator==(const JsonPosition&, const JsonPosition&) = default;
};

class JsonValue {
 public:
  JsonValue() = default;

  static JsonValue null(JsonPosition at = {});
  static JsonValue boolean(bool value, JsonPosition at = {});
  static JsonValue unsigned_number(std::uint64_t value, JsonPosition at = {});
  // A negative value; zero and positive values are unsigned numbers.
  static JsonValue negative_number(std::int64_t value, JsonPosition at = {});
  static JsonValue float_number(double value, JsonPosition at = {});
  static JsonValue string(std::string value, JsonPosition at = {});
  static JsonValue array(std::vector<JsonValue> elements, JsonPosition at = {});
  // An empty object; members are appended with `append_member`.
  static JsonValue object(JsonPosition at = {});

  JsonKind kind() const { return kind_; }
  JsonPosition position() const { return position_; }

  bool as_bool() const { return scalar_.boolean; }
  JsonNumberKind number_kind() const { return number_kind_; }
  std::uint64_t as_unsigned() const { return scalar_.unsigned_value; }
  std::int64_t as_negative() const { return scalar_.signed_value; }
  // Any number as a double (integers converted to the nearest double).
  double as_double() const;
  const std::string& as_string() const { return text_; }

  // Arrays.
  std::span<const JsonValue> elements() const;
  // Objects: members in document order, repeats kept.
  std::size_t member_count() const { return kind_ == JsonKind::Object ? children_.size() / 2 : 0; }
  const std::string& member_name(std::size_t i) const { return children_[2 * i].text_; }
  JsonPosition member_position(std::size_t i) const { return children_[2 * i].position_; }
  const JsonValue& member_value(std::size_t i) const { return children_[2 * i + 1]; }
  void append_member(std::string name, JsonPosition name_at, JsonValue value);

  // Structural equality (positions ignored; -0.0 and 0.0 differ, member
  // order matters).
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  JsonKind kind_ = JsonKind::Null;
  JsonNumberKind number_kind_ = JsonNumberKind::Unsigned;
  JsonPosition position_;
  union Scalar {
    bool boolean;
    std::uint64_t unsigned_value;
    std::int64_t signed_value;
    double float_value;
  } scalar_{.unsigned_value = 0};
  std::string text_;
  // Array elements, or object members as (name string, value) pairs.
  std::vector<JsonValue> children_;
};

}  // namespace zentar::json
