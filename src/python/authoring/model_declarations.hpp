#pragma once
// Model declarations authored from Python: `Observable`, `Domain`, `Field`,
// `Initial`, `Parameter`, `PhysicalDomain`, `ConservingPort`, `Connection`
// (made by the module function `connect`) and `Relation`. Each constructor
// checks its arguments in signature order, converts expressions and values
// without coercing host values and stores one immutable native declaration of
// the native model document; rules that involve several declarations are
// left to module assembly. Declarations that others can mention carry an
// identity token that their copies share. One source file per family:
// domains, quantities (Observable, Field, Parameter), conserving networks
// (PhysicalDomain, ConservingPort, Connection) and equations (Initial,
// Relation).

#include <string_view>

#include "lang/ast/native_document.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

PyClass& observable_class();
PyClass& domain_class();
PyClass& field_class();
PyClass& initial_class();
PyClass& parameter_class();
PyClass& physical_domain_class();
PyClass& conserving_port_class();
PyClass& connection_class();
PyClass& relation_class();

// The native declaration of an object of these classes, or null for any
// other object.
const lang::native::Observable* observable_of(PyObject* object);
const lang::DomainHandle* domain_of(PyObject* object);
const lang::native::Field* field_of(PyObject* object);
const lang::native::Initial* initial_of(PyObject* object);
const lang::native::Parameter* parameter_of(PyObject* object);
const lang::native::PhysicalDomain* physical_domain_of(PyObject* object);
const lang::native::ConservingPort* conserving_port_of(PyObject* object);
const lang::native::ConservingConnection* connection_of(PyObject* object);
const lang::native::Relation* relation_of(PyObject* object);

// A `Domain` argument (TypeError naming the parameter otherwise); the
// optional form takes None as absent.
PyResult<const lang::DomainHandle*> domain_argument(PyObject* value, std::string_view parameter);
PyResult<lang::DomainHandle> optional_domain_argument(PyObject* value, std::string_view parameter);
// A `ConservingPort` argument.
PyResult<const lang::native::ConservingPort*> conserving_port_argument(PyObject* value,
                                                                       std::string_view parameter);

// A new `Domain` object sharing the declaration.
PyResult<Ref> new_py_domain(lang::DomainHandle domain);

// The module function `connect`, or null for another name.
PyMethodDef* model_declaration_function(std::string_view name);

}  // namespace zentar::python
