// `_zentar_authoring_testkit`: a test-only module that reaches the value
// conversions of the authoring layer, which Python otherwise meets only
// through classes that take a declared type.

#include <array>
#include <regex>
#include <string_view>
#include <vector>

#include "core/value_type.hpp"
#include "lang/formatter/format.hpp"
#include "lang/parser/parse_source.hpp"
#include "python/authoring/values.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {
namespace {

// ("bool" | "int" | "real" | "complex", (extent, ...)), dimensionless.
PyResult<core::ValueType> type_from_tuple(PyObject* described) {
  const char* domain = nullptr;
  PyObject* extents = nullptr;
  if (!PyArg_ParseTuple(described, "sO!", &domain, &PyTuple_Type, &extents)) return py_fetch();
  const std::string_view name = domain;
  core::ScalarDomain scalar = core::ScalarDomain::Real;
  if (name == "bool") {
    scalar = core::ScalarDomain::Boolean;
  } else if (name == "int") {
    scalar = core::ScalarDomain::Integer;
  } else if (name == "complex") {
    scalar = core::ScalarDomain::Complex;
  } else if (name == "enum") {
    scalar = core::ScalarDomain::Enum;
  }
  std::vector<std::uint32_t> shape;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(extents); ++i) {
    shape.push_back(
        static_cast<std::uint32_t>(PyLong_AsUnsignedLong(PyTuple_GET_ITEM(extents, i))));
    if (PyErr_Occurred()) return py_fetch();
  }
  if (scalar == core::ScalarDomain::Enum) {
    core::ValueType type;
    type.scalar_domain = scalar;
    type.meaning = core::meaning::Enum{core::EnumId{}, 2};
    return type;
  }
  auto type =
      core::new_value_type(scalar, core::DimExponents::dimensionless(), std::move(shape), false);
  if (!type)
    return py_fail(PyExc_ValueError, std::string(core::value_type_error_text(type.error())));
  return std::move(*type);
}

// value_literal_to_py(value_literal_from_py(value, type)).
PyObject* value_literal(PyObject*, PyObject* args) noexcept {
  return enter_object([args]() -> PyResult<Ref> {
    PyObject* value = nullptr;
    PyObject* described = nullptr;
    if (!PyArg_ParseTuple(args, "OO!", &value, &PyTuple_Type, &described)) return py_fetch();
    auto type = type_from_tuple(described);
    if (!type) return std::unexpected(std::move(type.error()));
    auto literal = value_literal_from_py(value, *type);
    if (!literal) return std::unexpected(std::move(literal.error()));
    return value_literal_to_py(*literal);
  });
}

PyObject* components(PyObject*, PyObject* value) noexcept {
  return enter_object([value]() -> PyResult<Ref> {
    auto pair = extract_value_components(value);
    if (!pair) return std::unexpected(std::move(pair.error()));
    Ref out = Ref::steal(Py_BuildValue("(dd)", pair->first, pair->second));
    if (!out) return py_fetch();
    return out;
  });
}

PyObject* dimension_exponent(PyObject*, PyObject* value) noexcept {
  return enter_object([value]() -> PyResult<Ref> {
    auto ratio = dimension_exponent_from_py(value);
    if (!ratio) return std::unexpected(std::move(ratio.error()));
    Ref out = Ref::steal(Py_BuildValue("(ii)", ratio->num, ratio->den));
    if (!out) return py_fetch();
    return out;
  });
}

// Seven integer exponents in, seven fractions out, through the normal form.
PyObject* dimension_fractions(PyObject*, PyObject* value) noexcept {
  return enter_object([value]() -> PyResult<Ref> {
    std::array<std::int32_t, core::kBaseDimensionCount> numerators{};
    for (std::size_t i = 0; i < numerators.size(); ++i) {
      numerators[i] = static_cast<std::int32_t>(PyLong_AsLong(PyTuple_GetItem(value, i)));
    }
    if (PyErr_Occurred()) return py_fetch();
    auto dimension = core::dim_exponents_from_integers(numerators);
    if (!dimension) return py_fail(PyExc_ValueError, "bad exponents");
    return dimension_to_fractions(*dimension);
  });
}

PyResult<Ref> draft_text(PyResult<lang::NativeExpression> draft) {
  if (!draft) return std::unexpected(std::move(draft.error()));
  if (const std::string* error = draft->error()) {
    Ref out = Ref::steal(Py_BuildValue("(ss)", "error", error->c_str()));
    if (!out) return py_fetch();
    return out;
  }
  const auto& root = std::get<std::shared_ptr<lang::AstExpression>>(draft->root);
  const std::string text = lang::format_expression(*root);
  Ref out = Ref::steal(Py_BuildValue("(ss)", "ok", text.c_str()));
  if (!out) return py_fetch();
  return out;
}

PyObject* number_operand(PyObject*, PyObject* value) noexcept {
  return enter_object([value] { return draft_text(number_operand_from_py(value)); });
}

PyObject* typed_input(PyObject*, PyObject* value) noexcept {
  return enter_object([value] {
    std::uint32_t counter = 0;
    return draft_text(typed_input_expression(value, 1, counter));
  });
}

// The debug rendering of the parsed document with every source range and
// the token layout records of comments removed, so that two parses of one
// tree laid out differently compare equal.
PyObject* document_without_ranges(PyObject*, PyObject* text) noexcept {
  return enter_object([text]() -> PyResult<Ref> {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text, &size);
    if (bytes == nullptr) return py_fetch();
    auto document = lang::parse_module_source("fixture.znt", std::string_view(bytes, size));
    if (!document) return py_fail(PyExc_ValueError, "fixture does not parse");
    core::DebugOut out;
    debug_write(out, *document);
    static const std::regex range(R"(TextRange \{ start: \d+, end: \d+ \})");
    static const std::regex anchor(R"(anchor: \d+)");
    static const std::regex layout(R"(entries: \[(AstCommentEntry \{[^}]*\}(, )?)*\])");
    std::string plain = std::regex_replace(out.text, range, "_");
    plain = std::regex_replace(std::regex_replace(plain, anchor, "_"), layout, "_");
    return make_str(plain);
  });
}

PyMethodDef methods[] = {
    {"document_without_ranges", document_without_ranges, METH_O, nullptr},
    {"value_literal", value_literal, METH_VARARGS, nullptr},
    {"components", components, METH_O, nullptr},
    {"dimension_exponent", dimension_exponent, METH_O, nullptr},
    {"dimension_fractions", dimension_fractions, METH_O, nullptr},
    {"number_operand", number_operand, METH_O, nullptr},
    {"typed_input", typed_input, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_zentar_authoring_testkit",
    nullptr,
    0,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace zentar::python

PyMODINIT_FUNC PyInit__zentar_authoring_testkit() {
  return PyModuleDef_Init(&zentar::python::module_def);
}
