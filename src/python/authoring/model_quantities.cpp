#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/core_debug.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/conversions.hpp"
#include "python/authoring/detail/model_support.hpp"
#include "python/authoring/expression.hpp"
#include "python/authoring/model_declarations.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/authoring/value_types.hpp"
#include "python/authoring/values.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"

// Observable, Field and Parameter: the typed quantities of a model.

namespace zentar::python {

namespace {

using namespace model_support;

using lang::DomainHandle;

// ---- Observable -------------------------------------------------------------------

constexpr std::string_view kNamePositional[] = {"name"};

const Signature kObservableSignature = [] {
  static constexpr KeywordParam keywords[] = {{"value_type", true}, {"expression", true}};
  return Signature{.owner = "Observable",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* observable_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 3> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kObservableSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(type, value_type_argument(s[1], "value_type"));
    ZT_TRY_PY(expression, noted(expression_from_py(s[2]), "expression"));
    native::Observable observable{.value_type = *type,
                                  .expression = std::move(expression),
                                  .output_support = nullptr,
                                  .identity = lang::DeclarationIdentity::fresh(),
                                  .name = std::move(name)};
    return box(observable_class(), std::move(observable));
  });
}

PyObject* observable_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    return make_str("Observable(name=" + quoted_text(unbox<native::Observable>(o).name) + ")");
  });
}

PyObject* observable_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<native::Observable>(o).name); });
}

PyObject* observable_value_type(PyObject* self, void*) noexcept {
  return getter(
      self, [](PyObject* o) { return value_type_object(unbox<native::Observable>(o).value_type); });
}

PyObject* observable_expression(PyObject* self, void*) noexcept {
  return getter(
      self, [](PyObject* o) { return new_py_expression(unbox<native::Observable>(o).expression); });
}

#include <python_catalogue/classes/Observable.inc>

const PyType_Slot observable_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Observable>)},
    {Py_tp_new, reinterpret_cast<void*>(observable_new)},
    {Py_tp_repr, reinterpret_cast<void*>(observable_repr)},
    {Py_tp_getset, observable_getset},
    {Py_nb_bool, reinterpret_cast<void*>(observable_bool)},
    {Py_nb_add, reinterpret_cast<void*>(symbolic_add)},
    {Py_nb_subtract, reinterpret_cast<void*>(symbolic_subtract)},
    {Py_nb_multiply, reinterpret_cast<void*>(symbolic_multiply)},
    {Py_nb_true_divide, reinterpret_cast<void*>(symbolic_divide)},
    {Py_nb_negative, reinterpret_cast<void*>(symbolic_negative)},
    {0, nullptr},
};

// ---- Field --------------------------------------------------------------------------

const Signature kFieldSignature = [] {
  static constexpr KeywordParam keywords[] = {
      {"role", true}, {"domain", false}, {"value_type", false}, {"spatial_regularity", false}};
  return Signature{.owner = "Field",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* field_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 5> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kFieldSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(role, member_argument<lang::FieldRole>(s[1], "FieldRole", "role"));
    ZT_TRY_PY(domain, optional_domain_argument(s[2], "domain"));
    ZT_TRY_PY(type,
              optional_value_type(s[3], "value_type", plain_scalar_type(core::ScalarDomain::Real)));
    lang::SpatialRegularity regularity = lang::SpatialRegularity::Unspecified;
    if (s[4] != nullptr) {
      ZT_TRY_PY(given, member_argument<lang::SpatialRegularity>(s[4], "SpatialRegularity",
                                                                "spatial_regularity"));
      regularity = given;
    }
    native::Field field{.value_type = std::move(type),
                        .domain = std::move(domain),
                        .identity = lang::DeclarationIdentity::fresh(),
                        .name = std::move(name),
                        .role = role,
                        .spatial_regularity = regularity};
    return box(field_class(), std::move(field));
  });
}

std::string optional_domain_text(const DomainHandle& domain) {
  return domain ? "Some(" + quoted_text(domain->name) + ")" : "None";
}

PyObject* field_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const native::Field& field = unbox<native::Field>(o);
    std::string text = "Field(" + quoted_text(field.name) + ", role=FieldRole.";
    text += field.role == lang::FieldRole::Variable ? "Variable" : "State";
    text += ", domain=" + optional_domain_text(field.domain);
    text += ", value_type=" + core::debug_render(field.value_type) + ")";
    return make_str(text);
  });
}

PyObject* field_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<native::Field>(o).name); });
}

PyObject* field_role(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return member_object("FieldRole", static_cast<std::uint8_t>(unbox<native::Field>(o).role));
  });
}

PyObject* field_domain(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainHandle& domain = unbox<native::Field>(o).domain;
    if (!domain) return Ref::borrow(Py_None);
    return new_py_domain(domain);
  });
}

