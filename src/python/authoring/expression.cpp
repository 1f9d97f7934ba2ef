#include "python/authoring/expression.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "lang/ast/native_expression.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/model_declarations.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/authoring/values.hpp"
#include "python/kit/entry.hpp"

namespace zentar::python {

namespace {

using lang::AstBinaryOperator;
using lang::NativeExpression;

constexpr std::string_view kEquations = "equations must be an ordered tuple or list of pairs";
constexpr std::string_view kEquationSides = "each equation requires exactly two explicit sides";
constexpr std::string_view kSymbolicTruth =
    "symbolic Zentar values have no truth value; construct a Relation explicitly";
constexpr std::string_view kObservableTruth = "symbolic Zentar expressions have no truth value";
constexpr std::string_view kSliceStep = "channel slices do not accept a step";
constexpr std::string_view kChannelBound = "channel bounds must be explicit nonnegative integers";

bool is_list_or_tuple(PyObject* value) {
  return PyList_Check(value) || PyTuple_Check(value);
}

// ---- Expression -----------------------------------------------------------------

PyObject* expression_repr(PyObject*) noexcept {
  return enter_object([]() { return make_str("Expression(<symbolic>)"); });
}

const PyType_Slot expression_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<NativeExpression>)},
    {Py_tp_repr, reinterpret_cast<void*>(expression_repr)},
    {Py_nb_bool, reinterpret_cast<void*>(symbolic_bool)},
    {Py_nb_add, reinterpret_cast<void*>(symbolic_add)},
    {Py_nb_subtract, reinterpret_cast<void*>(symbolic_subtract)},
    {Py_nb_multiply, reinterpret_cast<void*>(symbolic_multiply)},
    {Py_nb_true_divide, reinterpret_cast<void*>(symbolic_divide)},
    {Py_nb_negative, reinterpret_cast<void*>(symbolic_negative)},
    {Py_mp_subscript, reinterpret_cast<void*>(symbolic_subscript)},
    {Py_tp_richcompare, reinterpret_cast<void*>(symbolic_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(address_hash)},
    {0, nullptr},
};

#include <python_catalogue/classes/Expression.inc>

// ---- operator slots -------------------------------------------------------------

// `this` is the operand of a symbolic class (the left one when both are);
// the other is converted and the node keeps the source order.
PyObject* binary_slot(PyObject* left, PyObject* right, AstBinaryOperator op) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (std::optional<NativeExpression> self = symbolic_self(left)) {
      ZT_TRY_PY(other, expression_from_py(right));
      return new_py_expression(lang::native_binary(std::move(*self), op, std::move(other)));
    }
    if (std::optional<NativeExpression> self = symbolic_self(right)) {
      ZT_TRY_PY(other, expression_from_py(left));
      return new_py_expression(lang::native_binary(std::move(other), op, std::move(*self)));
    }
    return Ref::borrow(Py_NotImplemented);
  });
}

PyResult<std::uint32_t> channel_bound(PyObject* value) {
  if (!PyLong_Check(value) || PyBool_Check(value)) {
    return py_fail(PyExc_TypeError, std::string(kChannelBound));
  }
  const unsigned long long n = PyLong_AsUnsignedLongLong(value);
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return py_fetch();
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    return py_fail(PyExc_OverflowError, "channel bound exceeds 4294967295");
  }
  return static_cast<std::uint32_t>(n);
}

// ---- module functions -----------------------------------------------------------

template <std::size_t N>
PyResult<std::array<PyObject*, N>> function_arguments(std::string_view name,
                                                      const std::array<std::string_view, N>& params,
                                                      PyObject* const* args, Py_ssize_t nargs,
                                                      PyObject* kwnames) {
  const Signature signature{
      .owner = "", .name = name, .positional = params, .required_positional = N};
  return match_arguments<N>(signature, args, nargs, kwnames);
}

template <AstBinaryOperator Op>
PyObject* predicate(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::string_view name) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<2>(name, {"left", "right"}, args, nargs, kwnames));
    ZT_TRY_PY(left, convert_parameter(expression_from_py(s[0]), "left"));
    ZT_TRY_PY(right, convert_parameter(expression_from_py(s[1]), "right"));
    return new_py_expression(lang::native_binary(std::move(left), Op, std::move(right)));
  });
}

#define ZT_PREDICATE(fn, op)                                                                \
  PyObject* fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept { \
    return predicate<AstBinaryOperator::op>(args, nargs, kw, #fn);                          \
  }

ZT_PREDICATE(equal, Equal)
ZT_PREDICATE(not_equal, NotEqual)
ZT_PREDICATE(less, Less)
ZT_PREDICATE(less_equal, LessEqual)
ZT_PREDICATE(greater, Greater)
ZT_PREDICATE(greater_equal, GreaterEqual)
ZT_PREDICATE(logical_and, And)
ZT_PREDICATE(logical_or, Or)

#undef ZT_PREDICATE

// One operand in, one expression out.
template <class Build>
PyObject* unary_function(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                         std::string_view name, Build&& build) noexcept {
  return enter_object([&]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<1>(name, {"value"}, args, nargs, kwnames));
    ZT_TRY_PY(value, convert_parameter(expression_from_py(s[0]), "value"));
    return new_py_expression(build(std::move(value)));
  });
}

