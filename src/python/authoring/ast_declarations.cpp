#include "python/authoring/ast_declarations.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/overloaded.hpp"
#include "lang/ast/body_items.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/nominal.hpp"
#include "lang/ast/port.hpp"
#include "lang/formatter/format.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_expression.hpp"
#include "python/authoring/ast_formulation.hpp"
#include "python/authoring/ast_module.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

using lang::AstExpression;
using lang::TextRange;

template <class T>
using Result = PyResult<T>;

std::unexpected<PyError> fail(std::string message) {
  return std::unexpected(module_error(std::move(message)));
}

template <class T>
PyResult<T> checked(lang::AstResult<T> result) {
  if (!result) return fail(std::move(result.error().message));
  return std::move(*result);
}

PyResult<void> checked(const lang::AstCheck& check) {
  if (!check) return fail(check.error().message);
  return {};
}

// The value of a success mapped by `f`; a failure passes through.
template <class T, class F>
auto mapped(PyResult<T> result, F f) -> PyResult<decltype(f(std::move(*result)))> {
  if (!result) return std::unexpected(std::move(result.error()));
  return f(std::move(*result));
}

// ---- argument conversions ---------------------------------------------------------

std::unexpected<PyError> conversion_error(PyObject* type, std::string text,
                                          std::string_view parameter) {
  return std::unexpected(with_parameter_note(PyError(type, std::move(text)), parameter));
}

PyResult<std::string> owned_text(PyObject* value, std::string_view parameter) {
  auto text = text_argument(value, parameter);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string(*text);
}

PyResult<AstExpression> expression_copy(PyObject* value, std::string_view parameter) {
  auto expression = expression_argument(value, parameter);
  if (!expression) return std::unexpected(std::move(expression.error()));
  return (*expression)->expression;
}

PyResult<std::optional<AstExpression>> optional_expression_copy(PyObject* value,
                                                                std::string_view parameter) {
  auto expression = optional_expression_argument(value, parameter);
  if (!expression) return std::unexpected(std::move(expression.error()));
  if (*expression == nullptr) return std::optional<AstExpression>();
  return std::optional<AstExpression>((*expression)->expression);
}

PyResult<lang::AstType> type_copy(PyObject* value, std::string_view parameter) {
  auto type = type_argument(value, parameter);
  if (!type) return std::unexpected(std::move(type.error()));
  return **type;
}

PyResult<std::optional<std::uint8_t>> dimension_argument(PyObject* value) {
  if (value == Py_None) return std::optional<std::uint8_t>();
  auto n = ordinal_argument(value, "dimension");
  if (!n) return std::unexpected(std::move(n.error()));
  if (*n > std::numeric_limits<std::uint8_t>::max()) {
    return conversion_error(PyExc_OverflowError, "`dimension` exceeds 255", "dimension");
  }
  return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*n));
}

PyResult<std::int64_t> priority_argument(PyObject* value) {
  if (!PyLong_Check(value)) {
    return conversion_error(
        PyExc_TypeError, std::string("`priority` must be an int, not ") + Py_TYPE(value)->tp_name,
        "priority");
  }
  const long long n = PyLong_AsLongLong(value);
  if (n == -1 && PyErr_Occurred()) {
    return std::unexpected(with_parameter_note(PyError::fetch(), "priority"));
  }
  return static_cast<std::int64_t>(n);
}

PyResult<lang::SpatialRegularity> regularity_argument(PyObject* value) {
  PyClass* regularity = find_enumeration("SpatialRegularity");
  if (regularity == nullptr || enumeration_of(Py_TYPE(value)) != regularity) {
    return conversion_error(
        PyExc_TypeError,
        std::string("expected a SpatialRegularity member, not ") + Py_TYPE(value)->tp_name,
        "spatial");
  }
  return static_cast<lang::SpatialRegularity>(unbox<std::uint8_t>(value));
}

// (kind, left, right) triples of a relation.
PyResult<std::vector<lang::AuthoredCondition>> conditions_argument(PyObject* value,
                                                                   std::string_view parameter) {
  ZT_TRY_PY(items, sequence_items(value, parameter,
                                  {lang::kMaxRelationConditions,
                                   "relation exceeds the 256-condition limit"}));
  std::vector<lang::AuthoredCondition> conditions;
  for (const Ref& item : items) {
    ZT_TRY_PY(triple, tuple_item(item.get(), 3, parameter));
    ZT_TRY_PY(kind, owned_text(PyTuple_GET_ITEM(triple, 0), parameter));
    ZT_TRY_PY(left, expression_copy(PyTuple_GET_ITEM(triple, 1), parameter));
    ZT_TRY_PY(right, expression_copy(PyTuple_GET_ITEM(triple, 2), parameter));
    conditions.push_back({std::move(kind), std::move(left), std::move(right)});
  }
  return conditions;
}

