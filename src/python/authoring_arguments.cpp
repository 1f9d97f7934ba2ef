#include "python/authoring_arguments.hpp"

#include <limits>

namespace zentar::python {

namespace {

std::unexpected<PyError> wrong_type(std::string_view parameter, std::string_view expected,
                                    PyObject* value) {
  return std::unexpected(with_parameter_note(
      PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be " +
                                   std::string(expected) + ", not " + Py_TYPE(value)->tp_name),
      parameter));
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

PyResult<std::vector<std::string>> text_list_argument(PyObject* value,
                                                      std::string_view parameter) {
  if (PyUnicode_Check(value)) {
    return std::unexpected(
        with_parameter_note(PyError(PyExc_TypeError, "Can't extract `str` to `Vec`"), parameter));
  }
  if (!PySequence_Check(value)) return wrong_type(parameter, "a sequence of str", value);
  Ref iterator = Ref::steal(PyObject_GetIter(value));
  if (!iterator) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  std::vector<std::string> texts;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    auto text = text_argument(item.get(), parameter);
    if (!text) return std::unexpected(std::move(text.error()));
    texts.emplace_back(*text);
  }
  if (PyErr_Occurred()) return std::unexpected(with_parameter_note(PyError::fetch(), parameter));
  return texts;
}

}  // namespace zentar::python
