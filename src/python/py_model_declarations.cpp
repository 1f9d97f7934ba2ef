#include "python/py_model_declarations.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/core_debug.hpp"
#include "python/authoring_arguments.hpp"
#include "python/authoring_conversions.hpp"
#include "python/authoring_values.hpp"
#include "python/catalogue.hpp"
#include "python/entry.hpp"
#include "python/error.hpp"
#include "python/py_expression.hpp"
#include "python/py_nominal_declarations.hpp"
#include "python/py_value_type.hpp"

namespace zentar::python {

namespace {

namespace native = lang::native;

constexpr std::string_view kConnectArguments = "connect arguments must be ConservingPort objects";

std::unexpected<PyError> fail_with(PyError error) {
  return std::unexpected(std::move(error));
}

PyResult<Ref> steal_result(PyObject* object) {
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

template <class Get>
PyObject* getter(PyObject* self, Get&& get) noexcept {
  return enter_object([&]() -> PyResult<Ref> { return get(self); });
}

// A conversion failure of one named argument carries the note naming it.
template <class T>
PyResult<T> noted(PyResult<T> converted, std::string_view parameter) {
  return convert_parameter(std::move(converted), parameter);
}

PyResult<std::string> owned_text(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(text, text_argument(value, parameter));
  return std::string(text);
}

bool absent(PyObject* value) {
  return value == nullptr || value == Py_None;
}

// ---- enumeration members --------------------------------------------------------

template <class E>
PyResult<E> member_argument(PyObject* value, std::string_view enumeration,
                            std::string_view parameter) {
  PyClass* cls = find_enumeration(enumeration);
  if (value == nullptr || cls == nullptr || enumeration_of(Py_TYPE(value)) != cls) {
    return fail_with(with_parameter_note(
        PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be a " +
                                     std::string(enumeration) + " member, not " +
                                     (value != nullptr ? Py_TYPE(value)->tp_name : "nothing")),
        parameter));
  }
  return static_cast<E>(unbox<std::uint8_t>(value));
}

PyResult<Ref> member_object(std::string_view enumeration, std::uint8_t ordinal) {
  PyClass* cls = find_enumeration(enumeration);
  if (cls == nullptr) return py_fail(PyExc_SystemError, "unregistered enumeration class");
  return cls->member(ordinal);
}

// ---- value types ----------------------------------------------------------------

core::ValueType plain_scalar_type(core::ScalarDomain domain) {
  core::ValueType type;
  type.scalar_domain = domain;
  type.dimension = core::DimExponents::dimensionless();
  type.frame = core::ValueFrame::Invariant;
  type.array_rank = 0;
  type.meaning = core::meaning::Ordinary{};
  return type;
}

PyResult<core::ValueType> optional_value_type(PyObject* value, std::string_view parameter,
                                              core::ValueType fallback) {
  if (absent(value)) return fallback;
  ZT_TRY_PY(type, value_type_argument(value, parameter));
  return *type;
}

PyResult<Ref> value_type_object(const core::ValueType& type) {
  return new_py_value_type(type);
}

// ---- Domain -------------------------------------------------------------------------

using lang::DomainHandle;
using lang::DomainObject;

PyResult<Ref> float_repr(double value) {
  ZT_TRY_PY(number, steal_result(PyFloat_FromDouble(value)));
  ZT_TRY_PY(text, steal_result(PyObject_Repr(number.get())));
  Py_ssize_t size = 0;
  const char* bytes = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (bytes == nullptr) return py_fetch();
  return text;
}

PyResult<std::string> float_text(double value) {
  ZT_TRY_PY(text, float_repr(value));
  return std::string(PyUnicode_AsUTF8(text.get()));
}

constexpr std::string_view kBoxPositional[] = {"name"};
const Signature kBoxSignature = {
    .owner = "Domain",
    .name = "box",
    .positional = kBoxPositional,
    .required_positional = 1,
    .variadic = true,
};

PyObject* domain_box(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 1> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kBoxSignature, args, nargs, kwnames, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    auto domain = std::make_shared<DomainObject>();
    const Py_ssize_t axes = PyTuple_GET_SIZE(matched.rest.get());
    for (Py_ssize_t i = 0; i < axes; ++i) {
      ZT_TRY_PY(pair, box_bound_pair(PyTuple_GET_ITEM(matched.rest.get(), i)));
      domain->bounds.push_back(pair);
    }
    domain->name = std::move(name);
    domain->identity = lang::DeclarationIdentity::fresh();
    return new_py_domain(std::move(domain));
  });
}