PyObject* logical_not(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return unary_function(args, nargs, kw, "logical_not", [](NativeExpression value) {
    return lang::native_unary(lang::AstUnaryOperator::Not, std::move(value));
  });
}

PyObject* grad(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return unary_function(args, nargs, kw, "grad", lang::native_grad);
}

PyObject* div(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return unary_function(args, nargs, kw, "div", lang::native_div);
}

PyObject* integral(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<2>("integral", {"value", "measure"}, args, nargs, kw));
    ZT_TRY_PY(value, convert_parameter(expression_from_py(s[0]), "value"));
    ZT_TRY_PY(measure, convert_parameter(expression_from_py(s[1]), "measure"));
    return new_py_expression(lang::native_integral(std::move(value), std::move(measure)));
  });
}

PyObject* measure(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<1>("measure", {"domain"}, args, nargs, kw));
    ZT_TRY_PY(domain, domain_argument(s[0], "domain"));
    return new_py_expression(lang::native_measure(*domain));
  });
}

PyObject* derivative(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<1>("derivative", {"field"}, args, nargs, kw));
    ZT_TRY_PY(field, class_argument<lang::native::Field>(field_class(), s[0], "field"));
    return new_py_expression(lang::native_derivative(*field));
  });
}

template <bool Across>
PyObject* port_quantity(PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, function_arguments<1>(Across ? "across" : "through", {"port"}, args, nargs, kw));
    ZT_TRY_PY(port, conserving_port_argument(s[0], "port"));
    const std::string& quantity = Across ? port->domain.across_name : port->domain.through_name;
    return new_py_expression(lang::native_port_quantity(*port, quantity));
  });
}

PyObject* across(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return port_quantity<true>(args, nargs, kw);
}

PyObject* through(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return port_quantity<false>(args, nargs, kw);
}

const Signature kTraceSignature = [] {
  static constexpr std::string_view positional[] = {"value"};
  static constexpr KeywordParam keywords[] = {{"on", false}, {"from_", false}};
  return Signature{.owner = "",
                   .name = "trace",
                   .positional = positional,
                   .required_positional = 1,
                   .keyword_only = keywords};
}();

PyObject* trace(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    ZT_TRY_PY(s, match_arguments<3>(kTraceSignature, args, nargs, kw));
    ZT_TRY_PY(on, optional_domain_argument(s[1], "on"));
    ZT_TRY_PY(from, optional_domain_argument(s[2], "from_"));
    ZT_TRY_PY(value, convert_parameter(expression_from_py(s[0]), "value"));
    return new_py_expression(lang::native_trace(std::move(value), on, from));
  });
}

#include <python_catalogue/functions/expression.inc>

}  // namespace

// ---- the class --------------------------------------------------------------------

PyClass& expression_class() {
  static PyClass cls(expression_description, sizeof(Boxed<NativeExpression>), expression_slots);
  return cls;
}

PyResult<Ref> new_py_expression(NativeExpression expression) {
  return box(expression_class(), std::move(expression));
}

const NativeExpression* expression_of(PyObject* object) {
  return class_instance<NativeExpression>(expression_class(), object);
}

std::optional<NativeExpression> symbolic_self(PyObject* object) {
  if (const NativeExpression* expression = expression_of(object)) return *expression;
  if (const lang::native::Field* field = field_of(object)) {
    return lang::native_declaration_reference(field->identity, field->name,
                                              lang::ReferencedKind::Field);
  }
  if (const lang::native::Parameter* parameter = parameter_of(object)) {
    return lang::native_declaration_reference(parameter->identity, parameter->name,
                                              lang::ReferencedKind::Parameter);
  }
  if (const lang::native::Observable* observable = observable_of(object)) {
    return lang::native_declaration_reference(observable->identity, observable->name,
                                              lang::ReferencedKind::Observable);
  }
  return std::nullopt;
}

// ---- conversions --------------------------------------------------------------------

PyResult<NativeExpression> expression_from_py(PyObject* value) {
  if (const core::ValueLiteral* literal = enum_value_of(value)) {
    lang::AstResult<NativeExpression> member = lang::native_enum_value(*literal);
    if (!member) return py_fail(PyExc_ValueError, std::move(member.error().message));
    return std::move(*member);
  }
  if (std::optional<NativeExpression> self = symbolic_self(value)) return std::move(*self);
  return number_operand_from_py(value);
}

