#include "python/kit/error.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "python/kit/once.hpp"

namespace zentar::python {

namespace {

struct CategoryInfo {
  std::string_view text;
  std::string_view class_name;
  const char* qualified_name;
  const char* doc;
};

constexpr std::array<CategoryInfo, kErrorCategoryCount> kCategories = {{
    {"validation", "ValidationError", "zentar._zentar.ValidationError",
     "The submitted model or request violates a typed Zentar contract."},
    {"compatibility", "CompatibilityError", "zentar._zentar.CompatibilityError",
     "A versioned or persisted representation is incompatible with the selected contract."},
    {"capability", "CapabilityError", "zentar._zentar.CapabilityError",
     "The selected adapter does not provide a required capability."},
    {"execution", "ExecutionError", "zentar._zentar.ExecutionError",
     "An admitted execution failed."},
    {"cancellation", "CancellationError", "zentar._zentar.CancellationError",
     "An Zentar operation was cancelled."},
    {"internal", "InternalError", "zentar._zentar.InternalError",
     "Zentar failed internally without exposing implementation details."},
}};

constexpr std::string_view kInternalFailureMessage = "the native Python boundary failed internally";

PyResult<Ref> new_exception_class(const char* qualified_name, const char* doc, PyObject* base) {
  PyObject* type = PyErr_NewExceptionWithDoc(qualified_name, doc, base, nullptr);
  if (type == nullptr) return py_fetch();
  return Ref::steal(type);
}

}  // namespace

std::string_view category_text(ErrorCategory category) {
  return kCategories[static_cast<std::size_t>(category)].text;
}

std::string_view category_class_name(ErrorCategory category) {
  return kCategories[static_cast<std::size_t>(category)].class_name;
}

PyResult<PyObject*> zentar_error_class() {
  static OnceSlot slot;
  return slot.get([](OnceSlot&) {
    return new_exception_class(
        "zentar._zentar.ZentarError",
        "Base class for an Zentar operation rejected with structured diagnostics.",
        PyExc_Exception);
  });
}

PyResult<PyObject*> category_class(ErrorCategory category) {
  static std::array<OnceSlot, kErrorCategoryCount> slots;
  const CategoryInfo& info = kCategories[static_cast<std::size_t>(category)];
  return slots[static_cast<std::size_t>(category)].get([&info](OnceSlot&) -> PyResult<Ref> {
    auto base = zentar_error_class();
    if (!base) return std::unexpected(std::move(base.error()));
    return new_exception_class(info.qualified_name, info.doc, *base);
  });
}

PyResult<PyObject*> module_error_class() {
  static OnceSlot slot;
  return slot.get([](OnceSlot&) {
    return new_exception_class("zentar.ModuleError",
                               "A Module value violates the bounded authoring contract.",
                               PyExc_ValueError);
  });
}

PyError module_error(std::string message) {
  auto cls = module_error_class();
  if (!cls) return std::move(cls.error());
  return PyError(*cls, std::move(message));
}

// ---- the Diagnostic class --------------------------------------------------

namespace {

PyResult<Ref> optional_str(const std::optional<std::string>& text) {
  if (!text) return Ref::borrow(Py_None);
  return make_str(*text);
}

template <std::string PyDiagnostic::*Field>
PyObject* text_getter(PyObject* self, void*) noexcept {
  return enter_object([self] { return make_str(unbox<PyDiagnostic>(self).*Field); });
}

PyObject* graph_path_getter(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    const auto& path = unbox<PyDiagnostic>(self).graph_path;
    if (!path) return Ref::borrow(Py_None);
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(path->size())));
    if (!list) return py_fetch();
    for (std::size_t i = 0; i < path->size(); ++i) {
      auto segment = make_str((*path)[i]);
      if (!segment) return std::unexpected(std::move(segment.error()));
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), segment->release());
    }
    return list;
  });
}

PyObject* source_span_getter(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    const auto& span = unbox<PyDiagnostic>(self).source_span;
    if (!span) return Ref::borrow(Py_None);
    const auto& [unit, start, end] = *span;
    PyObject* tuple =
        Py_BuildValue("(s#kk)", unit.data(), static_cast<Py_ssize_t>(unit.size()),
                      static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    if (tuple == nullptr) return py_fetch();
    return Ref::steal(tuple);
  });
}

PyObject* suggestion_getter(PyObject* self, void*) noexcept {
  return enter_object([self] { return optional_str(unbox<PyDiagnostic>(self).suggestion); });
}

PyObject* diagnostic_repr(PyObject* self) noexcept {
  return enter_object([self] {
    const PyDiagnostic& d = unbox<PyDiagnostic>(self);
    std::string text = "Diagnostic(source=" + quoted_text(d.source);
    text += ", code=" + quoted_text(d.code);
    text += ", severity=" + quoted_text(d.severity);
    text += ", message=" + quoted_text(d.message) + ")";
    return make_str(text);
  });
}

#include <python_catalogue/classes/Diagnostic.inc>

const PyType_Slot diagnostic_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<PyDiagnostic>)},
    {Py_tp_repr, reinterpret_cast<void*>(diagnostic_repr)},
    {Py_tp_getset, diagnostic_getset},
    {0, nullptr},
};

}  // namespace