PyObject* field_value_type(PyObject* self, void*) noexcept {
  return getter(self,
                [](PyObject* o) { return value_type_object(unbox<native::Field>(o).value_type); });
}

PyObject* field_dimension(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return new_py_dimension(unbox<native::Field>(o).value_type.dimension);
  });
}

PyObject* field_regularity(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return spatial_regularity_to_py(unbox<native::Field>(o).spatial_regularity);
  });
}

#include <python_catalogue/classes/Field.inc>

// The operator slots of a symbolic declaration with channels.
#define ZT_SYMBOLIC_SLOTS                                                   \
  {Py_nb_bool, reinterpret_cast<void*>(symbolic_bool)},                     \
      {Py_nb_add, reinterpret_cast<void*>(symbolic_add)},                   \
      {Py_nb_subtract, reinterpret_cast<void*>(symbolic_subtract)},         \
      {Py_nb_multiply, reinterpret_cast<void*>(symbolic_multiply)},         \
      {Py_nb_true_divide, reinterpret_cast<void*>(symbolic_divide)},        \
      {Py_nb_negative, reinterpret_cast<void*>(symbolic_negative)},         \
      {Py_mp_subscript, reinterpret_cast<void*>(symbolic_subscript)},       \
      {Py_tp_richcompare, reinterpret_cast<void*>(symbolic_richcompare)}, { \
    Py_tp_hash, reinterpret_cast<void*>(address_hash)                       \
  }

const PyType_Slot field_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Field>)},
    {Py_tp_new, reinterpret_cast<void*>(field_new)},
    {Py_tp_repr, reinterpret_cast<void*>(field_repr)},
    {Py_tp_getset, field_getset},
    ZT_SYMBOLIC_SLOTS,
    {0, nullptr},
};

// ---- Parameter ----------------------------------------------------------------------

const Signature kParameterSignature = [] {
  static constexpr KeywordParam keywords[] = {
      {"value_type", false}, {"value", true}, {"frame", false}};
  return Signature{.owner = "Parameter",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* parameter_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 4> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kParameterSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    PyObject* value = s[2];
    const core::ScalarDomain default_domain =
        PyComplex_Check(value) ? core::ScalarDomain::Complex : core::ScalarDomain::Real;
    ZT_TRY_PY(type, optional_value_type(s[1], "value_type", plain_scalar_type(default_domain)));
    ZT_TRY_PY(frame, optional_domain_argument(s[3], "frame"));
    ZT_TRY_PY(literal, noted(value_literal_from_py(value, type, enum_literal_reader), "value"));
    native::Parameter parameter{.value = std::move(literal),
                                .frame = std::move(frame),
                                .identity = lang::DeclarationIdentity::fresh(),
                                .name = std::move(name)};
    return box(parameter_class(), std::move(parameter));
  });
}

PyObject* parameter_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const native::Parameter& parameter = unbox<native::Parameter>(o);
    return make_str("Parameter(" + quoted_text(parameter.name) +
                    ", value_type=" + core::debug_render(parameter.value.value_type) +
                    ", value=" + core::debug_render(parameter.value) + ")");
  });
}

PyObject* parameter_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<native::Parameter>(o).name); });
}

PyObject* parameter_value(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return value_literal_to_py(unbox<native::Parameter>(o).value, new_py_enum_value);
  });
}

PyObject* parameter_value_type(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return value_type_object(unbox<native::Parameter>(o).value.value_type);
  });
}

PyObject* parameter_dimension(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return new_py_dimension(unbox<native::Parameter>(o).value.value_type.dimension);
  });
}

#include <python_catalogue/classes/Parameter.inc>

const PyType_Slot parameter_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Parameter>)},
    {Py_tp_new, reinterpret_cast<void*>(parameter_new)},
    {Py_tp_repr, reinterpret_cast<void*>(parameter_repr)},
    {Py_tp_getset, parameter_getset},
    ZT_SYMBOLIC_SLOTS,
    {0, nullptr},
};

}  // namespace

// ---- classes and lookups ------------------------------------------------------------

ZT_DECLARATION_CLASS(observable_class, native::Observable, observable_description, observable_slots)
ZT_DECLARATION_CLASS(field_class, native::Field, field_description, field_slots)
ZT_DECLARATION_CLASS(parameter_class, native::Parameter, parameter_description, parameter_slots)

const native::Observable* observable_of(PyObject* object) {
  return class_instance<native::Observable>(observable_class(), object);
}
const native::Field* field_of(PyObject* object) {
  return class_instance<native::Field>(field_class(), object);
}
const native::Parameter* parameter_of(PyObject* object) {
  return class_instance<native::Parameter>(parameter_class(), object);
}

}  // namespace zentar::python