// An integer in 0..2^64-1 by the integer-index protocol (a bool counts).
PyResult<std::uint64_t> axis_argument(PyObject* value) {
  Ref integer = Ref::steal(PyNumber_Index(value));
  if (!integer) return noted<std::uint64_t>(py_fetch(), "axis");
  const unsigned long long n = PyLong_AsUnsignedLongLong(integer.get());
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    return noted<std::uint64_t>(py_fetch(), "axis");
  }
  return static_cast<std::uint64_t>(n);
}

const Signature kBoundarySignature = [] {
  static constexpr std::string_view positional[] = {"name"};
  static constexpr KeywordParam keywords[] = {{"axis", true}, {"side", true}};
  return Signature{
      .owner = "Domain",
      .name = "boundary",
      .positional = positional,
      .required_positional = 1,
      .keyword_only = keywords,
  };
}();

PyObject* domain_boundary(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 3> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kBoundarySignature, args, nargs, kwnames, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(axis, axis_argument(s[1]));
    ZT_TRY_PY(side, member_argument<lang::BoundarySide>(s[2], "BoundarySide", "side"));
    auto domain = std::make_shared<DomainObject>();
    domain->name = std::move(name);
    domain->is_boundary = true;
    domain->side = side;
    domain->axis = axis;
    domain->parent = unbox<DomainHandle>(self);
    domain->identity = lang::DeclarationIdentity::fresh();
    return new_py_domain(std::move(domain));
  });
}

PyObject* domain_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainObject& domain = *unbox<DomainHandle>(o);
    std::string text;
    if (domain.is_boundary) {
      text = "Domain.boundary(" + quoted_text(domain.name) + ", parent=";
      text += domain.parent ? "Some(" + quoted_text(domain.parent->name) + ")" : "None";
      text += ", axis=" + std::to_string(domain.axis) + ", side=Some(";
      text += domain.side == lang::BoundarySide::Lower ? "Lower" : "Upper";
      text += "))";
    } else {
      text = "Domain.box(" + quoted_text(domain.name) + ", bounds=[";
      for (std::size_t i = 0; i < domain.bounds.size(); ++i) {
        if (i != 0) text += ", ";
        ZT_TRY_PY(lower, float_text(domain.bounds[i].first));
        ZT_TRY_PY(upper, float_text(domain.bounds[i].second));
        text += "(" + lower + ", " + upper + ")";
      }
      text += "])";
    }
    return make_str(text);
  });
}

PyObject* domain_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<DomainHandle>(o)->name); });
}

PyObject* domain_bounds(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainObject& domain = *unbox<DomainHandle>(o);
    if (domain.is_boundary) return Ref::borrow(Py_None);
    ZT_TRY_PY(list, steal_result(PyList_New(static_cast<Py_ssize_t>(domain.bounds.size()))));
    for (std::size_t i = 0; i < domain.bounds.size(); ++i) {
      ZT_TRY_PY(pair, steal_result(
                          Py_BuildValue("(dd)", domain.bounds[i].first, domain.bounds[i].second)));
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair.release());
    }
    return list;
  });
}

PyObject* domain_parent(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainObject& domain = *unbox<DomainHandle>(o);
    if (!domain.is_boundary || !domain.parent) return Ref::borrow(Py_None);
    return new_py_domain(domain.parent);
  });
}

PyObject* domain_axis(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainObject& domain = *unbox<DomainHandle>(o);
    if (!domain.is_boundary) return Ref::borrow(Py_None);
    return steal_result(PyLong_FromUnsignedLongLong(domain.axis));
  });
}

PyObject* domain_side(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainObject& domain = *unbox<DomainHandle>(o);
    if (!domain.is_boundary) return Ref::borrow(Py_None);
    return member_object("BoundarySide", static_cast<std::uint8_t>(domain.side));
  });
}

