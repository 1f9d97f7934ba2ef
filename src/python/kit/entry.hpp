#pragma once
// The entry of every Python call into native code: one guard per call that
// keeps the thread's nesting count, releases references queued by threads
// without the interpreter lock, runs the implementation behind a fault
// barrier and turns its outcome into the calling convention of the slot.
// Nothing but a raised Python exception crosses into the interpreter: the
// entry functions are noexcept, so a fault escaping the guard's own handling
// terminates the process instead of unwinding through C frames.

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "python/kit/py.hpp"
#include "schema/kernel/time.hpp"

namespace zentar::python {

// ---- internal faults -------------------------------------------------------

// Process-wide routine told about every internal fault before it is turned
// into an exception. The default writes a report to standard error.
using FaultReporter = void (*)(std::string_view text);
FaultReporter exchange_fault_reporter(FaultReporter reporter);
void report_fault(std::string_view text);

// The text of the fault in flight inside a catch block.
std::string current_fault_text();

// Raises `NativeFault` (derived from BaseException) with the fault's text.
void raise_native_fault(std::string_view text);
PyResult<PyObject*> native_fault_type();

// ---- the guard -------------------------------------------------------------

class EntryScope {
 public:
  EntryScope();
  ~EntryScope();
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
};

// Queues a reference dropped by a thread that does not hold the interpreter
// lock; the next entry on any thread releases it, in queue order.
void release_later(PyObject* object);

// Runs `impl` (returning PyResult<T>) under the guard; `ok` maps the value to
// the slot's return, `error_value` is the slot's error return.
template <class Impl, class Ok, class R>
R run_entry(Impl&& impl, Ok&& ok, R error_value) noexcept {
  EntryScope scope;
  try {
    auto outcome = impl();
    if constexpr (std::is_void_v<typename decltype(outcome)::value_type>) {
      if (outcome) return ok();
    } else {
      if (outcome) return ok(std::move(*outcome));
    }
    std::move(outcome.error()).restore();
    return error_value;
  } catch (...) {
    const std::string text = current_fault_text();
    report_fault(text);
    raise_native_fault(text);
    return error_value;
  }
}

template <class Impl>
PyObject* enter_object(Impl&& impl) noexcept {
  return run_entry(
      std::forward<Impl>(impl), [](Ref r) { return r.release(); }, static_cast<PyObject*>(nullptr));
}

// Deallocation: a fault becomes an unraisable NativeFault; the object is
// freed regardless.
template <class Impl>
void enter_dealloc(Impl&& impl) noexcept {
  EntryScope scope;
  try {
    impl();
  } catch (...) {
    const std::string text = current_fault_text();
    report_fault(text);
    raise_native_fault(text);
    PyErr_WriteUnraisable(nullptr);
  }
}

// A never -1 hash: -1 is the error return of the slot.
inline Py_hash_t finish_hash(Py_hash_t h) {
  return h == -1 ? -2 : h;
}

// ---- argument matching -----------------------------------------------------

struct KeywordParam {
  std::string_view name;
  bool required = false;
};

// What a callable accepts, agreeing exactly with its text signature.
struct Signature {
  std::string_view owner;  // class name; empty for a module function
  std::string_view name;   // "__new__" for a constructor
  std::span<const std::string_view> positional;
  std::size_t positional_only = 0;
  std::size_t required_positional = 0;
  std::span<const KeywordParam> keyword_only;
  bool variadic = false;
};

// Matched arguments: one borrowed slot per parameter (positional first, then
// keyword-only; null when absent) and the surplus positional tuple of a
// variadic callable.
struct Matched {
  std::span<PyObject*> slots;
  Ref rest;
};

PyResult<void> match_fastcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames, Matched& out);
PyResult<void> match_call(const Signature& signature, PyObject* args, PyObject* kwargs,
                          Matched& out);

// Attaches the parameter note to a failed conversion.
PyError with_parameter_note(PyError error, std::string_view parameter);

template <class T>
PyResult<T> convert_parameter(PyResult<T> converted, std::string_view parameter) {
  if (converted) return converted;
  return std::unexpected(with_parameter_note(std::move(converted.error()), parameter));
}

// ---- standard converters ---------------------------------------------------

// Exactly a bool.
PyResult<bool> bool_argument(PyObject* value, std::string_view parameter);
// An int that is not a bool, in the signed 64-bit range.
PyResult<std::int64_t> i64_argument(PyObject* value, std::string_view parameter);

// Exact clock seconds: an int or a fractions.Fraction (never bool or float),
// as a reduced non-negative rational of 64-bit parts.
PyResult<schema::ModelTime> extract_clock_seconds(PyObject* value, std::string_view parameter);

}  // namespace zentar::python
