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

// Initial and Relation: the equations of a model.

namespace zentar::python {

namespace {

using namespace model_support;

using lang::DomainHandle;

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

#include <python_catalogue/classes/Initial.inc>

const PyType_Slot initial_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Initial>)},
    {Py_tp_new, reinterpret_cast<void*>(initial_new)},
    {Py_tp_repr, reinterpret_cast<void*>(initial_repr)},
    {Py_tp_getset, initial_getset},
    {0, nullptr},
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

#include <python_catalogue/classes/Relation.inc>

const PyType_Slot relation_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::Relation>)},
    {Py_tp_new, reinterpret_cast<void*>(relation_new)},
    {Py_tp_repr, reinterpret_cast<void*>(relation_repr)},
    {Py_tp_getset, relation_getset},
    {0, nullptr},
};

}  // namespace

// ---- classes and lookups ------------------------------------------------------------

ZT_DECLARATION_CLASS(initial_class, native::Initial, initial_description, initial_slots)
ZT_DECLARATION_CLASS(relation_class, native::Relation, relation_description, relation_slots)

const native::Initial* initial_of(PyObject* object) {
  return class_instance<native::Initial>(initial_class(), object);
}
const native::Relation* relation_of(PyObject* object) {
  return class_instance<native::Relation>(relation_class(), object);
}

}  // namespace zentar::python