PyObject* domain_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (Py_TYPE(other) != Py_TYPE(self) || (op != Py_EQ && op != Py_NE)) {
      return Ref::borrow(Py_NotImplemented);
    }
    const bool same = unbox<DomainHandle>(self)->identity == unbox<DomainHandle>(other)->identity;
    return Ref::borrow(same == (op == Py_EQ) ? Py_True : Py_False);
  });
}

Py_hash_t domain_hash(PyObject* self) noexcept {
  return pointer_hash(unbox<DomainHandle>(self)->identity.address());
}

PyGetSetDef domain_getset[] = {
    {"name", domain_name, nullptr, nullptr, nullptr},
    {"bounds", domain_bounds, nullptr, nullptr, nullptr},
    {"parent", domain_parent, nullptr, nullptr, nullptr},
    {"axis", domain_axis, nullptr, nullptr, nullptr},
    {"side", domain_side, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef domain_methods[] = {
    {"box", ZT_AUTHORING_FASTCALL(domain_box) | METH_STATIC,
     "box(name, *bounds)\n--\n\nConstruct one Cartesian box with one `(lower, upper)` pair per "
     "axis."},
    {"boundary", ZT_AUTHORING_FASTCALL(domain_boundary),
     "boundary($self, name, *, axis, side)\n--\n\nConstruct one oriented side of this exact "
     "draft-local Domain."},
    {nullptr, nullptr, 0, nullptr},
};

const PyType_Slot domain_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<DomainHandle>)},
    {Py_tp_repr, reinterpret_cast<void*>(domain_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(domain_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(domain_hash)},
    {Py_tp_getset, domain_getset},
    {Py_tp_methods, domain_methods},
    {0, nullptr},
};

const ClassDescription domain_description = {
    .name = "Domain",
    .doc = "Immutable draft-local Cartesian volume or oriented boundary Domain.",
};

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

PyGetSetDef observable_getset[] = {
    {"name", observable_name, nullptr, nullptr, nullptr},
    {"value_type", observable_value_type, nullptr, nullptr, nullptr},
    {"expression", observable_expression, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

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

const ClassDescription observable_description = {
    .name = "Observable",
    .signature = "(name, *, value_type, expression)",
    .doc = "Typed derived declaration that adds no solve unknown.",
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

PyGetSetDef field_getset[] = {
    {"name", field_name, nullptr, nullptr, nullptr},
    {"role", field_role, nullptr, nullptr, nullptr},
    {"domain", field_domain, nullptr, nullptr, nullptr},
    {"value_type", field_value_type, nullptr, nullptr, nullptr},
    {"dimension", field_dimension, nullptr, nullptr, nullptr},
    {"spatial_regularity", field_regularity, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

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

const ClassDescription field_description = {
    .name = "Field",
    .signature = "(name, *, role, domain=None, value_type=None, spatial_regularity=...)",
    .doc = "Immutable typed Field declaration.",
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

PyGetSetDef parameter_getset[] = {
    {"name", parameter_name, nullptr, nullptr, nullptr},
    {"value", parameter_value, nullptr, nullptr, nullptr},
    {"value_type", parameter_value_type, nullptr, nullptr, nullptr},
    {"dimension", parameter_dimension, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot parameter_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Parameter>)},
    {Py_tp_new, reinterpret_cast<void*>(parameter_new)},
    {Py_tp_repr, reinterpret_cast<void*>(parameter_repr)},
    {Py_tp_getset, parameter_getset},
    ZT_SYMBOLIC_SLOTS,
    {0, nullptr},
};

const ClassDescription parameter_description = {
    .name = "Parameter",
    .signature = "(name, *, value_type=None, value, frame=None)",
    .doc =
        "Immutable Parameter declaration owning a complete typed value.\n"
        "An explicit frame Domain supplies spatial projection context, not distributed "
        "support.",
};

// ---- PhysicalDomain -----------------------------------------------------------------

const Signature kPhysicalDomainSignature = [] {
  static constexpr KeywordParam keywords[] = {
      {"across_name", true}, {"across_type", true}, {"through_name", true}, {"through_type", true}};
  return Signature{.owner = "PhysicalDomain",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyResult<Ref> new_py_physical_domain(native::PhysicalDomain domain) {
  return box(physical_domain_class(), std::move(domain));
}

PyObject* physical_domain_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 5> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kPhysicalDomainSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(across_name, owned_text(s[1], "across_name"));
    ZT_TRY_PY(across_type, value_type_argument(s[2], "across_type"));
    ZT_TRY_PY(through_name, owned_text(s[3], "through_name"));
    ZT_TRY_PY(through_type, value_type_argument(s[4], "through_type"));
    return new_py_physical_domain(native::PhysicalDomain{
        .across_type = *across_type,
        .through_type = *through_type,
        .identity = lang::DeclarationIdentity::fresh(),
        .name = std::move(name),
        .across_name = std::move(across_name),
        .through_name = std::move(through_name),
    });
  });
}

PyObject* physical_domain_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const native::PhysicalDomain& domain = unbox<native::PhysicalDomain>(o);
    return make_str("PhysicalDomain(" + quoted_text(domain.name) +
                    ", across_name=" + quoted_text(domain.across_name) +
                    ", across_type=" + core::debug_render(domain.across_type) +
                    ", through_name=" + quoted_text(domain.through_name) +
                    ", through_type=" + core::debug_render(domain.through_type) + ")");
  });
}

template <std::string native::PhysicalDomain::*Member>
PyObject* physical_domain_text(PyObject* self, void*) noexcept {
  return getter(self,
                [](PyObject* o) { return make_str(unbox<native::PhysicalDomain>(o).*Member); });
}

template <core::ValueType native::PhysicalDomain::*Member>
PyObject* physical_domain_type(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return value_type_object(unbox<native::PhysicalDomain>(o).*Member);
  });
}

