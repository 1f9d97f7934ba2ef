#include "json/reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "json/writer.hpp"

namespace zentar::json {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view bytes) : bytes_(bytes) {}

  ReadResult<JsonValue> document() {
    skip_white_space();
    auto value = parse_value(0);
    if (!value) return value;
    skip_white_space();
    if (at_ < bytes_.size()) return fail("trailing characters");
    return value;
  }

 private:
  JsonPosition position() const { return {line_, column_}; }

  std::unexpected<JsonReadError> fail(std::string_view message) const {
    return std::unexpected(json_error_at(message, position()));
  }
  std::unexpected<JsonReadError> fail_at(std::string_view message, JsonPosition at) const {
    return std::unexpected(json_error_at(message, at));
  }

  bool at_end() const { return at_ >= bytes_.size(); }
  char peek() const { return bytes_[at_]; }

  void advance() {
    if (bytes_[at_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++at_;
  }

  void skip_white_space() {
    while (!at_end()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      advance();
    }
  }

  bool consume_literal(std::string_view word) {
    if (bytes_.substr(at_, word.size()) != word) return false;
    for (std::size_t i = 0; i < word.size(); ++i) advance();
    return true;
  }

  ReadResult<JsonValue> parse_value(std::size_t depth) {
    if (at_end()) return fail("EOF while parsing a value");
    const JsonPosition start = position();
    switch (peek()) {
      case 'n':
        if (!consume_literal("null")) return fail("expected value");
        return JsonValue::null(start);
      case 't':
        if (!consume_literal("true")) return fail("expected value");
        return JsonValue::boolean(true, start);
      case 'f':
        if (!consume_literal("false")) return fail("expected value");
        return JsonValue::boolean(false, start);
      case '"': {
        auto text = parse_string();
        if (!text) return std::unexpected(std::move(text).error());
        return JsonValue::string(std::move(*text), start);
      }
      case '[':
        return parse_array(depth, start);
      case '{':
        return parse_object(depth, start);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(start);
        return fail("expected value");
    }
  }

  ReadResult<JsonValue> parse_array(std::size_t depth, JsonPosition start) {
    if (depth + 1 > kJsonReaderMaxNesting) return fail("recursion limit exceeded");
    advance();  // '['
    std::vector<JsonValue> elements;
    skip_white_space();
    if (!at_end() && peek() == ']') {
      advance();
      return JsonValue::array(std::move(elements), start);
    }
    while (true) {
      skip_white_space();
      if (!at_end() && peek() == ']') return fail("trailing comma");
      auto element = parse_value(depth + 1);
      if (!element) return element;
      elements.push_back(std::move(*element));
      skip_white_space();
      if (at_end()) return fail("EOF while parsing a list");
      if (peek() == ',') {
        advance();
        continue;
      }
      if (peek() == ']') {
        advance();
        return JsonValue::array(std::move(elements), start);
      }
      return fail("expected `,` or `]`");
    }
  }

  ReadResult<JsonValue> parse_object(std::size_t depth, JsonPosition start) {
    if (depth + 1 > kJsonReaderMaxNesting) return fail("recursion limit exceeded");
    advance();  // '{'
    JsonValue object = JsonValue::object(start);
    skip_white_space();
    if (!at_end() && peek() == '}') {
      advance();
      return object;
    }
    while (true) {
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() == '}') return fail("trailing comma");
      if (peek() != '"') return fail("key must be a string");
      const JsonPosition name_at = position();
      auto name = parse_string();
      if (!name) return std::unexpected(std::move(name).error());
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != ':') return fail("expected `:`");
      advance();
      skip_white_space();
      auto value = parse_value(depth + 1);
      if (!value) return value;
      object.append_member(std::move(*name), name_at, std::move(*value));
      skip_white_space();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() == ',') {
        advance();
        continue;
      }
      if (peek() == '}') {
        advance();
        return object;
      }
      return fail("expected `,` or `}`");
    }
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  ReadResult<std::uint32_t> parse_hex4() {
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      const int digit = hex_digit(peek());
      if (digit < 0) return fail("invalid escape");
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
      advance();
    }
    return unit;
  }

  static void append_utf8(std::uint32_t code_point, std::string& out) {
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      out += static_cast<char>(0xE0 | (code_point >> 12));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code_point >> 18));
      out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence starting at `at_`, or 0.
  std::size_t utf8_sequence_length() const {
    const auto byte = [&](std::size_t i) {
      return at_ + i < bytes_.size() ? static_cast<unsigned char>(bytes_[at_ + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto continuation = [&](std::size_t i, unsigned lo, unsigned hi) {
      const unsigned b = byte(i);
      return b >= lo && b <= hi;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
    if (lead == 0xE0) return continuation(1, 0xA0, 0xBF) && continuation(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      return continuation(1, 0x80, 0xBF) && continuation(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) {
      return continuation(1, 0x90, 0xBF) && continuation(2, 0x80, 0xBF) &&
                     continuation(3, 0x80, 0xBF)
                 ? 4
                 : 0;
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
      return continuation(1, 0x80, 0xBF) && continuation(2, 0x80, 0xBF) &&
                     continuation(3, 0x80, 0xBF)
                 ? 4
                 : 0;
    }
    if (lead == 0xF4) {
      return continuation(1, 0x80, 0x8F) && continuation(2, 0x80, 0xBF) &&
                     continuation(3, 0x80, 0xBF)
                 ? 4
                 : 0;
    }
    return 0;
  }

  ReadResult<std::string> parse_string() {
    advance();  // opening quote
    std::string out;
    while (true) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = peek();
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"') {
        advance();
        return out;
      }
      if (byte < 0x20)
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c == '\\') {
        advance();
        if (at_end()) return fail("EOF while parsing a string");
        const char escape = peek();
        constexpr std::string_view kEscapes = "\"\\/bfnrtu";
        if (kEscapes.find(escape) == std::string_view::npos) return fail("invalid escape");
        advance();
        switch (escape) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            auto unit = parse_hex4();
            if (!unit) return std::unexpected(std::move(unit).error());
            std::uint32_t code_point = *unit;
            if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
              return fail("lone trailing surrogate in hex escape");
            }
            if (code_point >= 0xD800 && code_point <= 0xDBFF) {
              if (bytes_.substr(at_, 2) != "\\u") return fail("unexpected end of hex escape");
              advance();
              advance();
              auto low = parse_hex4();
              if (!low) return std::unexpected(std::move(low).error());
              if (*low < 0xDC00 || *low > 0xDFFF)
                return fail("lone leading surrogate in hex escape");
              code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
            }
            append_utf8(code_point, out);
            break;
          }
          default:
            break;
        }
        continue;
      }
      if (byte < 0x80) {
        out += c;
        advance();
        continue;
      }
      const std::size_t length = utf8_sequence_length();
      if (length == 0) return fail("invalid unicode code point");
      out.append(bytes_.substr(at_, length));
      // One column per character.
      at_ += length;
      ++column_;
    }
  }

  ReadResult<JsonValue> parse_number(JsonPosition start) {
    const std::size_t begin = at_;
    const bool negative = peek() == '-';
    if (negative) advance();
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() == '0') {
      advance();
      if (!at_end() && peek() >= '0' && peek() <= '9') return fail("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    } else {
      return fail("invalid number");
    }
    bool integral = true;
    if (!at_end() && peek() == '.') {
      integral = false;
      advance();
      if (at_end() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (at_end() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    const std::string_view text = bytes_.substr(begin, at_ - begin);
    if (integral) {
      if (!negative) {
        std::uint64_t value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec == std::errc()) return JsonValue::unsigned_number(value, start);
      } else {
        std::int64_t value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec == std::errc()) {
          // "-0" is the integer zero.
          if (value == 0) return JsonValue::unsigned_number(0, start);
          return JsonValue::negative_number(value, start);
        }
      }
    }
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as the nearest double (zero of the written sign);
      // overflow is refused below.
      const std::string copy(text);
      value = std::strtod(copy.c_str(), nullptr);
      if (std::isfinite(value)) return JsonValue::float_number(value, start);
    }
    if (r.ec != std::errc() || !std::isfinite(value)) return fail_at("number out of range", start);
    return JsonValue::float_number(value, start);
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
};

}  // namespace

JsonReadError json_error_at(std::string_view message, JsonPosition at) {
  JsonReadError error;
  error.message.reserve(message.size() + 32);
  error.message += message;
  error.message += " at line ";
  write_json_u64(at.line, error.message);
  error.message += " column ";
  write_json_u64(at.column, error.message);
  return error;
}

ReadResult<JsonValue> parse_json(std::string_view bytes) {
  return Parser(bytes).document();
}

core::Diagnostic json_read_diagnostic(std::string_view prefix, const JsonReadError& error) {
  std::string message(prefix);
  message += error.message;
  return core::new_error_diagnostic("ZT0901", message);
}

}  // namespace zentar::json
