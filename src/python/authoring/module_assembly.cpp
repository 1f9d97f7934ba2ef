#include "python/authoring/module_assembly.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/native_bridge.hpp"
#include "lang/ast/native_document.hpp"
#include "lang/ast/native_module_limits.hpp"
#include "lang/notation/notation_parse.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_module.hpp"
#include "python/authoring/expression.hpp"
#include "python/authoring/model_declarations.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

namespace native = lang::native;

std::unexpected<PyError> fail_with(PyError error) {
  return std::unexpected(std::move(error));
}

// The native declaration an authoring object stands for, copied.
PyResult<lang::NativeDeclaration> draft_declaration(PyObject* object) {
  if (const EnumObject* value = enum_of(object)) {
    if (!value->name) {
      return py_fail(PyExc_ValueError, "native enum declarations require an authored lexical name");
    }
    return native::Enum{value->definition.id.ulid, value->definition.members, *value->name};
  }
  if (const FiniteSpaceHandle* space = finite_space_of(object)) return (*space)->declaration;
  if (const native::IndexSet* set = index_set_of(object)) return *set;
  if (const lang::DomainHandle* domain = domain_of(object)) return native::SpatialDomain{*domain};
  if (const native::Initial* initial = initial_of(object)) return *initial;
  if (const native::Field* field = field_of(object)) return *field;
  if (const native::Parameter* parameter = parameter_of(object)) return *parameter;
  if (const native::PhysicalDomain* physical = physical_domain_of(object)) return *physical;
  if (const native::ConservingPort* port = conserving_port_of(object)) return *port;
  if (const native::Observable* observable = observable_of(object)) return *observable;
  if (const native::Relation* relation = relation_of(object)) return *relation;
  if (const native::ConservingConnection* connection = connection_of(object)) return *connection;
  return py_fail(PyExc_TypeError, "Module arguments must be model declaration objects");
}

constexpr std::string_view kAssemblyPositional[] = {"name"};
const Signature kAssemblySignature = {
    .owner = "",
    .name = "_module_from_declarations",
    .positional = kAssemblyPositional,
    .required_positional = 1,
    .variadic = true,
};

PyObject* module_from_declarations(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 1> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kAssemblySignature, args, nargs, kwnames, matched));
    ZT_TRY_PY(name, text_argument(s[0], "name"));
    PyObject* objects = matched.rest.get();
    const Py_ssize_t count = PyTuple_GET_SIZE(objects);
    if (auto fits = lang::check_native_declaration_count(static_cast<std::size_t>(count)); !fits) {
      return py_fail(PyExc_ValueError, std::move(fits.error().message));
    }
    lang::NativeModelDocument document;
    document.name = std::string(name);
    document.declarations.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
      ZT_TRY_PY(declaration, draft_declaration(PyTuple_GET_ITEM(objects, i)));
      document.declarations.push_back(std::move(declaration));
    }
    if (auto checked = lang::check_native_module(document); !checked) {
      return fail_with(raise_diagnostics(kernel_diagnostics_to_py(checked.error())));
    }
    core::Expected<lang::AstModuleState> module = lang::bridge_native_document(std::move(document));
    if (!module) return fail_with(raise_diagnostics(kernel_diagnostics_to_py({module.error()})));
    return wrap_ast_module(std::move(*module));
  });
}

#include <python_catalogue/functions/module_assembly.inc>

// ---- Notation -------------------------------------------------------------------

constexpr std::string_view kNotationPositional[] = {"island"};
const Signature kNotationSignature = {
    .owner = "Notation",
    .name = "__new__",
    .positional = kNotationPositional,
    .required_positional = 1,
};

PyObject* notation_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 1> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kNotationSignature, args, kwargs, matched));
    ZT_TRY_PY(island, text_argument(s[0], "island"));
    std::expected<lang::Notation, lang::NotationError> notation = lang::parse_notation(island);
    if (!notation) {
      const lang::NotationError& error = notation.error();
      return py_fail(PyExc_ValueError, error.message + " at notation bytes " +
                                           std::to_string(error.range.start) + ".." +
                                           std::to_string(error.range.end));
    }
    return box(notation_class(), std::move(*notation));
  });
}

PyObject* notation_canonical(PyObject* self, void*) noexcept {
  return enter_object(
      [=]() { return make_str(lang::format_notation_island(unbox<lang::Notation>(self))); });
}

PyObject* notation_str(PyObject* self) noexcept {
  return notation_canonical(self, nullptr);
}

#include <python_catalogue/classes/Notation.inc>

const PyType_Slot notation_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<lang::Notation>)},
    {Py_tp_new, reinterpret_cast<void*>(notation_new)},
    {Py_tp_str, reinterpret_cast<void*>(notation_str)},
    {Py_tp_getset, notation_getset},
    {0, nullptr},
};

}  // namespace

PyClass& notation_class() {
  static PyClass cls(notation_description, sizeof(Boxed<lang::Notation>), notation_slots);
  return cls;
}

const lang::Notation* notation_of(PyObject* object) {
  return class_instance<lang::Notation>(notation_class(), object);
}

PyMethodDef* module_assembly_function(std::string_view name) {
  for (PyMethodDef& def : module_assembly_functions) {
    if (name == def.ml_name) return &def;
  }
  return nullptr;
}

}  // namespace zentar::python
