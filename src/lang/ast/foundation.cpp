#include "lang/ast/foundation.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "lang/lexer/token.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::lang {

AstConstructionError construction_error(std::string message) {
  return AstConstructionError{std::move(message)};
}

AstResult<TextRange> check_text_range(std::uint32_t start, std::uint32_t end) {
  if (start > end) {
    return std::unexpected(
        construction_error(fmt::format("source range {}..{} is reversed", start, end)));
  }
  return TextRange{start, end};
}

namespace {

std::string identifier_message(std::string_view text, std::string_view what) {
  std::string message;
  message.reserve(what.size() + text.size() + 32);
  message += what;
  message += " `";
  message += text;
  message += is_language_identifier(text) ? "` is a reserved word of the Zentar Language"
                                          : "` is not an Zentar identifier";
  return message;
}

// A NamePath is public plain data, so its pairs are clamped to the text here
// rather than trusted: a pair that a builder did not make reads as the empty
// segment and fails the identifier rule instead of reading out of bounds.
std::string_view clamped_segment(const NamePath& path, std::size_t i) {
  const std::string_view text = path.text;
  const auto [first, last] = path.segments[i];
  if (first > last || last > text.size()) return {};
  return text.substr(first, last - first);
}

}  // namespace

// The one identifier rule of the engine lives with the kernel catalogs.
bool is_language_identifier(std::string_view text) { return schema::check_identifier_text(text); }

bool is_name_identifier(std::string_view text) {
  return is_language_identifier(text) && !is_reserved_word(text);
}

AstCheck check_identifier(std::string_view text, std::string_view what) {
  if (is_name_identifier(text)) return {};
  return std::unexpected(construction_error(identifier_message(text, what)));
}

AstResult<std::string> checked_identifier(std::string text, std::string_view what) {
  if (is_name_identifier(text)) return text;
  return std::unexpected(construction_error(identifier_message(text, what)));
}

AstResult<std::string> checked_identifier_from_str(std::string_view text, std::string_view what) {
  return checked_identifier(std::string(text), what);
}

AstCheck check_finite_f64(double value, std::string_view what) {
  if (std::isfinite(value)) return {};
  std::string message(what);
  message += " must be a finite f64";
  return std::unexpected(construction_error(std::move(message)));
}

AstCheck validate_name_path(const NamePath& path) {
  if (auto range = check_text_range(path.range.start, path.range.end); !range) {
    return std::unexpected(std::move(range.error()));
  }
  if (path.segments.empty())
    return std::unexpected(construction_error("a NamePath cannot be empty"));
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    if (auto ok = check_identifier(clamped_segment(path, i), "NamePath segment"); !ok) return ok;
  }
  return {};
}

NamePath name_path_from_segments(std::vector<std::string> segments, TextRange range) {
  NamePath path;
  std::size_t bytes = segments.size();
  for (const std::string& s : segments) bytes += s.size();
  path.text.reserve(bytes);
  path.segments.reserve(segments.size());
  for (std::string& s : segments) {
    // Empty leading segments write no full stop: one is written only behind text.
    if (!path.text.empty()) path.text += '.';
    const std::uint64_t start = path.text.size();
    path.text += s;
    path.segments.emplace_back(start, path.text.size());
    std::string().swap(s);
  }
  path.range = range;
  return path;
}

NamePath name_path_from_segments(std::string first, std::string second, TextRange range) {
  std::vector<std::string> segments;
  segments.reserve(2);
  segments.push_back(std::move(first));
  segments.push_back(std::move(second));
  return name_path_from_segments(std::move(segments), range);
}

NamePath name_path_from_segment(std::string name, TextRange range) {
  NamePath path;
  const std::uint64_t length = name.size();
  path.text = std::move(name);
  path.segments.emplace_back(0, length);
  path.range = range;
  return path;
}

AstResult<NamePath> checked_name_path(std::span<const std::string_view> segments, TextRange range) {
  if (segments.empty()) return std::unexpected(construction_error("a NamePath cannot be empty"));
  for (const std::string_view s : segments) {
    if (auto ok = check_identifier(s, "NamePath segment"); !ok) return std::unexpected(ok.error());
  }
  if (auto checked = check_text_range(range.start, range.end); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  std::vector<std::string> owned;
  owned.reserve(segments.size());
  for (const std::string_view s : segments) owned.emplace_back(s);
  return name_path_from_segments(std::move(owned), range);
}

AstResult<NamePath> checked_name_path(std::string_view first,
                                      std::span<const std::string_view> rest, TextRange range) {
  std::vector<std::string_view> all;
  all.reserve(rest.size() + 1);
  all.push_back(first);
  all.insert(all.end(), rest.begin(), rest.end());
  return checked_name_path(std::span<const std::string_view>(all), range);
}

TextRange assign_synthetic_range(
    std::uint32_t& next, const core::GraphPath& path,
    std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths) {
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t start = next;
  // At the top of the range every further node shares (top, top) and the
  // newest path replaces the one stored there.
  const std::uint32_t end = start == kTop ? kTop : start + 1;
  next = end;
  const TextRange range{start, end};
  paths.insert_or_assign(range, path);
  return range;
}

ZT_DEBUG_RECORD(TextRange, start, end)
ZT_DEBUG_RECORD(NamePath, text, segments, range)
ZT_DEBUG_RECORD(AstConstructionError, message)

}  // namespace zentar::lang
