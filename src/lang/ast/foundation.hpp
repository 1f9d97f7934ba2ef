#pragma once
// The small values every syntax-tree node stands on: source ranges, dotted
// names, the identifier rule, the one construction error of the factories,
// and the synthetic ranges of nodes built from data.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/debug.hpp"
#include "core/diagnostic.hpp"

namespace zentar::lang {

// Shared construction limits of the syntax tree.
inline constexpr std::uint32_t kMaxExpressionLevels = 256;  // the root is level 1
inline constexpr std::uint32_t kMaxExpressionNodes = 1'000'000;
inline constexpr std::uint32_t kMaxCoordinateBindings = 1'000'000;  // sources and points
inline constexpr std::uint32_t kMaxHoldingSet = 1'000'000;
inline constexpr std::uint32_t kMaxCaseArms = 65'536;
inline constexpr std::uint32_t kMaxTypeLevels = 256;
inline constexpr std::uint32_t kMaxTypeComponents = 65'536;
inline constexpr std::uint32_t kMaxDocumentationBytes = 16'384;
inline constexpr std::uint32_t kMaxNotationIslandBytes = 1'024;
inline constexpr std::uint32_t kMaxCanonicalNotationBytes = 4'096;
inline constexpr std::uint32_t kMaxNativeDeclarations = 256;
// Top-level declarations of one source unit, finite spaces and imports not
// counted. The parser stops at the first one over it.
inline constexpr std::uint32_t kMaxTopLevelDeclarations = 65'536;

// Byte offsets in one source text, `end` exclusive. Well formed when
// start <= end. Nodes built from data carry synthetic ranges instead.
struct TextRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

// A dotted name. `segments` are byte ranges into `text`, in order, with one
// full stop between neighbours. Compared by text, segments and range.
struct NamePath {
  std::string text;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
  TextRange range;
  friend bool operator==(const NamePath&, const NamePath&) = default;

  std::string_view segment(std::size_t i) const {
    return std::string_view(text).substr(segments[i].first, segments[i].second - segments[i].first);
  }
  std::size_t segment_count() const { return segments.size(); }
};

// The one error of the validated factories: a fixed message without code or
// range; the caller that reports it adds those.
struct AstConstructionError {
  std::string message;
  friend bool operator==(const AstConstructionError&, const AstConstructionError&) = default;
};

template <class T>
using AstResult = std::expected<T, AstConstructionError>;

// Nothing or the first failure message; what the plain checks return.
using AstCheck = std::expected<void, AstConstructionError>;

AstConstructionError construction_error(std::string message);

// The map from synthetic ranges to the graph path of the data item each node
// was made from, so that later diagnostics can name the authored item.
struct TextRangeHash {
  std::size_t operator()(const TextRange& r) const noexcept {
    return (static_cast<std::size_t>(r.start) << 32) ^ r.end;
  }
};
struct SyntheticSourceMap {
  std::uint32_t next = 0;
  std::unordered_map<TextRange, core::GraphPath, TextRangeHash> paths;
};

// --- checks ----------------------------------------------------------------

AstResult<TextRange> check_text_range(std::uint32_t start, std::uint32_t end);
// ASCII letter or "_", then letters, digits or "_": the lexical rule alone.
bool is_language_identifier(std::string_view text);
// An identifier that is none of the lexer's reserved words ("if", "case",
// "true", ...): what every built name must be, since the printer writes
// names as they are and a reserved word in a name's place does not parse
// back.
bool is_name_identifier(std::string_view text);
// `what` names the role of the text in the message. Both refuse what
// `is_name_identifier` refuses.
AstCheck check_identifier(std::string_view text, std::string_view what);
AstResult<std::string> checked_identifier(std::string text, std::string_view what);
AstResult<std::string> checked_identifier_from_str(std::string_view text, std::string_view what);
AstCheck check_finite_f64(double value, std::string_view what);
AstCheck validate_name_path(const NamePath& path);

// --- builders --------------------------------------------------------------

// Unchecked: joins the segments with full stops.
NamePath name_path_from_segments(std::vector<std::string> segments, TextRange range);
NamePath name_path_from_segments(std::string first, std::string second, TextRange range);
NamePath name_path_from_segment(std::string name, TextRange range);
// Checked: nonempty, identifier segments, well-formed range.
AstResult<NamePath> checked_name_path(std::span<const std::string_view> segments, TextRange range);
AstResult<NamePath> checked_name_path(std::string_view first,
                                      std::span<const std::string_view> rest, TextRange range);

// Takes (next, next + 1) with the end saturating at 4294967295 and records
// the graph path under it.
TextRange assign_synthetic_range(
    std::uint32_t& next, const core::GraphPath& path,
    std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths);

// Debug renderings.
void debug_write(core::DebugOut& out, const TextRange& value);
void debug_write(core::DebugOut& out, const NamePath& value);
void debug_write(core::DebugOut& out, const AstConstructionError& value);

}  // namespace zentar::lang