PyClass& diagnostic_class() {
  static PyClass cls(diagnostic_description, sizeof(Boxed<PyDiagnostic>), diagnostic_slots);
  return cls;
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  // Decode as UTF-8 to see code points; invalid bytes cannot arise, the
  // texts come from Python strings or engine messages.
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) length = text.size() - i;
    char32_t code = lead;
    if (length > 1) {
      code = lead & (0xFF >> (length + 1));
      for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (text[i + k] & 0x3F);
    }
    switch (code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        out += "\\0";
        break;
      default: {
        const bool printable = code >= 0x80 ? Py_UNICODE_ISPRINTABLE(static_cast<Py_UCS4>(code))
                                            : (code >= 0x20 && code != 0x7F);
        if (printable) {
          out.append(text.substr(i, length));
        } else {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code));
          out += buffer;
        }
      }
    }
    i += length;
  }
  out += '"';
  return out;
}

// ---- making and raising ----------------------------------------------------

std::vector<PyDiagnostic> kernel_diagnostics_to_py(const std::vector<core::Diagnostic>& list) {
  std::vector<PyDiagnostic> out;
  out.reserve(list.size());
  for (const core::Diagnostic& d : list) {
    PyDiagnostic record{
        .source = "kernel",
        .code = std::string(d.code.text()),
        .severity = std::string(core::severity_text(d.severity)),
        .message = d.message,
    };
    if (const core::GraphPath* path = d.graph_path()) record.graph_path = path->segments;
    if (const core::Span* span = d.source_span()) {
      record.source_span.emplace(span->file, span->start, span->end);
    }
    if (const core::Patch* patch = d.suggestion()) record.suggestion = patch->summary;
    out.push_back(std::move(record));
  }
  return out;
}

PyDiagnostic boundary_diagnostic(std::string_view message) {
  return PyDiagnostic{
      .source = "python", .code = "ZT0002", .severity = "error", .message = std::string(message)};
}

PyError control_validation_error(std::string_view message) {
  std::vector<PyDiagnostic> records;
  records.push_back(PyDiagnostic{
      .source = "control", .code = "ZT0901", .severity = "error", .message = std::string(message)});
  return raise_categorized(ErrorCategory::Validation, std::move(records));
}

ErrorCategory category_of_code(std::string_view code) {
  if (code.size() != 6) return ErrorCategory::Validation;
  if (code == "ZT0001") return ErrorCategory::Capability;
  if (code == "ZT0002") return ErrorCategory::Internal;
  if (code == "ZT0901") return ErrorCategory::Compatibility;
  if (code == "ZT0506") return ErrorCategory::Cancellation;
  if (code == "ZT0501" || code == "ZT0504" || code == "ZT0505" || code == "ZT0802") {
    return ErrorCategory::Execution;
  }
  return ErrorCategory::Validation;
}

PyError raise_diagnostics(std::vector<PyDiagnostic> records) {
  if (records.empty()) records.push_back(boundary_diagnostic(kInternalFailureMessage));
  const PyDiagnostic* deciding = &records.front();
  for (const PyDiagnostic& record : records) {
    if (record.severity == "error") {
      deciding = &record;
      break;
    }
  }
  const ErrorCategory category = category_of_code(deciding->code);
  return raise_categorized(category, std::move(records));
}

PyError raise_categorized(ErrorCategory category, std::vector<PyDiagnostic> records) {
  if (records.empty()) records.push_back(boundary_diagnostic(kInternalFailureMessage));
  std::string message;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) message += '\n';
    message += records[i].code;
    message += ": ";
    message += records[i].message;
  }
  auto cls = category_class(category);
  if (!cls) return std::move(cls.error());
  Ref exception = std::move(PyError(*cls, std::move(message))).materialize();
  if (!exception) return PyError::fetch();

  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(records.size())));
  if (!tuple) return PyError::fetch();
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto object = box(diagnostic_class(), std::move(records[i]));
    if (!object) return std::move(object.error());
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), object->release());
  }
  if (PyObject_SetAttrString(exception.get(), "diagnostics", tuple.get()) < 0) {
    return PyError::fetch();
  }
  auto text = make_str(category_text(category));
  if (!text) return std::move(text.error());
  if (PyObject_SetAttrString(exception.get(), "category", text->get()) < 0) {
    return PyError::fetch();
  }
  return PyError::from_object(std::move(exception));
}

// ---- the boundary guard ----------------------------------------------------

namespace detail {

namespace {

thread_local bool t_quiet = false;
std::atomic<FaultReporter> g_previous_reporter{nullptr};
std::once_flag g_quiet_reporter_once;

void quiet_reporter(std::string_view text) {
  if (t_quiet) return;
  if (FaultReporter previous = g_previous_reporter.load()) previous(text);
}

}  // namespace

void install_quiet_reporter_once() {
  // Concurrent first callers block in call_once while the interpreter lock
  // is held by one of them; installation takes no Python call, so none of
  // them can be waiting on the lock.
  std::call_once(g_quiet_reporter_once,
                 [] { g_previous_reporter.store(exchange_fault_reporter(quiet_reporter)); });
}

bool exchange_quiet(bool quiet) {
  return std::exchange(t_quiet, quiet);
}

}  // namespace detail

}  // namespace zentar::python