PyGetSetDef physical_domain_getset[] = {
    {"name", physical_domain_text<&native::PhysicalDomain::name>, nullptr, nullptr, nullptr},
    {"across_name", physical_domain_text<&native::PhysicalDomain::across_name>, nullptr, nullptr,
     nullptr},
    {"through_name", physical_domain_text<&native::PhysicalDomain::through_name>, nullptr, nullptr,
     nullptr},
    {"across_type", physical_domain_type<&native::PhysicalDomain::across_type>, nullptr, nullptr,
     nullptr},
    {"through_type", physical_domain_type<&native::PhysicalDomain::through_type>, nullptr, nullptr,
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot physical_domain_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::PhysicalDomain>)},
    {Py_tp_new, reinterpret_cast<void*>(physical_domain_new)},
    {Py_tp_repr, reinterpret_cast<void*>(physical_domain_repr)},
    {Py_tp_getset, physical_domain_getset},
    {0, nullptr},
};

const ClassDescription physical_domain_description = {
    .name = "PhysicalDomain",
    .signature = "(name, *, across_name, across_type, through_name, through_type)",
    .doc = "Immutable nominal scalar physical Domain with explicitly named quantities.",
};

// ---- ConservingPort -----------------------------------------------------------------

const Signature kPortSignature = [] {
  static constexpr KeywordParam keywords[] = {{"domain", true}};
  return Signature{.owner = "ConservingPort",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* port_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 2> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kPortSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(domain,
              class_argument<native::PhysicalDomain>(physical_domain_class(), s[1], "domain"));
    return box(conserving_port_class(),
               native::ConservingPort{.domain = *domain,
                                      .identity = lang::DeclarationIdentity::fresh(),
                                      .name = std::move(name)});
  });
}

PyObject* port_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const native::ConservingPort& port = unbox<native::ConservingPort>(o);
    return make_str("ConservingPort(" + quoted_text(port.name) +
                    ", domain=" + quoted_text(port.domain.name) + ")");
  });
}

PyObject* port_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<native::ConservingPort>(o).name); });
}

PyObject* port_domain(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return new_py_physical_domain(unbox<native::ConservingPort>(o).domain);
  });
}

PyGetSetDef port_getset[] = {
    {"name", port_name, nullptr, nullptr, nullptr},
    {"domain", port_domain, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot port_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::ConservingPort>)},
    {Py_tp_new, reinterpret_cast<void*>(port_new)},
    {Py_tp_repr, reinterpret_cast<void*>(port_repr)},
    {Py_tp_getset, port_getset},
    {0, nullptr},
};

const ClassDescription port_description = {
    .name = "ConservingPort",
    .signature = "(name, *, domain)",
    .doc = "Immutable scalar conserving Port declaration.",
};

