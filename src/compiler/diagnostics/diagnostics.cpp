#include "compiler/diagnostics/diagnostics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "lang/ast/static_evaluation.hpp"

namespace zentar::compiler {

core::Diagnostic make_diagnostic(core::Code code, std::string_view file, std::uint32_t start,
                                 std::uint32_t end, std::string_view message) {
  return make_diagnostic_formatted(code, file, start, end, std::string(message));
}

core::Diagnostic make_diagnostic_formatted(core::Code code, std::string_view file,
                                           std::uint32_t start, std::uint32_t end,
                                           std::string message) {
  return lang::make_diagnostic(code, file, start, end, std::move(message));
}

namespace {

std::strong_ordering compare_spans(const std::optional<core::Span>& a,
                                   const std::optional<core::Span>& b) {
  if (!a || !b) return a.has_value() <=> b.has_value();
  if (const auto order = a->file <=> b->file; order != 0) return order;
  if (const auto order = a->start <=> b->start; order != 0) return order;
  return a->end <=> b->end;
}

}  // namespace

std::strong_ordering operator<=>(const DiagnosticKey& a, const DiagnosticKey& b) {
  if (const auto order = compare_spans(a.source_span, b.source_span); order != 0) return order;
  if (const auto order = a.severity <=> b.severity; order != 0) return order;
  if (const auto order = a.code <=> b.code; order != 0) return order;
  if (const auto order = a.message <=> b.message; order != 0) return order;
  if (const auto order = a.graph_path <=> b.graph_path; order != 0) return order;
  return a.suggestion <=> b.suggestion;
}

DiagnosticKey diagnostic_key(const core::Diagnostic& diagnostic) {
  DiagnosticKey key;
  if (const core::Span* span = diagnostic.source_span()) key.source_span = *span;
  key.severity = diagnostic.severity;
  key.code = std::string(diagnostic.code.text());
  key.message = diagnostic.message;
  if (const core::GraphPath* path = diagnostic.graph_path()) key.graph_path = path->segments;
  if (const core::Patch* patch = diagnostic.suggestion()) key.suggestion = patch->summary;
  return key;
}

void sort_diagnostics(std::vector<core::Diagnostic>& diagnostics) {
  if (diagnostics.size() < 2) return;
  std::vector<DiagnosticKey> keys;
  keys.reserve(diagnostics.size());
  for (const core::Diagnostic& diagnostic : diagnostics) keys.push_back(diagnostic_key(diagnostic));
  std::vector<std::size_t> order(diagnostics.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<core::Diagnostic> sorted;
  sorted.reserve(diagnostics.size());
  for (const std::size_t index : order) sorted.push_back(std::move(diagnostics[index]));
  diagnostics = std::move(sorted);
}

void BoundedDiagnostics::count_omitted() {
  if (omitted_ != std::numeric_limits<std::uint64_t>::max()) ++omitted_;
}

void insert_bounded_diagnostic(BoundedDiagnostics& set, core::Diagnostic diagnostic) {
  DiagnosticKey key = diagnostic_key(diagnostic);
  if (set.retained_ < set.capacity_) {
    set.entries_[std::move(key)].push_back(std::move(diagnostic));
    ++set.retained_;
    return;
  }
  if (set.entries_.empty()) {
    set.count_omitted();
    return;
  }
  const auto largest = std::prev(set.entries_.end());
  if (key > largest->first) {
    set.count_omitted();
    return;
  }
  // The new diagnostic displaces the most recently stored one of the largest
  // key, so the set keeps the smallest diagnostics seen so far.
  largest->second.pop_back();
  if (largest->second.empty()) set.entries_.erase(largest);
  set.entries_[std::move(key)].push_back(std::move(diagnostic));
  set.count_omitted();
}

void extend_bounded_diagnostics(BoundedDiagnostics& set,
                                std::vector<core::Diagnostic> diagnostics) {
  for (core::Diagnostic& diagnostic : diagnostics) {
    insert_bounded_diagnostic(set, std::move(diagnostic));
  }
}

std::vector<core::Diagnostic> finish_bounded_diagnostics(BoundedDiagnostics&& set,
                                                         std::string_view subject) {
  std::vector<core::Diagnostic> result;
  result.reserve(set.retained_ + (set.omitted_ != 0 ? 1 : 0));
  for (auto& [key, list] : set.entries_) {
    for (core::Diagnostic& diagnostic : list) result.push_back(std::move(diagnostic));
  }
  if (set.omitted_ != 0) {
    result.push_back(core::new_error_diagnostic(
        "ZT0604", fmt::format("{} retained the first {} diagnostics and omitted {} additional "
                              "diagnostics at the configured bound",
                              subject, set.capacity_, set.omitted_)));
  }
  set.entries_.clear();
  set.retained_ = 0;
  set.omitted_ = 0;
  return result;
}

core::Diagnostic bridge_diagnostic(core::Diagnostic diagnostic, const DiagnosticBridge& bridge) {
  const core::Span* span = diagnostic.source_span();
  core::GraphPath path;
  const core::GraphPath* recorded =
      span != nullptr ? bridge.graph_path_for_span(span->start, span->end) : nullptr;
  if (recorded != nullptr) {
    path = *recorded;
  } else if (const core::GraphPath* own = diagnostic.graph_path()) {
    path = *own;
  } else {
    if (bridge.has_span_paths()) {
      path.segments.emplace_back(bridge.bridge_root_name());
    } else if (span != nullptr) {
      path.segments.push_back(span->file);
    } else {
      path.segments.emplace_back("module");
    }
    if (span != nullptr) path.segments.push_back(fmt::format("ast[{}:{}]", span->start, span->end));
  }

  core::Diagnostic bridged(core::Severity::Error, diagnostic.code, std::move(diagnostic.message));
  bridged = core::diagnostic_with_graph_path(std::move(bridged), std::move(path));
  if (const core::Patch* suggestion = diagnostic.suggestion()) {
    bridged = core::diagnostic_with_suggestion(std::move(bridged), *suggestion);
  }
  return bridged;
}

}  // namespace zentar::compiler
