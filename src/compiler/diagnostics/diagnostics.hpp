#pragma once
// What every compiler pass needs of diagnostics: the located error
// constructor, a total order that makes collected lists deterministic, a
// set that keeps only the smallest diagnostics of a large run, and the
// translation of errors raised on generated source text into graph paths of
// the native document it was generated from.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"

namespace zentar::compiler {

// An error with `message` located at `start`..`end` of `file`. The code is a
// literal at the call site.
core::Diagnostic make_diagnostic(core::Code code, std::string_view file, std::uint32_t start,
                                 std::uint32_t end, std::string_view message);
// The same for a message the caller has already formatted (taken over, not
// copied).
core::Diagnostic make_diagnostic_formatted(core::Code code, std::string_view file,
                                           std::uint32_t start, std::uint32_t end,
                                           std::string message);

// An owned copy of everything a diagnostic says, ordered member by member in
// declaration order: absent before present, texts by unsigned bytes with a
// proper prefix first, severities error < warning < note.
struct DiagnosticKey {
  std::optional<core::Span> source_span;
  core::Severity severity = core::Severity::Error;
  std::string code;
  std::string message;
  std::optional<std::vector<std::string>> graph_path;
  std::optional<std::string> suggestion;

  friend std::strong_ordering operator<=>(const DiagnosticKey& a, const DiagnosticKey& b);
  friend bool operator==(const DiagnosticKey& a, const DiagnosticKey& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
};

DiagnosticKey diagnostic_key(const core::Diagnostic& diagnostic);

// Stable sort by key, each key computed once.
void sort_diagnostics(std::vector<core::Diagnostic>& diagnostics);

// At most `capacity` diagnostics, the smallest by key (equal ones counted
// separately); the others are only counted. Filled by insertion and consumed
// by finish_bounded_diagnostics.
class BoundedDiagnostics {
 public:
  explicit BoundedDiagnostics(std::uint64_t capacity) : capacity_(capacity) {}

  std::uint64_t capacity() const { return capacity_; }
  std::uint64_t retained() const { return retained_; }
  // Saturates instead of wrapping.
  std::uint64_t omitted() const { return omitted_; }

 private:
  friend void insert_bounded_diagnostic(BoundedDiagnostics& set, core::Diagnostic diagnostic);
  friend std::vector<core::Diagnostic> finish_bounded_diagnostics(BoundedDiagnostics&& set,
                                                                  std::string_view subject);

  void count_omitted();

  std::uint64_t capacity_;
  std::uint64_t retained_ = 0;
  std::uint64_t omitted_ = 0;
  // Lists in insertion order; never empty.
  std::map<DiagnosticKey, std::vector<core::Diagnostic>> entries_;
};

void insert_bounded_diagnostic(BoundedDiagnostics& set, core::Diagnostic diagnostic);
void extend_bounded_diagnostics(BoundedDiagnostics& set, std::vector<core::Diagnostic> diagnostics);
// The retained diagnostics in key order, then, when any was omitted, one
// ZT0604 summary naming `subject`, the capacity and the omitted count.
std::vector<core::Diagnostic> finish_bounded_diagnostics(BoundedDiagnostics&& set,
                                                         std::string_view subject);

// What bridge_diagnostic asks of the record that ties generated source text
// back to its native document.
class DiagnosticBridge {
 public:
  virtual ~DiagnosticBridge() = default;
  // The path recorded for exactly this span, or null.
  virtual const core::GraphPath* graph_path_for_span(std::uint32_t start,
                                                     std::uint32_t end) const = 0;
  virtual bool has_span_paths() const = 0;
  // The name of the document's first element; asked only when span paths are
  // recorded.
  virtual std::string_view bridge_root_name() const = 0;
};

// The diagnostic as an error located by a graph path of the native document
// instead of a span of text the user never sees. Code, message and
// suggestion are kept.
core::Diagnostic bridge_diagnostic(core::Diagnostic diagnostic, const DiagnosticBridge& bridge);

}  // namespace zentar::compiler
