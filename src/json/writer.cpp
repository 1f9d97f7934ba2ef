#include "json/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/number_text.hpp"
#include "json/value.hpp"

namespace zentar::json {

void write_json_string(std::string_view text, std::string& out) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_json_u64(std::uint64_t value, std::string& out) {
  std::array<char, 20> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void write_json_i64(std::int64_t value, std::string& out) {
  std::array<char, 20> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void write_json_bool(bool value, std::string& out) {
  out += value ? "true" : "false";
}

void write_json_null(std::string& out) {
  out += "null";
}

void write_json_f64(double value, std::string& out) {
  core::append_number_text(value, core::NumberTextMode::Json, out);
}

void write_dimension_exponents(const core::DimExponents& dimension, std::string& out) {
  out += '[';
  bool first = true;
  for (const core::DimRatio& ratio : dimension.values) {
    if (!first) out += ',';
    first = false;
    out += '[';
    write_json_i64(ratio.num, out);
    out += ',';
    write_json_i64(ratio.den, out);
    out += ']';
  }
  out += ']';
}

void write_json_value(const JsonValue& value, std::string& out) {
  switch (value.kind()) {
    case JsonKind::Null:
      write_json_null(out);
      return;
    case JsonKind::Boolean:
      write_json_bool(value.as_bool(), out);
      return;
    case JsonKind::Number:
      switch (value.number_kind()) {
        case JsonNumberKind::Unsigned:
          write_json_u64(value.as_unsigned(), out);
          return;
        case JsonNumberKind::Negative:
          write_json_i64(value.as_negative(), out);
          return;
        case JsonNumberKind::Float:
          write_json_f64(value.as_double(), out);
          return;
      }
      return;
    case JsonKind::String:
      write_json_string(value.as_string(), out);
      return;
    case JsonKind::Array: {
      out += '[';
      bool first = true;
      for (const JsonValue& element : value.elements()) {
        if (!first) out += ',';
        first = false;
        write_json_value(element, out);
      }
      out += ']';
      return;
    }
    case JsonKind::Object: {
      // Members by ascending byte order of their names; the sort is stable
      // so repeated names keep their document order.
      std::vector<std::size_t> order(value.member_count());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return value.member_name(a) < value.member_name(b);
      });
      out += '{';
      bool first = true;
      for (const std::size_t i : order) {
        if (!first) out += ',';
        first = false;
        write_json_string(value.member_name(i), out);
        out += ':';
        write_json_value(value.member_value(i), out);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace zentar::json
