#pragma once
// Argument conversions shared by the authoring classes. Each failure carries
// the note naming the parameter; authoring checks run only after every
// argument of a call has converted.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python/kit/entry.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// A str, read as UTF-8 text that lives as long as the str.
PyResult<std::string_view> text_argument(PyObject* value, std::string_view parameter);
// None or a str.
PyResult<std::optional<std::string>> optional_text_argument(PyObject* value,
                                                            std::string_view parameter);
// A bool or a NumPy boolean scalar; an int is refused.
PyResult<bool> truth_argument(PyObject* value, std::string_view parameter);
// An int from 0 to 4294967295 (a bool counts as 0 or 1).
PyResult<std::uint32_t> ordinal_argument(PyObject* value, std::string_view parameter);

// The most items a sequence argument may hold, and the refusal of one more.
// Sequence arguments are read by iteration and refused as soon as the count
// passes the bound, never by asking their length first: an object whose
// `__getitem__` takes every index (a Parameter, an Expression), a huge range
// or a zero-stride array would otherwise be collected until memory runs out.
// The refusal is the one the engine gives the whole list (a `ModuleError`
// unless `exception` says otherwise); an empty message gives the general
// text "`<parameter>` holds more than <most> items" as a ValueError.
struct ItemBound {
  std::size_t most;
  std::string_view message = {};
  PyObject* exception = nullptr;
};

// The bound of a list whose engine call sets no count of its own: no list
// of the authoring layer can usefully hold more than a type's components,
// an enumeration's tags or a record's members.
inline constexpr std::size_t kMaxSequenceItems = 65536;
inline constexpr ItemBound kAnyItems{kMaxSequenceItems};

// Any sequence of str other than a str itself, read by iteration.
PyResult<std::vector<std::string>> text_list_argument(PyObject* value, std::string_view parameter,
                                                      const ItemBound& bound);

// The items of a sequence argument other than a str, read by iteration.
PyResult<std::vector<Ref>> sequence_items(PyObject* value, std::string_view parameter,
                                          const ItemBound& bound);
// A tuple of exactly `length` items (a list in its place is refused).
PyResult<PyObject*> tuple_item(PyObject* value, Py_ssize_t length, std::string_view parameter);

// Matches the arguments of a fastcall method into `N` slots.
template <std::size_t N>
PyResult<std::array<PyObject*, N>> match_arguments(const Signature& signature,
                                                   PyObject* const* args, Py_ssize_t nargs,
                                                   PyObject* kwnames) {
  std::array<PyObject*, N> slots{};
  Matched matched{slots, {}};
  if (auto ok = match_fastcall(signature, args, nargs, kwnames, matched); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return slots;
}

// One fastcall method of an authoring class: its parameters, all positional
// or keyword, the first `required` of them without default.
template <std::size_t N>
struct Method {
  std::string_view owner;
  std::string_view name;
  std::array<std::string_view, N> positional;
  std::size_t required = N;
  Signature signature() const {
    return Signature{
        .owner = owner, .name = name, .positional = positional, .required_positional = required};
  }
};

// Matches the call, then runs `body(slots)` and boxes its value with `wrap`.
template <std::size_t N, class Body, class Wrap>
PyObject* call_method(const Method<N>& method, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames, Body&& body, Wrap&& wrap) noexcept {
  return enter_object([&]() -> PyResult<Ref> {
    auto slots = match_arguments<N>(method.signature(), args, nargs, kwnames);
    if (!slots) return std::unexpected(std::move(slots.error()));
    return wrap(body(*slots));
  });
}

// Unwraps a PyResult into `var`, or returns its error from the enclosing
// function.
#define ZT_TRY_PY(var, expr)                                                  \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto&& var = *var##_result

#define ZT_TRY_PY_VOID(expr)                                               \
  do {                                                                     \
    if (auto ok_ = (expr); !ok_) return std::unexpected(std::move(ok_.error())); \
  } while (false)

// The calling convention of a fastcall method in a PyMethodDef.
#define ZT_AUTHORING_FASTCALL(fn) \
  reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), METH_FASTCALL | METH_KEYWORDS

}  // namespace zentar::python
