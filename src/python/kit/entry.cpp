#include "python/kit/entry.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/diagnostic.hpp"
#include "python/kit/once.hpp"

namespace zentar::python {

// ---- internal faults -------------------------------------------------------

namespace {

void default_fault_reporter(std::string_view text) {
  std::fprintf(stderr, "zentar: internal fault: %.*s\n", static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
}

std::atomic<FaultReporter> g_fault_reporter{default_fault_reporter};

constexpr std::string_view kGenericFaultText = "native code failed with an opaque internal fault";

}  // namespace

FaultReporter exchange_fault_reporter(FaultReporter reporter) {
  return g_fault_reporter.exchange(reporter);
}

void report_fault(std::string_view text) {
  g_fault_reporter.load()(text);
}

std::string current_fault_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(kGenericFaultText);
  }
}

PyResult<PyObject*> native_fault_type() {
  static OnceSlot slot;
  return slot.get([](OnceSlot&) -> PyResult<Ref> {
    PyObject* type = PyErr_NewExceptionWithDoc(
        "zentar._zentar.NativeFault",
        "An internal fault of native code outside any guarded engine call.", PyExc_BaseException,
        nullptr);
    if (type == nullptr) return py_fetch();
    return Ref::steal(type);
  });
}

void raise_native_fault(std::string_view text) {
  auto type = native_fault_type();
  if (!type) {
    std::move(type.error()).restore();
    return;
  }
  PyError(*type, std::string(text)).restore();
}

// ---- the guard -------------------------------------------------------------

namespace {

// How deeply this thread is inside entries. The interpreter only calls
// entries with its lock held, so the count is never negative in practice;
// a negative count would mean interpreter access is forbidden here.
thread_local int t_entry_depth = 0;

struct ReleasePool {
  std::mutex mutex;
  std::vector<PyObject*> queue;
};
std::atomic<ReleasePool*> g_release_pool{nullptr};
std::once_flag g_release_pool_once;

void drain_release_pool() {
  ReleasePool* pool = g_release_pool.load(std::memory_order_acquire);
  if (pool == nullptr) return;
  std::vector<PyObject*> taken;
  {
    std::lock_guard lock(pool->mutex);
    taken.swap(pool->queue);
  }
  for (PyObject* object : taken) Py_DECREF(object);
}

}  // namespace

EntryScope::EntryScope() {
  if (t_entry_depth < 0) std::abort();  // interpreter access forbidden: unrecoverable
  ++t_entry_depth;
  drain_release_pool();
}

EntryScope::~EntryScope() {
  --t_entry_depth;
}

void release_later(PyObject* object) {
  std::call_once(g_release_pool_once,
                 [] { g_release_pool.store(new ReleasePool, std::memory_order_release); });
  ReleasePool* pool = g_release_pool.load(std::memory_order_acquire);
  std::lock_guard lock(pool->mutex);
  pool->queue.push_back(object);
}

// ---- argument matching -----------------------------------------------------

namespace {

std::string callable_text(const Signature& signature) {
  std::string out;
  if (!signature.owner.empty()) {
    out += signature.owner;
    out += '.';
  }
  out += signature.name;
  out += "()";
  return out;
}

std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

std::unexpected<PyError> type_error(const Signature& signature, std::string_view rest) {
  return py_fail(PyExc_TypeError, callable_text(signature) + " " + std::string(rest));
}

// The matching rules over positional values and (name, value) keyword pairs
// delivered by `next_keyword`, shared by the fast-call and the tuple forms.
template <class NextKeyword>
PyResult<void> match_core(const Signature& signature, PyObject* const* positional,
                          std::size_t count, NextKeyword&& next_keyword, Matched& out) {
  const std::size_t p = signature.positional.size();
  for (PyObject*& slot : out.slots) slot = nullptr;
  const std::size_t filled = count < p ? count : p;
  for (std::size_t i = 0; i < filled; ++i) out.slots[i] = positional[i];
  if (count > p) {
    if (!signature.variadic) {
      return type_error(signature, "takes at most " + std::to_string(p) +
                                       " positional arguments (" + std::to_string(count) +
                                       " given)");
    }
  }
  if (signature.variadic) {
    const std::size_t surplus = count > p ? count - p : 0;
    PyObject* rest = PyTuple_New(static_cast<Py_ssize_t>(surplus));
    if (rest == nullptr) return py_fetch();
    for (std::size_t i = 0; i < surplus; ++i) {
      Py_INCREF(positional[p + i]);
      PyTuple_SET_ITEM(rest, static_cast<Py_ssize_t>(i), positional[p + i]);
    }
    out.rest = Ref::steal(rest);
  }

  std::vector<std::string_view> positional_only_hits;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (next_keyword(key, value)) {
    if (!PyUnicode_Check(key)) return type_error(signature, "keywords must be strings");
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(key, &size);
    if (bytes == nullptr) return py_fetch();
    const std::string_view name(bytes, static_cast<std::size_t>(size));
    std::size_t index = out.slots.size();
    for (std::size_t k = 0; k < signature.keyword_only.size(); ++k) {
      if (signature.keyword_only[k].name == name) index = p + k;
    }
    if (index == out.slots.size()) {
      for (std::size_t k = 0; k < p; ++k) {
        if (signature.positional[k] == name) index = k;
      }
    }
    if (index == out.slots.size()) {
      return type_error(signature,
                        "got an unexpected keyword argument '" + std::string(name) + "'");
    }
    if (index < signature.positional_only) {
      positional_only_hits.push_back(signature.positional[index]);
      continue;
    }
    if (out.slots[index] != nullptr) {
      return type_error(signature, "got multiple values for argument '" + std::string(name) + "'");
    }
    out.slots[index] = value;
  }
  if (!positional_only_hits.empty()) {
    return type_error(signature,
                      "got some positional-only arguments passed as keyword arguments: " +
                          quoted_list(positional_only_hits));
  }
  std::vector<std::string_view> missing;
  for (std::size_t k = 0; k < signature.required_positional; ++k) {
    if (out.slots[k] == nullptr) missing.push_back(signature.positional[k]);
  }
  if (!missing.empty()) {
    return type_error(signature, "missing required positional arguments: " + quoted_list(missing));
  }
  for (std::size_t k = 0; k < signature.keyword_only.size(); ++k) {
    if (signature.keyword_only[k].required && out.slots[p + k] == nullptr) {
      missing.push_back(signature.keyword_only[k].name);
    }
  }
  if (!missing.empty()) {
    return type_error(signature,
                      "missing required keyword-only arguments: " + quoted_list(missing));
  }
  return {};
}

}  // namespace