// ---- results ----------------------------------------------------------------------

PyResult<Ref> wrap_declaration(PyResult<AuthoredDeclaration> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return box(ast_declaration_class(), std::move(*made));
}

template <class T>
PyResult<AuthoredDeclaration> body(PyResult<T> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return AuthoredDeclaration(lang::AstDeclaration(std::move(*made)));
}

template <class T>
PyResult<AuthoredDeclaration> entry(PyResult<T> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return AuthoredDeclaration(lang::AstSignatureEntry(std::move(*made)));
}

PyResult<AuthoredDeclaration> body_declaration(lang::AstResult<lang::AstDeclaration> made) {
  if (!made) return fail(std::move(made.error().message));
  return AuthoredDeclaration(std::move(*made));
}

template <std::size_t N, class Body>
PyObject* declaration_method(const Method<N>& method, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames, Body&& build) noexcept {
  return call_method(method, args, nargs, kwnames, std::forward<Body>(build), wrap_declaration);
}

#define ZT_DECLARATION(fn, method)                                                          \
  PyObject* fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept { \
    return declaration_method(method, args, nargs, kw, build_##fn);                         \
  }

constexpr std::string_view kOwner = "_AstDeclaration";
using Slots1 = std::array<PyObject*, 1>;

// ---- support slots and clocks -------------------------------------------------------

const Method<3> kCompleteExterior{kOwner, "complete_exterior", {"name", "parent", "ordinal"}};
PyResult<AuthoredDeclaration> build_complete_exterior(std::array<PyObject*, 3>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(parent, owned_text(s[1], "parent"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
  return entry(mapped(
      checked(lang::new_authored_complete_exterior(std::move(name), std::move(parent), ordinal)),
      [](lang::AstSupportSlot slot) { return lang::signature_entry::Support{std::move(slot)}; }));
}
ZT_DECLARATION(complete_exterior, kCompleteExterior)

const Method<4> kSupport{kOwner, "support", {"name", "dimension", "parent", "ordinal"}};
PyResult<AuthoredDeclaration> build_support(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(dimension, dimension_argument(s[1]));
  ZT_TRY_PY(parent, optional_text_argument(s[2], "parent"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[3], "ordinal"));
  return entry(mapped(
      checked(lang::new_authored_support(std::move(name), dimension, std::move(parent), ordinal)),
      [](lang::AstSupportSlot slot) { return lang::signature_entry::Support{std::move(slot)}; }));
}
ZT_DECLARATION(support, kSupport)

const Method<4> kClock{kOwner, "clock", {"name", "period", "phase", "ordinal"}};
PyResult<AuthoredDeclaration> build_clock(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(period, optional_expression_copy(s[1], "period"));
  ZT_TRY_PY(phase, optional_expression_copy(s[2], "phase"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[3], "ordinal"));
  const TextRange range = lang::ordinal_range(ordinal);
  if (period.has_value() != phase.has_value()) return fail("a clock needs both period and phase");
  if (!period) {
    ZT_TRY_PY(checked_name, checked(lang::checked_identifier(std::move(name), "required clock")));
    ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
    return AuthoredDeclaration(lang::AstSignatureEntry(
        lang::signature_entry::Clock{{}, std::move(checked_name), ok_range}));
  }
  ZT_TRY_PY_VOID(checked(lang::validate_ast_expression(*period, 1)));
  ZT_TRY_PY_VOID(checked(lang::validate_ast_expression(*phase, 1)));
  ZT_TRY_PY(checked_name, checked(lang::checked_identifier(std::move(name), "Clock")));
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  return AuthoredDeclaration(lang::AstDeclaration(lang::declaration::Clock{lang::AstClockDomain{
      {}, std::move(checked_name), std::move(*period), std::move(*phase), ok_range}}));
}
ZT_DECLARATION(clock, kClock)

// ---- other signature entries ----------------------------------------------------------

const Method<4> kParameter{kOwner, "parameter", {"name", "kind", "value", "ordinal"}};
PyResult<AuthoredDeclaration> build_parameter(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(kind, type_copy(s[1], "kind"));
  ZT_TRY_PY(value, optional_expression_copy(s[2], "value"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[3], "ordinal"));
  return entry(mapped(checked(lang::new_authored_parameter(std::move(name), std::move(kind),
                                                           std::move(value), ordinal)),
                      [](lang::AstParameterDeclaration parameter) {
                        return lang::signature_entry::Parameter{std::move(parameter)};
                      }));
}
ZT_DECLARATION(parameter, kParameter)

const Method<3> kProperty{kOwner, "property", {"name", "contract", "ordinal"}};
PyResult<AuthoredDeclaration> build_property(std::array<PyObject*, 3>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(contract_text, text_argument(s[1], "contract"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
  const TextRange range = lang::ordinal_range(ordinal);
  ZT_TRY_PY(contract, name_path_for_authoring(contract_text));
  ZT_TRY_PY_VOID(checked(lang::validate_name_path(contract)));
  ZT_TRY_PY(checked_name,
            checked(lang::checked_identifier(std::move(name), "property requirement")));
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  return AuthoredDeclaration(lang::AstSignatureEntry(
      lang::signature_entry::Property{{}, std::move(checked_name), std::move(contract), ok_range}));
}
ZT_DECLARATION(property, kProperty)

// The exposed, owned Port of a signature after its interface and name checks.
PyResult<lang::AstPortDeclaration> component_port(std::string name,
                                                  lang::AstPortInterface interface,
                                                  TextRange range) {
  ZT_TRY_PY_VOID(checked(lang::validate_port_interface(interface)));
  ZT_TRY_PY(checked_name, checked(lang::checked_identifier(std::move(name), "component Port")));
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  lang::AstPortDeclaration port;
  port.name = std::move(checked_name);
  port.interface = std::move(interface);
  port.range = ok_range;
  port.is_public = true;
  return port;
}

const Method<3> kScalarPort{kOwner, "scalar_port", {"name", "connector", "ordinal"}};
PyResult<AuthoredDeclaration> build_scalar_port(std::array<PyObject*, 3>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(connector_text, text_argument(s[1], "connector"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
  ZT_TRY_PY(connector, name_path_for_authoring(connector_text));
  return entry(mapped(
      component_port(std::move(name), lang::port_interface::Connector{std::move(connector)},
                     lang::ordinal_range(ordinal)),
      [](lang::AstPortDeclaration port) { return lang::signature_entry::Port{std::move(port)}; }));
}
ZT_DECLARATION(scalar_port, kScalarPort)

const Method<5> kFieldPort{
    kOwner, "field_port", {"name", "connector", "support", "set", "ordinal"}};
PyResult<AuthoredDeclaration> build_field_port(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(connector_text, text_argument(s[1], "connector"));
  ZT_TRY_PY(support, owned_text(s[2], "support"));
  ZT_TRY_PY(set, optional_text_argument(s[3], "set"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  const TextRange range = lang::ordinal_range(ordinal);
  std::optional<lang::AstFamilyBinder> family;
  if (set) {
    ZT_TRY_PY(binder, checked(lang::checked_boundary_family(support, std::move(*set), range)));
    family = std::move(binder);
  }
  ZT_TRY_PY(connector, name_path_for_authoring(connector_text));
  ZT_TRY_PY(port, component_port(
                      std::move(name),
                      lang::port_interface::FieldPhysical{std::move(connector), std::move(support)},
                      range));
  if (!family)
    return AuthoredDeclaration(lang::AstSignatureEntry(lang::signature_entry::Port{port}));
  ZT_TRY_PY(joined, checked(lang::new_port_family(std::move(port), std::move(*family))));
  return AuthoredDeclaration(
      lang::AstSignatureEntry(lang::signature_entry::PortFamily{std::move(joined)}));
}
ZT_DECLARATION(field_port, kFieldPort)

const Method<7> kField{
    kOwner, "field", {"name", "kind", "role", "spatial", "clock", "signature", "ordinal"}};
PyResult<AuthoredDeclaration> build_field(std::array<PyObject*, 7>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(kind, type_copy(s[1], "kind"));
  ZT_TRY_PY(role, text_argument(s[2], "role"));
  ZT_TRY_PY(spatial, tuple_item(s[3], 2, "spatial"));
  ZT_TRY_PY(support, optional_text_argument(PyTuple_GET_ITEM(spatial, 0), "spatial"));
  ZT_TRY_PY(regularity, regularity_argument(PyTuple_GET_ITEM(spatial, 1)));
  ZT_TRY_PY(clock, optional_text_argument(s[4], "clock"));
  ZT_TRY_PY(position, text_argument(s[5], "signature"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[6], "ordinal"));
  ZT_TRY_PY(field, checked(lang::new_authored_field(std::move(name), std::move(kind), role,
                                                    std::move(support), regularity,
                                                    std::move(clock), position, ordinal)));
  return std::visit([](auto item) { return AuthoredDeclaration(std::move(item)); },
                    lang::authored_field_item(std::move(field)));
}
ZT_DECLARATION(field, kField)

// ---- body declarations -------------------------------------------------------------

const Method<5> kObservable{kOwner, "observable", {"name", "kind", "domain", "value", "ordinal"}};
PyResult<AuthoredDeclaration> build_observable(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(kind, type_copy(s[1], "kind"));
  ZT_TRY_PY(domain, optional_text_argument(s[2], "domain"));
  ZT_TRY_PY(value, expression_copy(s[3], "value"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  return body_declaration(lang::new_authored_observable(
      std::move(name), std::move(kind), std::move(domain), std::move(value), ordinal));
}
ZT_DECLARATION(observable, kObservable)

const Method<3> kIndexSet{kOwner, "index_set", {"name", "extent", "ordinal"}};
PyResult<AuthoredDeclaration> build_index_set(std::array<PyObject*, 3>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(extent, expression_copy(s[1], "extent"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
  return body(mapped(checked(lang::new_index_set(std::move(name), std::move(extent),
                                                 lang::ordinal_range(ordinal))),
                     [](lang::AstLet let) { return lang::declaration::IndexSet{std::move(let)}; }));
}
ZT_DECLARATION(index_set, kIndexSet)

const Method<5> kCoordinate{kOwner, "coordinate", {"name", "kind", "support", "factor", "ordinal"}};
PyResult<AuthoredDeclaration> build_coordinate(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(kind, type_copy(s[1], "kind"));
  ZT_TRY_PY(support, owned_text(s[2], "support"));
  ZT_TRY_PY(factor, expression_copy(s[3], "factor"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  return body_declaration(lang::new_authored_coordinate(
      std::move(name), std::move(kind), std::move(support), std::move(factor), ordinal));
}
ZT_DECLARATION(coordinate, kCoordinate)

const Method<6> kAlias{kOwner, "alias", {"name", "kind", "support", "clock", "value", "ordinal"}};
PyResult<AuthoredDeclaration> build_alias(std::array<PyObject*, 6>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(kind, optional_type_argument(s[1], "kind"));
  ZT_TRY_PY(support, optional_text_argument(s[2], "support"));
  ZT_TRY_PY(clock, optional_text_argument(s[3], "clock"));
  ZT_TRY_PY(value, expression_copy(s[4], "value"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[5], "ordinal"));
  std::optional<lang::AstType> type;
  if (kind != nullptr) type = *kind;
  return body_declaration(lang::new_authored_alias(std::move(name), std::move(type),
                                                   std::move(support), std::move(clock),
                                                   std::move(value), ordinal));
}
ZT_DECLARATION(alias, kAlias)

const Method<6> kLaw{kOwner, "law", {"name", "support", "storage", "flux", "source", "ordinal"}};
PyResult<AuthoredDeclaration> build_law(std::array<PyObject*, 6>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(support, owned_text(s[1], "support"));
  ZT_TRY_PY(storage, optional_expression_copy(s[2], "storage"));
  ZT_TRY_PY(flux, expression_copy(s[3], "flux"));
  ZT_TRY_PY(source, expression_copy(s[4], "source"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[5], "ordinal"));
  return body_declaration(lang::new_authored_law(std::move(name), std::move(support),
                                                 std::move(storage), std::move(flux),
                                                 std::move(source), ordinal));
}
ZT_DECLARATION(law, kLaw)

const Method<5> kRelation{kOwner, "relation", {"name", "support", "clock", "equations", "ordinal"}};
PyResult<AuthoredDeclaration> build_relation(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(support, optional_text_argument(s[1], "support"));
  ZT_TRY_PY(clock, optional_text_argument(s[2], "clock"));
  ZT_TRY_PY(conditions, conditions_argument(s[3], "equations"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  return body_declaration(lang::new_authored_relation(
      std::move(name), std::move(support), std::move(clock), std::move(conditions), ordinal));
}
ZT_DECLARATION(relation, kRelation)

const Method<5> kBoundaryRelation{
    kOwner, "boundary_relation", {"name", "member", "set", "conditions", "ordinal"}};
PyResult<AuthoredDeclaration> build_boundary_relation(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(member, owned_text(s[1], "member"));
  ZT_TRY_PY(set, owned_text(s[2], "set"));
  ZT_TRY_PY(conditions, conditions_argument(s[3], "conditions"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  return body_declaration(lang::new_authored_boundary_relation(
      std::move(name), std::move(member), std::move(set), std::move(conditions), ordinal));
}
ZT_DECLARATION(boundary_relation, kBoundaryRelation)

const Method<5> kEvent{kOwner, "event", {"name", "guard", "direction", "priority", "ordinal"}};
PyResult<AuthoredDeclaration> build_event(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(guard, expression_copy(s[1], "guard"));
  ZT_TRY_PY(direction, text_argument(s[2], "direction"));
  ZT_TRY_PY(priority, priority_argument(s[3]));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  return body_declaration(
      lang::new_authored_event(std::move(name), std::move(guard), direction, priority, ordinal));
}
ZT_DECLARATION(event, kEvent)

const Method<2> kInitial{kOwner, "initial", {"equations", "ordinal"}};
PyResult<AuthoredDeclaration> build_initial(std::array<PyObject*, 2>& s) {
  ZT_TRY_PY(items, sequence_items(s[0], "equations",
                                  {lang::kMaxInitialEquations,
                                   "initial equation count exceeds declaration limit"}));
  std::vector<std::pair<AstExpression, AstExpression>> equations;
  for (const Ref& item : items) {
    ZT_TRY_PY(pair, tuple_item(item.get(), 2, "equations"));
    ZT_TRY_PY(left, expression_copy(PyTuple_GET_ITEM(pair, 0), "equations"));
    ZT_TRY_PY(right, expression_copy(PyTuple_GET_ITEM(pair, 1), "equations"));
    equations.emplace_back(std::move(left), std::move(right));
  }
  ZT_TRY_PY(ordinal, ordinal_argument(s[1], "ordinal"));
  return body_declaration(lang::new_authored_initial(std::move(equations), ordinal));
}
ZT_DECLARATION(initial, kInitial)

const Method<4> kInstance{kOwner, "instance", {"name", "target", "bindings", "ordinal"}};
PyResult<AuthoredDeclaration> build_instance(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(target, text_argument(s[1], "target"));
  ZT_TRY_PY(items,
            sequence_items(s[2], "bindings",
                           {lang::kMaxInstanceBindings, "binding count exceeds declaration limit"}));
  std::vector<std::pair<std::string, AstExpression>> bindings;
  for (const Ref& item : items) {
    ZT_TRY_PY(pair, tuple_item(item.get(), 2, "bindings"));
    ZT_TRY_PY(binding_name, owned_text(PyTuple_GET_ITEM(pair, 0), "bindings"));
    ZT_TRY_PY(value, expression_copy(PyTuple_GET_ITEM(pair, 1), "bindings"));
    bindings.emplace_back(std::move(binding_name), std::move(value));
  }
  ZT_TRY_PY(ordinal, ordinal_argument(s[3], "ordinal"));
  return body(mapped(
      checked(lang::new_authored_instance(std::move(name), target, std::move(bindings), ordinal)),
      [](lang::AstInstance instance) { return lang::declaration::Instance{std::move(instance)}; }));
}
ZT_DECLARATION(instance, kInstance)

// ---- connections -------------------------------------------------------------------

// Both connection builders refuse the 257th port as soon as it is read.
constexpr ItemBound kConnectionPorts{kMaxDeclarationItems, "connection exceeds 256 endpoints"};

const Method<2> kConservingConnection{kOwner, "conserving_connection", {"ports", "ordinal"}};
PyResult<AuthoredDeclaration> build_conserving_connection(std::array<PyObject*, 2>& s) {
  ZT_TRY_PY(items, sequence_items(s[0], "ports", kConnectionPorts));
  std::vector<AstExpression> ports;
  for (const Ref& item : items) {
    ZT_TRY_PY(port, expression_copy(item.get(), "ports"));
    ports.push_back(std::move(port));
  }
  ZT_TRY_PY(ordinal, ordinal_argument(s[1], "ordinal"));
  return body(
      mapped(checked(lang::checked_connection(lang::AstConnectionKind::Conserving, std::nullopt,
                                              std::move(ports), lang::ordinal_range(ordinal))),
             [](lang::AstConnection connection) {
               return lang::declaration::Connection{std::move(connection)};
             }));
}
ZT_DECLARATION(conserving_connection, kConservingConnection)

using TextPair = std::pair<std::string, std::string>;

PyResult<std::optional<TextPair>> optional_text_pair(PyObject* value, std::string_view parameter) {
  if (value == Py_None) return std::optional<TextPair>();
  ZT_TRY_PY(pair, tuple_item(value, 2, parameter));
  ZT_TRY_PY(first, owned_text(PyTuple_GET_ITEM(pair, 0), parameter));
  ZT_TRY_PY(second, owned_text(PyTuple_GET_ITEM(pair, 1), parameter));
  return std::optional<TextPair>(TextPair{std::move(first), std::move(second)});
}

PyResult<lang::AstBoundaryEndpoint> authored_boundary_endpoint(const std::string& path_text,
                                                               std::optional<TextPair> selector,
                                                               TextRange range) {
  std::optional<lang::AstBoundarySelector> checked_selector;
  if (selector) {
    ZT_TRY_PY(member, checked(lang::checked_identifier(std::move(selector->first),
                                                       "boundary selector member")));
    ZT_TRY_PY(target, checked(lang::checked_identifier(std::move(selector->second),
                                                       "boundary selector target")));
    ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
    checked_selector = lang::AstBoundarySelector{std::move(member), std::move(target), ok_range};
  }
  ZT_TRY_PY(path, name_path_for_authoring(path_text));
  return checked(lang::new_boundary_endpoint(std::move(path), std::move(checked_selector)));
}

const Method<4> kBoundaryConnection{
    kOwner, "boundary_connection", {"ports", "binder", "periodic", "ordinal"}};
PyResult<AuthoredDeclaration> build_boundary_connection(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(items, sequence_items(s[0], "ports", kConnectionPorts));
  std::vector<std::pair<std::string, std::optional<TextPair>>> ports;
  for (const Ref& item : items) {
    ZT_TRY_PY(pair, tuple_item(item.get(), 2, "ports"));
    ZT_TRY_PY(path, owned_text(PyTuple_GET_ITEM(pair, 0), "ports"));
    ZT_TRY_PY(selector, optional_text_pair(PyTuple_GET_ITEM(pair, 1), "ports"));
    ports.emplace_back(std::move(path), std::move(selector));
  }
  ZT_TRY_PY(binder, optional_text_pair(s[1], "binder"));
  ZT_TRY_PY(periodic, truth_argument(s[2], "periodic"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[3], "ordinal"));
  const TextRange range = lang::ordinal_range(ordinal);
  std::vector<lang::AstBoundaryEndpoint> endpoints;
  for (auto& [path, selector] : ports) {
    ZT_TRY_PY(endpoint, authored_boundary_endpoint(path, std::move(selector), range));
    endpoints.push_back(std::move(endpoint));
  }
  auto as_body = [](lang::AstBoundaryConnection connection) {
    return lang::declaration::BoundaryConnection{std::move(connection)};
  };
  if (periodic) {
    if (binder) return fail("a spatial-periodic connection cannot carry a family binder");
    return body(mapped(checked(lang::new_periodic_boundary_connection(std::move(endpoints), range)),
                       as_body));
  }
  std::optional<lang::AstFamilyBinder> family;
  if (binder) {
    ZT_TRY_PY(checked_family, checked(lang::checked_boundary_family(
                                  std::move(binder->first), std::move(binder->second), range)));
    family = std::move(checked_family);
  }
  return body(
      mapped(checked(lang::new_boundary_connection(std::move(family), std::move(endpoints), range)),
             as_body));
}
ZT_DECLARATION(boundary_connection, kBoundaryConnection)

#include <python_catalogue/classes/_AstDeclaration.inc>

#undef ZT_DECLARATION

const PyType_Slot declaration_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<AuthoredDeclaration>)},
    {Py_tp_methods, declaration_methods},
    {0, nullptr},
};

// ---- _AstType ---------------------------------------------------------------------

PyObject* type_source(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    auto text = lang::ast_type_source_text(unbox<lang::AstType>(self));
    if (!text) return std::unexpected(module_error_from_display(text.error()));
    return make_str(*text);
  });
}

#include <python_catalogue/classes/_AstType.inc>

const PyType_Slot type_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<lang::AstType>)},
    {Py_tp_getset, type_getset},
    {0, nullptr},
};

// ---- _AstDefinition ------------------------------------------------------------------

using core::Overloaded;

// The Model item a body declaration becomes; the content is kept.
PyResult<lang::AstModelItem> model_item(lang::AstDeclaration declaration) {
  namespace d = lang::declaration;
  namespace m = lang::model_item;
  using Out = PyResult<lang::AstModelItem>;
  return std::visit(
      Overloaded{
          [](d::Domain&) -> Out { return fail("unsupported Model item"); },
          [](d::Parameter&) -> Out {
            return fail("component-local endpoint cannot become a Model item");
          },
          [](d::Port&) -> Out {
            return fail("component-local endpoint cannot become a Model item");
          },
          [](d::PortFamily&) -> Out {
            return fail("component-local endpoint cannot become a Model item");
          },
          [](d::IndexSet& item) -> Out { return m::IndexSet{std::move(item.value)}; },
          [](d::Let& item) -> Out { return m::Let{std::move(item.value)}; },
          [](d::Coordinate& item) -> Out { return m::Coordinate{std::move(item.value)}; },
          [](d::Observable& item) -> Out { return m::Observable{std::move(item.value)}; },
          [](d::Field& item) -> Out { return m::Field{std::move(item.value)}; },
          [](d::Initial& item) -> Out { return m::Initial{std::move(item.value)}; },
          [](d::Clock& item) -> Out { return m::Clock{std::move(item.value)}; },
          [](d::Event& item) -> Out { return m::Event{std::move(item.value)}; },
          [](d::Relation& item) -> Out { return m::Relation{std::move(item.value)}; },
          [](d::RelationFamily& item) -> Out { return m::RelationFamily{std::move(item.value)}; },
          [](d::Connection& item) -> Out { return m::Connection{std::move(item.value)}; },
          [](d::BoundaryConnection& item) -> Out {
            return m::BoundaryConnection{std::move(item.value)};
          },
          [](d::Instance& item) -> Out { return m::Instance{std::move(item.value)}; },
      },
      declaration);
}

template <class Item>
PyResult<lang::AstDefinition<Item>> checked_definition(
    std::string name, std::vector<lang::AstSignatureEntry> signature, std::vector<Item> items,
    std::string_view label, TextRange range) {
  ZT_TRY_PY_VOID(checked(lang::check_signature_entries(signature)));
  for (const Item& item : items) {
    if constexpr (std::is_same_v<Item, lang::AstDeclaration>) {
      ZT_TRY_PY_VOID(checked(lang::check_component_body_item(item)));
    } else if (const auto* coordinate = std::get_if<lang::model_item::Coordinate>(&item)) {
      ZT_TRY_PY_VOID(checked(lang::check_coordinate_factor(coordinate->value)));
    } else if (const auto* index_set = std::get_if<lang::model_item::IndexSet>(&item)) {
      ZT_TRY_PY_VOID(checked(lang::check_nominal_definition(index_set->value, "range")));
    }
  }
  ZT_TRY_PY(checked_name, checked(lang::checked_identifier(std::move(name), label)));
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  lang::AstDefinition<Item> definition;
  definition.name = std::move(checked_name);
  definition.signature = std::move(signature);
  definition.body = std::move(items);
  definition.range = ok_range;
  // Authored Components are exported, as their modules are imported by name.
  definition.is_public = std::is_same_v<Item, lang::AstDeclaration>;
  return definition;
}

PyResult<AuthoredDefinition> build_authored_definition(
    std::string name, bool model, std::vector<const AuthoredDeclaration*> declarations,
    std::uint32_t ordinal) {
  if (declarations.size() > kMaxDefinitionDeclarations) {
    return fail("definition exceeds 256 declarations");
  }
  const TextRange range = lang::ordinal_range(ordinal);
  std::vector<lang::AstSignatureEntry> signature;
  std::vector<lang::AstDeclaration> body_items;
  for (const AuthoredDeclaration* declaration : declarations) {
    if (const auto* entry = std::get_if<lang::AstSignatureEntry>(declaration)) {
      signature.push_back(*entry);
    } else {
      body_items.push_back(std::get<lang::AstDeclaration>(*declaration));
    }
  }
  if (!model) {
    ZT_TRY_PY(definition, checked_definition(std::move(name), std::move(signature),
                                             std::move(body_items), "component", range));
    return AuthoredDefinition{false, std::move(definition)};
  }
  std::vector<lang::AstModelItem> items;
  for (lang::AstDeclaration& declaration : body_items) {
    ZT_TRY_PY(item, model_item(std::move(declaration)));
    items.push_back(std::move(item));
  }
  ZT_TRY_PY(definition, checked_definition(std::move(name), std::move(signature), std::move(items),
                                           "model", range));
  return AuthoredDefinition{true, std::move(definition)};
}

constexpr std::string_view kDefinitionPositional[] = {"name", "model", "declarations", "form",
                                                      "ordinal"};
const Signature kDefinitionSignature = {
    .owner = "_AstDefinition",
    .name = "__new__",
    .positional = kDefinitionPositional,
    .required_positional = 5,
};

PyObject* definition_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 5> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kDefinitionSignature, args, kwargs, matched));
    ZT_TRY_PY(name, owned_text(s[0], "name"));
    ZT_TRY_PY(model, truth_argument(s[1], "model"));
    ZT_TRY_PY(items, sequence_items(s[2], "declarations",
                                    {kMaxDefinitionDeclarations,
                                     "definition exceeds 256 declarations"}));
    auto declaration_type = ast_declaration_class().type();
    if (!declaration_type) return std::unexpected(std::move(declaration_type.error()));
    std::vector<const AuthoredDeclaration*> declarations;
    for (const Ref& item : items) {
      if (!PyObject_TypeCheck(item.get(), *declaration_type)) {
        return conversion_error(PyExc_TypeError,
                                std::string("'") + Py_TYPE(item.get())->tp_name +
                                    "' object is not an instance of '_AstDeclaration'",
                                "declarations");
      }
      declarations.push_back(&unbox<AuthoredDeclaration>(item.get()));
    }
    const AuthoredFormulation* formulation = nullptr;
    std::uint32_t form_ordinal = 0;
    if (s[3] != Py_None) {
      ZT_TRY_PY(form, tuple_item(s[3], 2, "form"));
      formulation = authored_formulation_of(PyTuple_GET_ITEM(form, 0));
      if (formulation == nullptr) {
        return conversion_error(PyExc_TypeError,
                                std::string("'") + Py_TYPE(PyTuple_GET_ITEM(form, 0))->tp_name +
                                    "' object is not an instance of '_AstFormulation'",
                                "form");
      }
      ZT_TRY_PY(converted, ordinal_argument(PyTuple_GET_ITEM(form, 1), "form"));
      form_ordinal = converted;
    }
    ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
    ZT_TRY_PY(definition,
              build_authored_definition(std::move(name), model, std::move(declarations), ordinal));
    if (formulation != nullptr) {
      ZT_TRY_PY_VOID(check_definition_formulation(*formulation, form_ordinal, definition));
    }
    return box(ast_definition_class(), std::move(definition));
  });
}

const PyType_Slot definition_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<AuthoredDefinition>)},
    {Py_tp_new, reinterpret_cast<void*>(definition_new)},
    {0, nullptr},
};

#include <python_catalogue/classes/_AstDefinition.inc>

}  // namespace

PyClass& ast_type_class() {
  static PyClass cls(type_description, sizeof(Boxed<lang::AstType>), type_slots);
  return cls;
}

PyClass& ast_declaration_class() {
  static PyClass cls(declaration_description, sizeof(Boxed<AuthoredDeclaration>),
                     declaration_slots);
  return cls;
}

PyClass& ast_definition_class() {
  static PyClass cls(definition_description, sizeof(Boxed<AuthoredDefinition>), definition_slots);
  return cls;
}

const AuthoredDefinition* authored_definition_of(PyObject* object) {
  auto type = ast_definition_class().type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (!PyObject_TypeCheck(object, *type)) return nullptr;
  return &unbox<AuthoredDefinition>(object);
}

PyResult<Ref> wrap_ast_type(lang::AstType type) {
  return box(ast_type_class(), std::move(type));
}

PyResult<const lang::AstType*> type_argument(PyObject* value, std::string_view parameter) {
  auto type = ast_type_class().type();
  if (!type) return std::unexpected(std::move(type.error()));
  if (Py_TYPE(value) != *type) {
    return conversion_error(
        PyExc_TypeError,
        "`" + std::string(parameter) + "` must be an _AstType, not " + Py_TYPE(value)->tp_name,
        parameter);
  }
  return &unbox<lang::AstType>(value);
}

PyResult<const lang::AstType*> optional_type_argument(PyObject* value, std::string_view parameter) {
  if (value == Py_None) return nullptr;
  return type_argument(value, parameter);
}

}  // namespace zentar::python
