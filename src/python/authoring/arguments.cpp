#include "python/authoring/arguments.hpp"

#include <limits>
#include <string>

#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

std::unexpected<PyError> wrong_type(std::string_view parameter, std::string_view expected,
                                    PyObject* value) {
  return std::unexpected(with_parameter_note(
      PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be " + std::string(expected) +
                                   ", not " + Py_TYPE(value)->tp_name),
      parameter));
}

std::unexpected<PyError> wrong_value(PyObject* type, std::string text, std::string_view parameter) {
  return std::unexpected(with_parameter_note(PyError(type, std::move(text)), parameter));
}

std::unexpected<PyError> too_many_items(const ItemBound& bound, std::string_view parameter) {
  if (bound.message.empty()) {
    return wrong_value(PyExc_ValueError,
                       "`" + std::string(parameter) + "` holds more than " +
                           std::to_string(bound.most) + " items",
                       parameter);
  }
  if (bound.exception == nullptr) return std::unexpected(module_error(std::string(bound.message)));
  return std::unexpected(PyError(bound.exception, std::string(bound.message)));
}

// Hands each item of `value` to `take` in order, by the iterator protocol,
// and refuses the item after the bound's last before taking it; the first
// failure, of the iteration or of `take`, ends the read.
template <class Take>
PyResult<void> read_bounded(PyObject* value, std::string_view parameter, const ItemBound& bound,
                            Take&& take) {
  Ref iterator = Ref::steal(PyObject_GetIter(value));
  if (!iterator) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  std::size_t count = 0;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    if (count == bound.most) return too_many_items(bound, parameter);
    ++count;
    if (auto ok = take(std::move(item)); !ok) return ok;
  }
  if (PyErr_Occurred()) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  return {};
}

}  // namespace

PyResult<std::string_view> text_argument(PyObject* value, std::string_view parameter) {
  if (!PyUnicode_Check(value)) return wrong_type(parameter, "a str", value);
  Py_ssize_t size = 0;
  const char* bytes = PyUnicode_AsUTF8AndSize(value, &size);
  if (bytes == nullptr) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  return std::string_view(bytes, static_cast<std::size_t>(size));
}

PyResult<std::optional<std::string>> optional_text_argument(PyObject* value,
                                                            std::string_view parameter) {
  if (value == nullptr || value == Py_None) return std::optional<std::string>();
  auto text = text_argument(value, parameter);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::string(*text));
}

PyResult<bool> truth_argument(PyObject* value, std::string_view parameter) {
  if (PyBool_Check(value)) return value == Py_True;
  const std::string_view name = Py_TYPE(value)->tp_name;
  if (name == "numpy.bool_" || name == "numpy.bool") {
    const int truth = PyObject_IsTrue(value);
    if (truth < 0) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
    return truth == 1;
  }
  return wrong_type(parameter, "a bool", value);
}

PyResult<std::uint32_t> ordinal_argument(PyObject* value, std::string_view parameter) {
  if (!PyLong_Check(value)) return wrong_type(parameter, "an int", value);
  const unsigned long long n = PyLong_AsUnsignedLongLong(value);
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(with_parameter_note(
        PyError(PyExc_OverflowError, "`" + std::string(parameter) + "` exceeds 4294967295"),
        parameter));
  }
  return static_cast<std::uint32_t>(n);
}

PyResult<std::vector<std::string>> text_list_argument(PyObject* value, std::string_view parameter,
                                                      const ItemBound& bound) {
  if (PyUnicode_Check(value)) {
    return std::unexpected(
        with_parameter_note(PyError(PyExc_TypeError, "Can't extract `str` to `Vec`"), parameter));
  }
  if (!PySequence_Check(value)) return wrong_type(parameter, "a sequence of str", value);
  std::vector<std::string> texts;
  auto read = read_bounded(value, parameter, bound, [&](Ref item) -> PyResult<void> {
    auto text = text_argument(item.get(), parameter);
    if (!text) return std::unexpected(std::move(text.error()));
    texts.emplace_back(*text);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return texts;
}

// The items of a sequence argument other than a str, read by iteration.
PyResult<std::vector<Ref>> sequence_items(PyObject* value, std::string_view parameter,
                                          const ItemBound& bound) {
  if (PyUnicode_Check(value)) {
    return wrong_value(PyExc_TypeError, "Can't extract `str` to `Vec`", parameter);
  }
  if (!PySequence_Check(value)) {
    return wrong_value(
        PyExc_TypeError,
        std::string("'") + Py_TYPE(value)->tp_name + "' object cannot be converted to 'Sequence'",
        parameter);
  }
  std::vector<Ref> items;
  auto read = read_bounded(value, parameter, bound, [&](Ref item) -> PyResult<void> {
    items.push_back(std::move(item));
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return items;
}

// A tuple of exactly `length` items.
PyResult<PyObject*> tuple_item(PyObject* value, Py_ssize_t length, std::string_view parameter) {
  if (!PyTuple_Check(value)) {
    return wrong_value(
        PyExc_TypeError,
        std::string("'") + Py_TYPE(value)->tp_name + "' object cannot be converted to 'PyTuple'",
        parameter);
  }
  if (PyTuple_GET_SIZE(value) != length) {
    return wrong_value(PyExc_ValueError,
                       "expected tuple of length " + std::to_string(length) +
                           ", but got tuple of length " + std::to_string(PyTuple_GET_SIZE(value)),
                       parameter);
  }
  return value;
}

}  // namespace zentar::python
