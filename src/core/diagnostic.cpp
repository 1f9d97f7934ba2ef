#include "core/diagnostic.hpp"

#include "core/ulid.hpp"

namespace zentar::core {

std::string_view severity_text(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "error";
}

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "Error";
    case Severity::Warning:
      return "Warning";
    case Severity::Note:
      return "Note";
  }
  return "Error";
}

Diagnostic::Diagnostic(const Diagnostic& other)
    : severity(other.severity),
      code(other.code),
      message(other.message),
      details(other.details ? std::make_unique<Details>(*other.details) : nullptr) {}

Diagnostic& Diagnostic::operator=(const Diagnostic& other) {
  if (this != &other) {
    Diagnostic copy(other);
    *this = std::move(copy);
  }
  return *this;
}

const GraphPath* Diagnostic::graph_path() const {
  return details && details->graph_path ? &*details->graph_path : nullptr;
}

const Span* Diagnostic::source_span() const {
  return details && details->source_span ? &*details->source_span : nullptr;
}

const Patch* Diagnostic::suggestion() const {
  return details && details->suggestion ? &*details->suggestion : nullptr;
}

namespace {

template <class T>
bool same_field(const T* a, const T* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

bool operator==(const Diagnostic& a, const Diagnostic& b) {
  if (a.severity != b.severity || a.code != b.code || a.message != b.message) return false;
  return same_field(a.graph_path(), b.graph_path()) &&
         same_field(a.source_span(), b.source_span()) && same_field(a.suggestion(), b.suggestion());
}

Diagnostic new_error_diagnostic(Code code, std::string_view message) {
  return Diagnostic(Severity::Error, code, std::string(message));
}

namespace {

Details& ensure_details(Diagnostic& diagnostic) {
  if (!diagnostic.details) diagnostic.details = std::make_unique<Details>();
  return *diagnostic.details;
}

}  // namespace

Diagnostic diagnostic_with_graph_path(Diagnostic diagnostic, GraphPath path) {
  ensure_details(diagnostic).graph_path = std::move(path);
  return diagnostic;
}

Diagnostic diagnostic_with_source_span(Diagnostic diagnostic, Span span) {
  ensure_details(diagnostic).source_span = std::move(span);
  return diagnostic;
}

Diagnostic diagnostic_with_suggestion(Diagnostic diagnostic, Patch patch) {
  ensure_details(diagnostic).suggestion = std::move(patch);
  return diagnostic;
}

void display_diagnostic(const Diagnostic& diagnostic, std::string& out) {
  out += severity_text(diagnostic.severity);
  out += '[';
  out += diagnostic.code.text();
  out += "]: ";
  out += diagnostic.message;
  if (const GraphPath* path = diagnostic.graph_path()) {
    out += " (at ";
    display_graph_path(*path, out);
    out += ')';
  }
}

std::string display_diagnostic(const Diagnostic& diagnostic) {
  std::string out;
  display_diagnostic(diagnostic, out);
  return out;
}

void display_graph_path(const GraphPath& path, std::string& out) {
  bool first = true;
  for (const std::string& segment : path.segments) {
    if (!first) out += '.';
    out += segment;
    first = false;
  }
}

std::string display_graph_path(const GraphPath& path) {
  std::string out;
  display_graph_path(path, out);
  return out;
}

GraphPath ontology_view_graph_path(std::string_view schema, const Ulid& view) {
  GraphPath path;
  path.segments.reserve(3);
  path.segments.emplace_back("ontology-view");
  path.segments.emplace_back(schema);
  path.segments.push_back(ulid_text(view));
  return path;
}

std::optional<Diagnostic> first_diagnostic_for_file(const std::vector<Diagnostic>& diagnostics,
                                                    std::string_view file) {
  for (const Diagnostic& diagnostic : diagnostics) {
    const Span* span = diagnostic.source_span();
    if (span != nullptr && span->file == file) return diagnostic;
  }
  return std::nullopt;
}

}  // namespace zentar::core