// ---- Connection and connect ---------------------------------------------------------

PyObject* connection_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    return make_str("Connection(ports=" +
                    std::to_string(unbox<native::ConservingConnection>(o).ports.size()) + ")");
  });
}

const PyType_Slot connection_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::ConservingConnection>)},
    {Py_tp_repr, reinterpret_cast<void*>(connection_repr)},
    {0, nullptr},
};

const ClassDescription connection_description = {
    .name = "Connection",
    .doc = "Immutable anonymous N-ary conserving connection declaration.",
};

const Signature kConnectSignature = {.owner = "", .name = "connect", .variadic = true};

PyObject* connect(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Matched matched{{}, {}};
    ZT_TRY_PY_VOID(match_fastcall(kConnectSignature, args, nargs, kwnames, matched));
    native::ConservingConnection connection;
    const Py_ssize_t count = PyTuple_GET_SIZE(matched.rest.get());
    for (Py_ssize_t i = 0; i < count; ++i) {
      const native::ConservingPort* port =
          conserving_port_of(PyTuple_GET_ITEM(matched.rest.get(), i));
      if (port == nullptr) return py_fail(PyExc_TypeError, std::string(kConnectArguments));
      connection.ports.push_back(*port);
    }
    return box(connection_class(), std::move(connection));
  });
}

PyMethodDef connect_def = {
    "connect", ZT_AUTHORING_FASTCALL(connect),
    "connect(*ports)\n--\n\nBuild one anonymous N-ary conserving connection declaration."};

// ---- Initial and Relation -----------------------------------------------------------

const Signature kInitialSignature = {.owner = "Initial", .name = "__new__", .variadic = true};

PyObject* initial_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Matched matched{{}, {}};
    ZT_TRY_PY_VOID(match_call(kInitialSignature, args, kwargs, matched));
    native::Initial initial;
    const Py_ssize_t count = PyTuple_GET_SIZE(matched.rest.get());
    for (Py_ssize_t i = 0; i < count; ++i) {
      ZT_TRY_PY(equation, equation_from_py(PyTuple_GET_ITEM(matched.rest.get(), i)));
      initial.equations.push_back(std::move(equation));
    }
    return box(initial_class(), std::move(initial));
  });
}

PyObject* initial_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    return make_str(
        "Initial(equations=" + std::to_string(unbox<native::Initial>(o).equations.size()) + ")");
  });
}

PyObject* initial_equations(PyObject* self, void*) noexcept {
  return getter(self,
                [](PyObject* o) { return equations_to_py(unbox<native::Initial>(o).equations); });
}

PyGetSetDef initial_getset[] = {
    {"equations", initial_equations, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot initial_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Initial>)},
    {Py_tp_new, reinterpret_cast<void*>(initial_new)},
    {Py_tp_repr, reinterpret_cast<void*>(initial_repr)},
    {Py_tp_getset, initial_getset},
    {0, nullptr},
};

const ClassDescription initial_description = {
    .name = "Initial",
    .signature = "(*equations)",
    .doc = "Simultaneous fresh-initialization equations with explicit sides.",
};

const Signature kRelationSignature = [] {
  static constexpr KeywordParam keywords[] = {{"equations", true}, {"domain", false}};
  return Signature{.owner = "Relation",
                   .name = "__new__",
                   .positional = kNamePositional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* relation_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 3> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kRelationSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(domain, optional_domain_argument(s[2], "domain"));
    ZT_TRY_PY(equations, noted(equations_from_py(s[1]), "equations"));
    return box(relation_class(), native::Relation{.name = std::move(name),
                                                  .equations = std::move(equations),
                                                  .domain = std::move(domain)});
  });
}

PyObject* relation_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const native::Relation& relation = unbox<native::Relation>(o);
    std::string text = "Relation(" + quoted_text(relation.name) + ", activation='continuous'";
    if (relation.domain) text += ", domain=" + quoted_text(relation.domain->name);
    text += ")";
    return make_str(text);
  });
}

PyObject* relation_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return make_str(unbox<native::Relation>(o).name); });
}

PyObject* relation_equations(PyObject* self, void*) noexcept {
  return getter(self,
                [](PyObject* o) { return equations_to_py(unbox<native::Relation>(o).equations); });
}

