#pragma once
// The one place where engine failures become Python exceptions: the
// exception hierarchy, the boundary diagnostic record with its Python class
// `Diagnostic`, the rule that picks the exception class from the codes, and
// the boundary guard around engine calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/diagnostic.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// The native value behind a Python `Diagnostic`.
struct PyDiagnostic {
  std::string source;  // "kernel", "python" or "control"
  std::string code;
  std::string severity;  // "error", "warning" or "note"
  std::string message;
  std::optional<std::vector<std::string>> graph_path;
  std::optional<std::tuple<std::string, std::uint32_t, std::uint32_t>> source_span;
  std::optional<std::string> suggestion;
};

enum class ErrorCategory : std::uint8_t {
  Validation = 0,
  Compatibility = 1,
  Capability = 2,
  Execution = 3,
  Cancellation = 4,
  Internal = 5,
};
inline constexpr std::size_t kErrorCategoryCount = 6;

std::string_view category_text(ErrorCategory category);
std::string_view category_class_name(ErrorCategory category);

// The exception classes, each made once per process on first use.
PyResult<PyObject*> zentar_error_class();
PyResult<PyObject*> category_class(ErrorCategory category);
PyResult<PyObject*> module_error_class();
// A pending `ModuleError` whose one argument is the message: the authoring
// layer's failures carry no diagnostics.
PyError module_error(std::string message);

PyClass& diagnostic_class();

std::vector<PyDiagnostic> kernel_diagnostics_to_py(const std::vector<core::Diagnostic>& list);
PyDiagnostic boundary_diagnostic(std::string_view message);
PyError control_validation_error(std::string_view message);
PyError raise_diagnostics(std::vector<PyDiagnostic> records);
PyError raise_categorized(ErrorCategory category, std::vector<PyDiagnostic> records);

// The category that a deciding diagnostic code selects.
ErrorCategory category_of_code(std::string_view code);

// Text of the `repr` of a Diagnostic field: double quotes, with escapes.
std::string quoted_text(std::string_view text);

// Runs one engine call with faults silenced on this thread; an internal
// fault becomes the InternalError of the default internal-failure record.
// The quiet flag is restored on every path, so guards nest.
template <class Call>
auto boundary_guard(Call&& call) -> decltype(call());

namespace detail {
void install_quiet_reporter_once();
bool exchange_quiet(bool quiet);
}  // namespace detail

template <class Call>
auto boundary_guard(Call&& call) -> decltype(call()) {
  detail::install_quiet_reporter_once();
  const bool previous = detail::exchange_quiet(true);
  struct Restore {
    bool value;
    ~Restore() { detail::exchange_quiet(value); }
  } restore{previous};
  try {
    return call();
  } catch (...) {
    report_fault(current_fault_text());
    return std::unexpected(raise_diagnostics({}));
  }
}

}  // namespace zentar::python