PyResult<void> match_fastcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames, Matched& out) {
  const std::size_t count = static_cast<std::size_t>(PyVectorcall_NARGS(nargs));
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  Py_ssize_t next = 0;
  return match_core(
      signature, args, count,
      [&](PyObject*& key, PyObject*& value) {
        if (next >= keywords) return false;
        key = PyTuple_GET_ITEM(kwnames, next);
        value = args[static_cast<Py_ssize_t>(count) + next];
        ++next;
        return true;
      },
      out);
}

PyResult<void> match_call(const Signature& signature, PyObject* args, PyObject* kwargs,
                          Matched& out) {
  Py_ssize_t position = 0;
  return match_core(
      signature, &PyTuple_GET_ITEM(args, 0), static_cast<std::size_t>(PyTuple_GET_SIZE(args)),
      [&](PyObject*& key, PyObject*& value) {
        return kwargs != nullptr && PyDict_Next(kwargs, &position, &key, &value) != 0;
      },
      out);
}

PyError with_parameter_note(PyError error, std::string_view parameter) {
  Ref exception = std::move(error).materialize();
  if (!exception) return PyError::fetch();
  add_note(exception.get(), "while converting the argument `" + std::string(parameter) + "`");
  return PyError::from_object(std::move(exception));
}

// ---- standard converters ---------------------------------------------------

PyResult<bool> bool_argument(PyObject* value, std::string_view parameter) {
  if (!PyBool_Check(value)) {
    return py_fail(PyExc_TypeError, "`" + std::string(parameter) + "` must be a bool, not " +
                                        Py_TYPE(value)->tp_name);
  }
  return value == Py_True;
}

PyResult<std::int64_t> i64_argument(PyObject* value, std::string_view parameter) {
  if (!PyLong_Check(value) || PyBool_Check(value)) {
    return py_fail(PyExc_TypeError, "`" + std::string(parameter) + "` must be an int, not " +
                                        Py_TYPE(value)->tp_name);
  }
  const long long result = PyLong_AsLongLong(value);
  if (result == -1 && PyErr_Occurred()) return py_fetch();
  return static_cast<std::int64_t>(result);
}

namespace {

constexpr std::string_view kClockSecondsRefused =
    "clock seconds must be Fraction or int, not float or bool";

PyResult<std::uint64_t> u64_attribute(PyObject* object, const char* name) {
  Ref attribute = Ref::steal(PyObject_GetAttrString(object, name));
  if (!attribute) return py_fetch();
  if (!PyLong_Check(attribute.get())) {
    return py_fail(PyExc_TypeError, std::string("Fraction ") + name + " is not an int");
  }
  const unsigned long long result = PyLong_AsUnsignedLongLong(attribute.get());
  if (result == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return py_fetch();
  return static_cast<std::uint64_t>(result);
}

PyResult<schema::ModelTime> clock_seconds(PyObject* value) {
  Ref module = Ref::steal(PyImport_ImportModule("fractions"));
  if (!module) return py_fetch();
  Ref fraction = Ref::steal(PyObject_GetAttrString(module.get(), "Fraction"));
  if (!fraction) return py_fetch();
  if (PyBool_Check(value)) return py_fail(PyExc_TypeError, std::string(kClockSecondsRefused));
  if (!PyLong_Check(value)) {
    const int is_fraction = PyObject_IsInstance(value, fraction.get());
    if (is_fraction < 0) return py_fetch();
    if (is_fraction == 0) return py_fail(PyExc_TypeError, std::string(kClockSecondsRefused));
  }
  Ref exact = Ref::steal(PyObject_CallOneArg(fraction.get(), value));
  if (!exact) return py_fetch();
  auto numerator = u64_attribute(exact.get(), "numerator");
  if (!numerator) return std::unexpected(std::move(numerator.error()));
  auto denominator = u64_attribute(exact.get(), "denominator");
  if (!denominator) return std::unexpected(std::move(denominator.error()));
  auto time = schema::new_model_time(*numerator, *denominator);
  if (!time) return py_fail(PyExc_ValueError, core::display_diagnostic(time.error()));
  return *time;
}

}  // namespace

PyResult<schema::ModelTime> extract_clock_seconds(PyObject* value, std::string_view parameter) {
  return convert_parameter(clock_seconds(value), parameter);
}

}  // namespace zentar::python
