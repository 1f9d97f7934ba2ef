#include "core/debug.hpp"

#include <fmt/format.h>

namespace zentar::core {
namespace {

std::string_view unqualified(std::string_view name) {
  const std::size_t colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

}  // namespace

void DebugOut::begin_record(std::string_view qualified_name) {
  text += unqualified(qualified_name);
  open_.push_back(false);
}

void DebugOut::field(std::string_view name) {
  text += open_.back() ? ", " : " { ";
  open_.back() = true;
  text += name;
  text += ": ";
}

void DebugOut::end_record() {
  if (open_.back()) text += " }";
  open_.pop_back();
}

void DebugOut::begin_tuple(std::string_view qualified_name) {
  text += unqualified(qualified_name);
  text += '(';
}

void DebugOut::unit(std::string_view qualified_name) {
  text += unqualified(qualified_name);
}

void debug_write(DebugOut& out, bool value) {
  out.raw(value ? "true" : "false");
}
void debug_write(DebugOut& out, std::int8_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
void debug_write(DebugOut& out, std::uint8_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
void debug_write(DebugOut& out, std::int32_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
void debug_write(DebugOut& out, std::uint32_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
void debug_write(DebugOut& out, std::int64_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
void debug_write(DebugOut& out, std::uint64_t value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}
// Shortest text that reads back to the same double.
void debug_write(DebugOut& out, double value) {
  fmt::format_to(std::back_inserter(out.text), "{}", value);
}

void debug_write(DebugOut& out, std::string_view value) {
  std::string& t = out.text;
  t += '"';
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        t += "\\\"";
        break;
      case '\\':
        t += "\\\\";
        break;
      case '\n':
        t += "\\n";
        break;
      case '\r':
        t += "\\r";
        break;
      case '\t':
        t += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          fmt::format_to(std::back_inserter(t), "\\u{{{:x}}}", u);
        } else {
          t += c;
        }
    }
  }
  t += '"';
}

}  // namespace zentar::core
