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

// Domain: Cartesian boxes and their oriented boundaries.

namespace zentar::python {

namespace {

using namespace model_support;

using lang::DomainHandle;
using lang::DomainObject;

// ---- Domain -------------------------------------------------------------------------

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

#include <python_catalogue/classes/Domain.inc>

const PyType_Slot domain_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<DomainHandle>)},
    {Py_tp_repr, reinterpret_cast<void*>(domain_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(domain_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(domain_hash)},
    {Py_tp_getset, domain_getset},
    {Py_tp_methods, domain_methods},
    {0, nullptr},
};

}  // namespace

// ---- class and lookups ---------------------------------------------------------------

ZT_DECLARATION_CLASS(domain_class, DomainHandle, domain_description, domain_slots)

const lang::DomainHandle* domain_of(PyObject* object) {
  return class_instance<DomainHandle>(domain_class(), object);
}

PyResult<const lang::DomainHandle*> domain_argument(PyObject* value, std::string_view parameter) {
  return class_argument<DomainHandle>(domain_class(), value, parameter);
}

PyResult<lang::DomainHandle> optional_domain_argument(PyObject* value, std::string_view parameter) {
  if (absent(value)) return DomainHandle();
  ZT_TRY_PY(domain, domain_argument(value, parameter));
  return *domain;
}

PyResult<Ref> new_py_domain(lang::DomainHandle domain) {
  return box(domain_class(), std::move(domain));
}

}  // namespace zentar::python