PyObject* relation_domain(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const DomainHandle& domain = unbox<native::Relation>(o).domain;
    if (!domain) return Ref::borrow(Py_None);
    return new_py_domain(domain);
  });
}

PyGetSetDef relation_getset[] = {
    {"name", relation_name, nullptr, nullptr, nullptr},
    {"equations", relation_equations, nullptr, nullptr, nullptr},
    {"domain", relation_domain, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const PyType_Slot relation_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Relation>)},
    {Py_tp_new, reinterpret_cast<void*>(relation_new)},
    {Py_tp_repr, reinterpret_cast<void*>(relation_repr)},
    {Py_tp_getset, relation_getset},
    {0, nullptr},
};

const ClassDescription relation_description = {
    .name = "Relation",
    .signature = "(name, *, equations, domain=None)",
    .doc = "Immutable continuous implicit Relation declaration.",
};

}  // namespace

// ---- classes and lookups ------------------------------------------------------------

#define ZT_DECLARATION_CLASS(fn, T, description, slots)       \
  PyClass& fn() {                                             \
    static PyClass cls(description, sizeof(Boxed<T>), slots); \
    return cls;                                               \
  }

ZT_DECLARATION_CLASS(observable_class, native::Observable, observable_description, observable_slots)
ZT_DECLARATION_CLASS(domain_class, DomainHandle, domain_description, domain_slots)
ZT_DECLARATION_CLASS(field_class, native::Field, field_description, field_slots)
ZT_DECLARATION_CLASS(initial_class, native::Initial, initial_description, initial_slots)
ZT_DECLARATION_CLASS(parameter_class, native::Parameter, parameter_description, parameter_slots)
ZT_DECLARATION_CLASS(physical_domain_class, native::PhysicalDomain, physical_domain_description,
                     physical_domain_slots)
ZT_DECLARATION_CLASS(conserving_port_class, native::ConservingPort, port_description, port_slots)
ZT_DECLARATION_CLASS(connection_class, native::ConservingConnection, connection_description,
                     connection_slots)
ZT_DECLARATION_CLASS(relation_class, native::Relation, relation_description, relation_slots)

#undef ZT_DECLARATION_CLASS

const native::Observable* observable_of(PyObject* object) {
  return class_instance<native::Observable>(observable_class(), object);
}
const lang::DomainHandle* domain_of(PyObject* object) {
  return class_instance<DomainHandle>(domain_class(), object);
}
const native::Field* field_of(PyObject* object) {
  return class_instance<native::Field>(field_class(), object);
}
const native::Initial* initial_of(PyObject* object) {
  return class_instance<native::Initial>(initial_class(), object);
}
const native::Parameter* parameter_of(PyObject* object) {
  return class_instance<native::Parameter>(parameter_class(), object);
}
const native::PhysicalDomain* physical_domain_of(PyObject* object) {
  return class_instance<native::PhysicalDomain>(physical_domain_class(), object);
}
const native::ConservingPort* conserving_port_of(PyObject* object) {
  return class_instance<native::ConservingPort>(conserving_port_class(), object);
}
const native::ConservingConnection* connection_of(PyObject* object) {
  return class_instance<native::ConservingConnection>(connection_class(), object);
}
const native::Relation* relation_of(PyObject* object) {
  return class_instance<native::Relation>(relation_class(), object);
}

PyResult<const lang::DomainHandle*> domain_argument(PyObject* value, std::string_view parameter) {
  return class_argument<DomainHandle>(domain_class(), value, parameter);
}

PyResult<lang::DomainHandle> optional_domain_argument(PyObject* value, std::string_view parameter) {
  if (absent(value)) return DomainHandle();
  ZT_TRY_PY(domain, domain_argument(value, parameter));
  return *domain;
}

PyResult<const native::ConservingPort*> conserving_port_argument(PyObject* value,
                                                                 std::string_view parameter) {
  return class_argument<native::ConservingPort>(conserving_port_class(), value, parameter);
}

PyResult<Ref> new_py_domain(lang::DomainHandle domain) {
  return box(domain_class(), std::move(domain));
}

PyMethodDef* model_declaration_function(std::string_view name) {
  return name == "connect" ? &connect_def : nullptr;
}

}  // namespace zentar::python
