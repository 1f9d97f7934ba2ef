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

// PhysicalDomain, ConservingPort, Connection and `connect`: conserving networks.

namespace zentar::python {

namespace {

using namespace model_support;

constexpr std::string_view kConnectArguments = "connect arguments must be ConservingPort objects";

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

#include <python_catalogue/classes/PhysicalDomain.inc>

const PyType_Slot physical_domain_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::PhysicalDomain>)},
    {Py_tp_new, reinterpret_cast<void*>(physical_domain_new)},
    {Py_tp_repr, reinterpret_cast<void*>(physical_domain_repr)},
    {Py_tp_getset, physical_domain_getset},
    {0, nullptr},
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

#include <python_catalogue/classes/ConservingPort.inc>

const PyType_Slot port_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<native::ConservingPort>)},
    {Py_tp_new, reinterpret_cast<void*>(port_new)},
    {Py_tp_repr, reinterpret_cast<void*>(port_repr)},
    {Py_tp_getset, port_getset},
    {0, nullptr},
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

#include <python_catalogue/classes/Connection.inc>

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

#include <python_catalogue/functions/model_conservation.inc>

}  // namespace

// ---- classes and lookups ------------------------------------------------------------

ZT_DECLARATION_CLASS(physical_domain_class, native::PhysicalDomain, physical_domain_description,
                     physical_domain_slots)
ZT_DECLARATION_CLASS(conserving_port_class, native::ConservingPort, port_description, port_slots)
ZT_DECLARATION_CLASS(connection_class, native::ConservingConnection, connection_description,
                     connection_slots)

const native::PhysicalDomain* physical_domain_of(PyObject* object) {
  return class_instance<native::PhysicalDomain>(physical_domain_class(), object);
}
const native::ConservingPort* conserving_port_of(PyObject* object) {
  return class_instance<native::ConservingPort>(conserving_port_class(), object);
}
const native::ConservingConnection* connection_of(PyObject* object) {
  return class_instance<native::ConservingConnection>(connection_class(), object);
}

PyResult<const native::ConservingPort*> conserving_port_argument(PyObject* value,
                                                                 std::string_view parameter) {
  return class_argument<native::ConservingPort>(conserving_port_class(), value, parameter);
}

PyMethodDef* model_declaration_function(std::string_view name) {
  for (PyMethodDef& def : model_conservation_functions) {
    if (name == def.ml_name) return &def;
  }
  return nullptr;
}

}  // namespace zentar::python