PyResult<lang::NativeEquation> equation_from_py(PyObject* value) {
  if (!is_list_or_tuple(value) || PySequence_Size(value) != 2) {
    return py_fail(PyExc_TypeError, std::string(kEquationSides));
  }
  Ref left_item = Ref::steal(PySequence_GetItem(value, 0));
  if (!left_item) return py_fetch();
  ZT_TRY_PY(left, expression_from_py(left_item.get()));
  Ref right_item = Ref::steal(PySequence_GetItem(value, 1));
  if (!right_item) return py_fetch();
  ZT_TRY_PY(right, expression_from_py(right_item.get()));
  return lang::NativeEquation{std::move(left), std::move(right)};
}

PyResult<std::vector<lang::NativeEquation>> equations_from_py(PyObject* value) {
  if (!is_list_or_tuple(value)) return py_fail(PyExc_TypeError, std::string(kEquations));
  // The items the list or tuple holds, not what a subclass's `__iter__`
  // yields: the count is that of storage which already exists, where a
  // subclass's iteration could go on without end. The size is read again
  // each step, since converting an item may run code that shrinks the list.
  std::vector<lang::NativeEquation> equations;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(value); ++i) {
    Ref item = Ref::borrow(PySequence_Fast_GET_ITEM(value, i));
    ZT_TRY_PY(equation, equation_from_py(item.get()));
    equations.push_back(std::move(equation));
  }
  return equations;
}

PyResult<Ref> equations_to_py(const std::vector<lang::NativeEquation>& equations) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(equations.size())));
  if (!list) return py_fetch();
  for (std::size_t i = 0; i < equations.size(); ++i) {
    ZT_TRY_PY(left, new_py_expression(equations[i].lhs));
    ZT_TRY_PY(right, new_py_expression(equations[i].rhs));
    PyObject* pair = PyTuple_Pack(2, left.get(), right.get());
    if (pair == nullptr) return py_fetch();
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair);
  }
  return list;
}

// ---- slots ------------------------------------------------------------------------------

PyObject* symbolic_add(PyObject* left, PyObject* right) noexcept {
  return binary_slot(left, right, AstBinaryOperator::Add);
}
PyObject* symbolic_subtract(PyObject* left, PyObject* right) noexcept {
  return binary_slot(left, right, AstBinaryOperator::Sub);
}
PyObject* symbolic_multiply(PyObject* left, PyObject* right) noexcept {
  return binary_slot(left, right, AstBinaryOperator::Mul);
}
PyObject* symbolic_divide(PyObject* left, PyObject* right) noexcept {
  return binary_slot(left, right, AstBinaryOperator::Div);
}

PyObject* symbolic_negative(PyObject* self) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::optional<NativeExpression> operand = symbolic_self(self);
    if (!operand) return Ref::borrow(Py_NotImplemented);
    return new_py_expression(lang::native_unary(lang::AstUnaryOperator::Neg, std::move(*operand)));
  });
}

PyObject* symbolic_subscript(PyObject* self, PyObject* key) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::optional<NativeExpression> target = symbolic_self(self);
    if (!target) return py_fail(PyExc_TypeError, "object is not subscriptable");
    if (PySlice_Check(key)) {
      auto* slice = reinterpret_cast<PySliceObject*>(key);
      if (slice->step != Py_None) return py_fail(PyExc_ValueError, std::string(kSliceStep));
      ZT_TRY_PY(lower, channel_bound(slice->start));
      ZT_TRY_PY(upper, channel_bound(slice->stop));
      return new_py_expression(lang::native_slice(std::move(*target), lower, upper));
    }
    ZT_TRY_PY(index, channel_bound(key));
    return new_py_expression(lang::native_index(std::move(*target), index));
  });
}

PyObject* symbolic_richcompare(PyObject*, PyObject*, int) noexcept {
  return enter_object(
      []() -> PyResult<Ref> { return py_fail(PyExc_TypeError, std::string(kSymbolicTruth)); });
}

int symbolic_bool(PyObject*) noexcept {
  return run_entry(
      []() -> PyResult<int> { return py_fail(PyExc_TypeError, std::string(kSymbolicTruth)); },
      [](int truth) { return truth; }, -1);
}

int observable_bool(PyObject*) noexcept {
  return run_entry(
      []() -> PyResult<int> { return py_fail(PyExc_TypeError, std::string(kObservableTruth)); },
      [](int truth) { return truth; }, -1);
}

Py_hash_t address_hash(PyObject* self) noexcept {
  return pointer_hash(self);
}

PyMethodDef* expression_function(std::string_view name) {
  for (PyMethodDef& def : expression_functions) {
    if (name == def.ml_name) return &def;
  }
  return nullptr;
}

}  // namespace zentar::python
