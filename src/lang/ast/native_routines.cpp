#include "lang/ast/native_routines.hpp"

#include <algorithm>
#include <vector>

#include "core/number_text.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {
core::Diagnostic document_path_error(std::string_view first, std::string_view second,
                                     std::string message) {
  core::Diagnostic diagnostic(core::Severity::Error, "ZT0603", std::move(message));
  return core::diagnostic_with_graph_path(
      std::move(diagnostic), core::GraphPath{{std::string(first), std::string(second)}});
}

std::string connection_path_segment(std::span<const std::string_view> ports) {
  std::vector<std::string_view> names(ports.begin(), ports.end());
  // string_view compares by char_traits<char>, which orders as unsigned bytes.
  std::sort(names.begin(), names.end());
  std::size_t bytes = std::char_traits<char>::length("connection[]") + names.size();
  for (const std::string_view name : names) bytes += name.size();
  std::string segment;
  segment.reserve(bytes);
  segment += "connection[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) segment += ',';
    segment += names[i];
  }
  segment += ']';
  return segment;
}

bool is_identifier(std::string_view text) {
  return is_language_identifier(text);
}

void write_number_or_text(const CartesianBoundText& bound, std::string& out) {
  if (const auto* text = std::get_if<std::string_view>(&bound)) {
    out += *text;
    return;
  }
  core::append_number_text(std::get<double>(bound), core::NumberTextMode::Source, out);
}

}  // namespace zentar::lang
