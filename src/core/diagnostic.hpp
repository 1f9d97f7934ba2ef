#pragma once
// The one error record of the engine: a severity, a fixed code, a message and
// optional details (graph path, source span, suggested repair).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace zentar::core {

struct Ulid;

enum class Severity : std::uint8_t { Error = 0, Warning = 1, Note = 2 };

std::string_view severity_text(Severity severity);
// The variant name, e.g. "Warning" (severity_text is the lower-case display).
std::string_view severity_name(Severity severity);

// A diagnostic code such as "ZT0602": borrowed static text, never copied or
// looked up. Built from a string literal at each call site.
class Code {
 public:
  template <std::size_t N>
  consteval Code(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: implicit on purpose

  // For codes that already live in static storage (tables of the Python
  // boundary); the caller guarantees the lifetime.
  static constexpr Code from_static(std::string_view text) { return Code(text, 0); }

  constexpr std::string_view text() const { return text_; }
  friend constexpr bool operator==(Code a, Code b) { return a.text_ == b.text_; }

 private:
  constexpr Code(std::string_view text, int) : text_(text) {}
  std::string_view text_;
};

// Location in source text; offsets are bytes, `end` exclusive.
struct Span {
  std::string file;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// Location in the semantic graph, outermost segment first.
struct GraphPath {
  std::vector<std::string> segments;
  friend bool operator==(const GraphPath&, const GraphPath&) = default;
};

// A proposed repair.
struct Patch {
  std::string summary;
  friend bool operator==(const Patch&, const Patch&) = default;
};

struct Details {
  std::optional<GraphPath> graph_path;
  std::optional<Span> source_span;
  std::optional<Patch> suggestion;
  friend bool operator==(const Details&, const Details&) = default;
};

// Small on purpose: the details live in a separate allocation that exists
// only once a builder sets the first of them. Copies are deep.
struct Diagnostic {
  Severity severity = Severity::Error;
  Code code = "ZT0002";
  std::string message;
  std::unique_ptr<Details> details;

  Diagnostic() = default;
  Diagnostic(Severity s, Code c, std::string m) : severity(s), code(c), message(std::move(m)) {}
  Diagnostic(const Diagnostic& other);
  Diagnostic& operator=(const Diagnostic& other);
  Diagnostic(Diagnostic&&) noexcept = default;
  Diagnostic& operator=(Diagnostic&&) noexcept = default;
  ~Diagnostic() = default;

  const GraphPath* graph_path() const;
  const Span* source_span() const;
  const Patch* suggestion() const;
};

// Diagnostics without details and with empty details are alike.
bool operator==(const Diagnostic& a, const Diagnostic& b);

Diagnostic new_error_diagnostic(Code code, std::string_view message);
Diagnostic diagnostic_with_graph_path(Diagnostic diagnostic, GraphPath path);
Diagnostic diagnostic_with_source_span(Diagnostic diagnostic, Span span);
Diagnostic diagnostic_with_suggestion(Diagnostic diagnostic, Patch patch);

// Text form: severity "[" code "]: " message, then " (at " path ")" when a
// graph path is present. The span and the suggestion are never shown.
void display_diagnostic(const Diagnostic& diagnostic, std::string& out);
std::string display_diagnostic(const Diagnostic& diagnostic);
void display_graph_path(const GraphPath& path, std::string& out);
std::string display_graph_path(const GraphPath& path);

// "ontology-view", the schema, then the 26-character ULID text.
GraphPath ontology_view_graph_path(std::string_view schema, const Ulid& view);

// A copy of the first diagnostic whose source span names `file` exactly.
std::optional<Diagnostic> first_diagnostic_for_file(const std::vector<Diagnostic>& diagnostics,
                                                    std::string_view file);

}  // namespace zentar::core
