#include "python/authoring/ast_expression.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/nominal.hpp"
#include "lang/ast/port.hpp"
#include "lang/formatter/format.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_module.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

using Children = std::vector<const AuthoredExpression*>;
using lang::AstExpression;

constexpr lang::TextRange kAuthoredRange{0, 1};

std::unexpected<PyError> fail(std::string message) {
  return std::unexpected(module_error(std::move(message)));
}

template <class T>
PyResult<T> or_module_error(lang::AstResult<T> result) {
  if (!result) return fail(std::move(result.error().message));
  return std::move(*result);
}

const AuthoredExpression& receiver(PyObject* self) {
  return unbox<AuthoredExpression>(self);
}

// ---- counting and building ------------------------------------------------------

struct Counts {
  std::uint64_t depth = 1;
  std::uint64_t node_count = 1;
};

PyResult<Counts> count(std::span<const AuthoredExpression* const> children, std::uint64_t extra) {
  Counts counts;
  std::uint64_t nodes = 1;
  bool overflow = __builtin_add_overflow(nodes, extra, &nodes);
  std::uint64_t deepest = 0;
  for (const AuthoredExpression* child : children) {
    overflow = overflow || __builtin_add_overflow(nodes, child->node_count, &nodes);
    deepest = std::max(deepest, child->depth);
  }
  if (overflow) return fail("expression node count overflows");
  counts.node_count = nodes;
  counts.depth = deepest + 1;
  if (counts.depth > kMaxAuthoredDepth || counts.node_count > kMaxAuthoredNodes) {
    return fail("expression exceeds the 64-depth or 4096-node authoring limit");
  }
  return counts;
}

PyResult<AuthoredExpression> build(lang::AstExpressionKind kind, Counts counts) {
  auto made = or_module_error(
      lang::new_checked_expression(std::move(kind), kAuthoredRange.start, kAuthoredRange.end));
  if (!made) return std::unexpected(std::move(made.error()));
  return AuthoredExpression{std::move(*made), counts.depth, counts.node_count};
}

PyResult<AuthoredExpression> finish(std::span<const AuthoredExpression* const> children,
                                    std::uint64_t extra, lang::AstExpressionKind kind) {
  auto counts = count(children, extra);
  if (!counts) return std::unexpected(std::move(counts.error()));
  return build(std::move(kind), *counts);
}

PyResult<Ref> wrap(PyResult<AuthoredExpression> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return box(ast_expression_class(), std::move(*made));
}

std::vector<AstExpression> copies(const Children& children) {
  std::vector<AstExpression> out;
  out.reserve(children.size());
  for (const AuthoredExpression* child : children) out.push_back(child->expression);
  return out;
}

// ---- conversions ----------------------------------------------------------------

// A name per child and a node per pattern: lists longer than the authoring
// limits cannot build a node, so their reading stops there.
constexpr ItemBound kCallNames{kMaxAuthoredChildren, "expression children exceed the node limit"};
constexpr ItemBound kCasePatterns{kMaxAuthoredNodes,
                                  "expression exceeds the 64-depth or 4096-node authoring limit"};

PyResult<Children> expression_children_from_py(PyObject* object) {
  if (!PyList_Check(object) && !PyTuple_Check(object)) {
    return fail("expression children must be a list or tuple");
  }
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(object);
  if (static_cast<std::size_t>(size) > kMaxAuthoredChildren) {
    return fail("expression children exceed the node limit");
  }
  Children children;
  children.reserve(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = PySequence_Fast_GET_ITEM(object, i);
    const AuthoredExpression* child = authored_expression_of(item);
    if (child == nullptr) {
      return py_fail(PyExc_TypeError, std::string("'") + Py_TYPE(item)->tp_name +
                                          "' object is not an instance of '_AstExpression'");
    }
    children.push_back(child);
  }
  return children;
}

PyResult<lang::NamePath> selector_name_path(const AuthoredExpression& handle,
                                            std::string_view message) {
  if (const auto* name = std::get_if<lang::expr::Name>(&handle.expression.kind)) {
    return name_path_for_authoring(name->name);
  }
  if (const auto* path = std::get_if<lang::expr::Path>(&handle.expression.kind)) return path->path;
  return fail(std::string(message));
}

template <class E, std::size_t N>
PyResult<E> vocabulary(std::string_view text, const std::array<std::string_view, N>& words,
                       std::string_view refusal) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == text) return static_cast<E>(i);
  }
  return fail(std::string(refusal));
}

constexpr std::array<std::string_view, 2> kUnary = {"-", "not"};
constexpr std::array<std::string_view, 13> kBinary = {
    "+", "-", "*", "/", "^", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
constexpr std::array<std::string_view, 4> kReductions = {"sum", "product", "min", "max"};
constexpr std::array<std::string_view, 3> kFactors = {"jacobian_determinant", "volume_jacobian",
                                                      "map_orientation"};

// ---- literal builders -----------------------------------------------------------

PyResult<AuthoredExpression> negation(AuthoredExpression inner) {
  const AuthoredExpression* child = &inner;
  return finish(std::span(&child, 1), 0,
                lang::expr::Unary{lang::AstUnaryOperator::Neg, std::move(inner.expression)});
}

PyResult<lang::DecimalLiteral> decimal_of(std::string_view text) {
  auto decimal = lang::parse_exact_decimal(text);
  if (!decimal) return fail(std::string(lang::decimal_error_text(decimal.error())));
  return std::move(*decimal);
}

PyResult<AuthoredExpression> number_node(std::string_view text) {
  if (text.size() > kMaxNumericTextBytes) return fail("numeric literal exceeds 1024 bytes");
  if (text.starts_with('-')) {
    auto inner = number_node(text.substr(1));
    if (!inner) return inner;
    return negation(std::move(*inner));
  }
  auto decimal = decimal_of(text);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  return finish({}, 0, lang::expr::Number{std::move(*decimal)});
}

PyResult<AuthoredExpression> quantity_node(std::string_view text, const AuthoredExpression& unit) {
  if (text.size() > kMaxNumericTextBytes) return fail("numeric literal exceeds 1024 bytes");
  if (text.starts_with('-')) {
    auto inner = quantity_node(text.substr(1), unit);
    if (!inner) return inner;
    return negation(std::move(*inner));
  }
  const AuthoredExpression* child = &unit;
  auto counts = count(std::span(&child, 1), 0);
  if (!counts) return std::unexpected(std::move(counts.error()));
  auto decimal = decimal_of(text);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  return build(lang::expr::Quantity{std::move(*decimal), unit.expression}, *counts);
}

// ---- method plumbing ------------------------------------------------------------

template <std::size_t N, class Body>
PyObject* call_method(const Method<N>& method, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames, Body&& body) noexcept {
  return call_method(method, args, nargs, kwnames, std::forward<Body>(body),
                     [](PyResult<AuthoredExpression> made) { return wrap(std::move(made)); });
}

const Method<1> kNumber{"_AstExpression", "number", {"text"}, 1};
PyObject* ex_number(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kNumber, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto text = text_argument(s[0], "text");
    if (!text) return std::unexpected(std::move(text.error()));
    return number_node(*text);
  });
}

const Method<2> kQuantity{"_AstExpression", "quantity", {"text", "unit"}, 2};
PyObject* ex_quantity(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kQuantity, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto text = text_argument(s[0], "text");
    if (!text) return std::unexpected(std::move(text.error()));
    auto unit = expression_argument(s[1], "unit");
    if (!unit) return std::unexpected(std::move(unit.error()));
    return quantity_node(*text, **unit);
  });
}

const Method<1> kBoolean{"_AstExpression", "boolean", {"value"}, 1};
PyObject* ex_boolean(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kBoolean, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto value = truth_argument(s[0], "value");
    if (!value) return std::unexpected(std::move(value.error()));
    return finish({}, 0, lang::expr::Boolean{*value});
  });
}

const Method<1> kName{"_AstExpression", "name", {"name"}, 1};
PyObject* ex_name(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kName, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto text = text_argument(s[0], "name");
    if (!text) return std::unexpected(std::move(text.error()));
    auto path = name_path_for_authoring(*text);
    if (!path) return std::unexpected(std::move(path.error()));
    if (path->segment_count() == 1) return finish({}, 0, lang::expr::Name{std::string(*text)});
    return finish({}, 0, lang::expr::Path{std::move(*path)});
  });
}

// Shared body of `pullback` (with a value) and `coordinate_map_factor`.
PyResult<AuthoredExpression> build_coordinate_map(const AuthoredExpression* value,
                                                  lang::CoordinateMapFactorKind factor,
                                                  PyObject* source, PyObject* coordinates,
                                                  PyObject* points) {
  constexpr std::string_view kSelectors = "coordinate map selectors must be exact declared names";
  auto sources = expression_children_from_py(source);
  if (!sources) return std::unexpected(std::move(sources.error()));
  auto coords = expression_children_from_py(coordinates);
  if (!coords) return std::unexpected(std::move(coords.error()));
  auto at = expression_children_from_py(points);
  if (!at) return std::unexpected(std::move(at.error()));
  if (sources->empty() || coords->empty() || coords->size() != at->size()) {
    return fail("coordinate map requires nonempty source and target bindings");
  }
  std::vector<lang::NamePath> selectors;
  for (const AuthoredExpression* item : *sources) {
    auto path = selector_name_path(*item, kSelectors);
    if (!path) return std::unexpected(std::move(path.error()));
    selectors.push_back(std::move(*path));
  }
  std::vector<lang::AstPointBinding> bindings;
  for (std::size_t i = 0; i < coords->size(); ++i) {
    auto path = selector_name_path(*(*coords)[i], kSelectors);
    if (!path) return std::unexpected(std::move(path.error()));
    bindings.push_back({std::move(*path), (*at)[i]->expression});
  }
  Children children;
  if (value != nullptr) children.push_back(value);
  children.insert(children.end(), at->begin(), at->end());
  auto counts = count(children, selectors.size() + bindings.size());
  if (!counts) return std::unexpected(std::move(counts.error()));
  if (value != nullptr) {
    return build(lang::expr::Pullback{value->expression, std::move(selectors), std::move(bindings)},
                 *counts);
  }
  return build(lang::expr::CoordinateMapFactor{factor, std::move(selectors), std::move(bindings)},
               *counts);
}

const Method<4> kPullback{
    "_AstExpression", "pullback", {"value", "source", "coordinates", "points"}, 4};
PyObject* ex_pullback(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kPullback, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto value = expression_argument(s[0], "value");
    if (!value) return std::unexpected(std::move(value.error()));
    return build_coordinate_map(*value, lang::CoordinateMapFactorKind::JacobianDeterminant, s[1],
                                s[2], s[3]);
  });
}

const Method<4> kFactor{
    "_AstExpression", "coordinate_map_factor", {"factor", "source", "coordinates", "points"}, 4};
PyObject* ex_factor(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kFactor, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto text = text_argument(s[0], "factor");
    if (!text) return std::unexpected(std::move(text.error()));
    auto factor =
        vocabulary<lang::CoordinateMapFactorKind>(*text, kFactors, "unknown coordinate map factor");
    if (!factor) return std::unexpected(std::move(factor.error()));
    return build_coordinate_map(nullptr, *factor, s[1], s[2], s[3]);
  });
}

const Method<3> kPartial{"_AstExpression", "partial", {"value", "wrt", "holding"}, 3};
PyObject* ex_partial(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kPartial, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    constexpr std::string_view kExact = "partial bindings must be exact declared names";
    auto value = expression_argument(s[0], "value");
    if (!value) return std::unexpected(std::move(value.error()));
    auto wrt_handle = expression_argument(s[1], "wrt");
    if (!wrt_handle) return std::unexpected(std::move(wrt_handle.error()));
    auto holding = expression_children_from_py(s[2]);
    if (!holding) return std::unexpected(std::move(holding.error()));
    auto wrt = selector_name_path(**wrt_handle, kExact);
    if (!wrt) return std::unexpected(std::move(wrt.error()));
    std::set<std::string, std::less<>> used{wrt->text};
    std::vector<lang::NamePath> held;
    for (const AuthoredExpression* item : *holding) {
      auto path = selector_name_path(*item, kExact);
      if (!path) return std::unexpected(std::move(path.error()));
      if (!used.insert(path->text).second) {
        return fail("partial holding requires distinct other bindings");
      }
      held.push_back(std::move(*path));
    }
    const AuthoredExpression* child = *value;
    auto counts = count(std::span(&child, 1), 1 + held.size());
    if (!counts) return std::unexpected(std::move(counts.error()));
    return build(lang::expr::Partial{child->expression, std::move(*wrt), std::move(held)}, *counts);
  });
}

const Method<4> kEvaluate{
    "_AstExpression", "evaluate", {"value", "coordinates", "points", "side"}, 3};
PyObject* ex_evaluate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kEvaluate, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto value = expression_argument(s[0], "value");
    if (!value) return std::unexpected(std::move(value.error()));
    auto side_text = optional_text_argument(s[3], "side");
    if (!side_text) return std::unexpected(std::move(side_text.error()));
    auto coords = expression_children_from_py(s[1]);
    if (!coords) return std::unexpected(std::move(coords.error()));
    auto at = expression_children_from_py(s[2]);
    if (!at) return std::unexpected(std::move(at.error()));
    if (coords->empty() || coords->size() > kMaxEvaluationBindings ||
        coords->size() != at->size()) {
      return fail("evaluate requires 1..64 exact coordinate bindings");
    }
    std::optional<lang::EvaluationSide> side;
    if (*side_text == "lower") {
      side = lang::EvaluationSide::Lower;
    } else if (*side_text == "upper") {
      side = lang::EvaluationSide::Upper;
    } else if (side_text->has_value()) {
      return fail("evaluate side must be lower, upper or None");
    }
    std::vector<lang::AstPointBinding> bindings;
    for (std::size_t i = 0; i < coords->size(); ++i) {
      auto path =
          selector_name_path(*(*coords)[i], "evaluate coordinates must be exact declared names");
      if (!path) return std::unexpected(std::move(path.error()));
      bindings.push_back({std::move(*path), (*at)[i]->expression});
    }
    Children children{*value};
    children.insert(children.end(), at->begin(), at->end());
    return finish(children, coords->size(),
                  lang::expr::Evaluate{(*value)->expression, std::move(bindings), side});
  });
}

PyResult<AuthoredExpression> list_node(PyObject* values, bool array) {
  auto children = expression_children_from_py(values);
  if (!children) return std::unexpected(std::move(children.error()));
  if (array) return finish(*children, 0, lang::expr::Array{copies(*children)});
  return finish(*children, 0, lang::expr::Tuple{copies(*children)});
}

const Method<1> kArray{"_AstExpression", "array", {"values"}, 1};
PyObject* ex_array(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kArray, args, nargs, kw, [](auto& s) { return list_node(s[0], true); });
}

const Method<1> kTuple{"_AstExpression", "tuple", {"values"}, 1};
PyObject* ex_tuple(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kTuple, args, nargs, kw, [](auto& s) { return list_node(s[0], false); });
}

PyResult<std::vector<lang::AstNamedArgument>> named_arguments(const std::vector<std::string>& names,
                                                              const Children& values) {
  std::vector<lang::AstNamedArgument> named;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto binding = or_module_error(
        lang::checked_named_binding(names[i], values[i]->expression, kAuthoredRange));
    if (!binding) return std::unexpected(std::move(binding.error()));
    named.push_back(std::move(*binding));
  }
  return named;
}

const Method<3> kCall{"_AstExpression", "call", {"name", "values", "names"}, 2};
PyObject* ex_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kCall, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto name = text_argument(s[0], "name");
    if (!name) return std::unexpected(std::move(name.error()));
    std::optional<std::vector<std::string>> names;
    if (s[2] != nullptr && s[2] != Py_None) {
      auto list = text_list_argument(s[2], "names", kCallNames);
      if (!list) return std::unexpected(std::move(list.error()));
      names = std::move(*list);
    }
    auto values = expression_children_from_py(s[1]);
    if (!values) return std::unexpected(std::move(values.error()));
    auto counts = count(*values, 0);
    if (!counts) return std::unexpected(std::move(counts.error()));
    lang::AstCallArguments arguments = lang::call_args::Positional{copies(*values)};
    if (names) {
      if (names->size() != values->size()) return fail("named call arity mismatch");
      auto named = named_arguments(*names, *values);
      if (!named) return std::unexpected(std::move(named.error()));
      arguments = lang::call_args::Named{std::move(*named)};
    }
    auto callee = name_path_for_authoring(*name);
    if (!callee) return std::unexpected(std::move(callee.error()));
    return build(lang::expr::Call{std::move(*callee), std::move(arguments)}, *counts);
  });
}

const Method<4> kMixedCall{
    "_AstExpression", "mixed_call", {"name", "positional", "names", "named"}, 4};
PyObject* ex_mixed_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kMixedCall, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    auto name = text_argument(s[0], "name");
    if (!name) return std::unexpected(std::move(name.error()));
    auto names = text_list_argument(s[2], "names", kCallNames);
    if (!names) return std::unexpected(std::move(names.error()));
    auto positional = expression_children_from_py(s[1]);
    if (!positional) return std::unexpected(std::move(positional.error()));
    auto named_values = expression_children_from_py(s[3]);
    if (!named_values) return std::unexpected(std::move(named_values.error()));
    if (names->size() != named_values->size()) return fail("named call arity mismatch");
    Children children = *positional;
    children.insert(children.end(), named_values->begin(), named_values->end());
    auto counts = count(children, 0);
    if (!counts) return std::unexpected(std::move(counts.error()));
    auto callee = name_path_for_authoring(*name);
    if (!callee) return std::unexpected(std::move(callee.error()));
    auto named = named_arguments(*names, *named_values);
    if (!named) return std::unexpected(std::move(named.error()));
    return build(lang::expr::Call{std::move(*callee),
                                  lang::call_args::Mixed{copies(*positional), std::move(*named)}},
                 *counts);
  });
}

const Method<3> kSelect{"_AstExpression", "select", {"condition", "then_value", "else_value"}, 3};
PyObject* ex_select(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kSelect, args, nargs, kw, [](auto& s) -> PyResult<AuthoredExpression> {
    Children children;
    for (auto [slot, parameter] : {std::pair{s[0], "condition"}, std::pair{s[1], "then_value"},
                                   std::pair{s[2], "else_value"}}) {
      auto child = expression_argument(slot, parameter);
      if (!child) return std::unexpected(std::move(child.error()));
      children.push_back(*child);
    }
    return finish(children, 0,
                  lang::expr::Select{children[0]->expression, children[1]->expression,
                                     children[2]->expression});
  });
}

// ---- instance methods -----------------------------------------------------------

template <std::size_t N, class Body>
PyObject* call_on(PyObject* self, const Method<N>& method, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames, Body&& body) noexcept {
  return call_method(method, args, nargs, kwnames,
                     [&](auto& slots) { return body(receiver(self), slots); });
}

const Method<2> kBoundaryPort{"_AstExpression", "boundary_port", {"member", "target"}, 2};
PyObject* ex_boundary_port(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kw) noexcept {
  return call_on(
      self, kBoundaryPort, args, nargs, kw,
      [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
        auto member = text_argument(s[0], "member");
        if (!member) return std::unexpected(std::move(member.error()));
        auto target = text_argument(s[1], "target");
        if (!target) return std::unexpected(std::move(target.error()));
        const AuthoredExpression* child = &base;
        auto counts = count(std::span(&child, 1), 0);
        if (!counts) return std::unexpected(std::move(counts.error()));
        auto family = selector_name_path(base, "boundary selection requires a named port family");
        if (!family) return std::unexpected(std::move(family.error()));
        auto checked_member =
            or_module_error(lang::checked_identifier_from_str(*member, "boundary selector member"));
        if (!checked_member) return std::unexpected(std::move(checked_member.error()));
        auto checked_target =
            or_module_error(lang::checked_identifier_from_str(*target, "boundary selector target"));
        if (!checked_target) return std::unexpected(std::move(checked_target.error()));
        return build(lang::expr::BoundaryPort{std::move(*family),
                                              lang::AstBoundarySelector{std::move(*checked_member),
                                                                        std::move(*checked_target),
                                                                        kAuthoredRange}},
                     *counts);
      });
}

const Method<1> kMember{"_AstExpression", "member", {"member"}, 1};
PyObject* ex_member(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kw) noexcept {
  return call_on(self, kMember, args, nargs, kw,
                 [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
                   auto member = text_argument(s[0], "member");
                   if (!member) return std::unexpected(std::move(member.error()));
                   const AuthoredExpression* child = &base;
                   return finish(std::span(&child, 1), 0,
                                 lang::expr::Member{base.expression, std::string(*member)});
                 });
}

const Method<1> kUnaryMethod{"_AstExpression", "unary", {"operator"}, 1};
PyObject* ex_unary(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_on(self, kUnaryMethod, args, nargs, kw,
                 [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
                   auto text = text_argument(s[0], "operator");
                   if (!text) return std::unexpected(std::move(text.error()));
                   auto op =
                       vocabulary<lang::AstUnaryOperator>(*text, kUnary, "unknown unary operator");
                   if (!op) return std::unexpected(std::move(op.error()));
                   const AuthoredExpression* child = &base;
                   return finish(std::span(&child, 1), 0, lang::expr::Unary{*op, base.expression});
                 });
}

const Method<2> kBinaryMethod{"_AstExpression", "binary", {"operator", "right"}, 2};
PyObject* ex_binary(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kw) noexcept {
  return call_on(
      self, kBinaryMethod, args, nargs, kw,
      [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
        auto text = text_argument(s[0], "operator");
        if (!text) return std::unexpected(std::move(text.error()));
        auto right = expression_argument(s[1], "right");
        if (!right) return std::unexpected(std::move(right.error()));
        auto op = vocabulary<lang::AstBinaryOperator>(*text, kBinary, "unknown binary operator");
        if (!op) return std::unexpected(std::move(op.error()));
        const Children children{&base, *right};
        return finish(children, 0, lang::expr::Binary{*op, base.expression, (*right)->expression});
      });
}

const Method<1> kIndex{"_AstExpression", "index", {"index"}, 1};
PyObject* ex_index(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_on(
      self, kIndex, args, nargs, kw,
      [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
        auto index = expression_argument(s[0], "index");
        if (!index) return std::unexpected(std::move(index.error()));
        const Children children{&base, *index};
        return finish(children, 0, lang::expr::Index{base.expression, (*index)->expression});
      });
}

const Method<2> kSlice{"_AstExpression", "slice", {"lower", "upper"}, 2};
PyObject* ex_slice(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_on(self, kSlice, args, nargs, kw,
                 [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
                   auto lower = expression_argument(s[0], "lower");
                   if (!lower) return std::unexpected(std::move(lower.error()));
                   auto upper = expression_argument(s[1], "upper");
                   if (!upper) return std::unexpected(std::move(upper.error()));
                   const Children children{&base, *lower, *upper};
                   return finish(children, 0,
                                 lang::expr::Slice{base.expression, (*lower)->expression,
                                                   (*upper)->expression});
                 });
}

const Method<2> kCase{"_AstExpression", "case", {"patterns", "values"}, 2};
PyObject* ex_case(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_on(self, kCase, args, nargs, kw,
                 [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
                   auto patterns = text_list_argument(s[0], "patterns", kCasePatterns);
                   if (!patterns) return std::unexpected(std::move(patterns.error()));
                   auto values = expression_children_from_py(s[1]);
                   if (!values) return std::unexpected(std::move(values.error()));
                   Children children{&base};
                   children.insert(children.end(), values->begin(), values->end());
                   auto counts = count(children, patterns->size());
                   if (!counts) return std::unexpected(std::move(counts.error()));
                   if (patterns->size() != values->size()) return fail("case arm count mismatch");
                   std::vector<lang::AstCaseArm> arms;
                   for (std::size_t i = 0; i < patterns->size(); ++i) {
                     auto pattern = name_path_for_authoring((*patterns)[i]);
                     if (!pattern) return std::unexpected(std::move(pattern.error()));
                     auto arm = or_module_error(lang::new_case_arm(
                         std::move(*pattern), (*values)[i]->expression, kAuthoredRange));
                     if (!arm) return std::unexpected(std::move(arm.error()));
                     arms.push_back(std::move(*arm));
                   }
                   return build(lang::expr::Case{base.expression, std::move(arms)}, *counts);
                 });
}

const Method<3> kReduction{"_AstExpression", "reduction", {"operator", "member", "set"}, 3};
PyObject* ex_reduction(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kw) noexcept {
  return call_on(
      self, kReduction, args, nargs, kw,
      [](const AuthoredExpression& base, auto& s) -> PyResult<AuthoredExpression> {
        auto text = text_argument(s[0], "operator");
        if (!text) return std::unexpected(std::move(text.error()));
        auto member = text_argument(s[1], "member");
        if (!member) return std::unexpected(std::move(member.error()));
        auto set_text = text_argument(s[2], "set");
        if (!set_text) return std::unexpected(std::move(set_text.error()));
        auto op = vocabulary<lang::AstReductionOperator>(*text, kReductions, "unknown reduction");
        if (!op) return std::unexpected(std::move(op.error()));
        const AuthoredExpression* child = &base;
        auto counts = count(std::span(&child, 1), 1);
        if (!counts) return std::unexpected(std::move(counts.error()));
        auto set = name_path_for_authoring(*set_text);
        if (!set) return std::unexpected(std::move(set.error()));
        if (auto ok = lang::validate_name_path(*set); !ok) return fail(ok.error().message);
        auto binder =
            or_module_error(lang::checked_identifier_from_str(*member, "index family binder"));
        if (!binder) return std::unexpected(std::move(binder.error()));
        return build(
            lang::expr::Reduction{
                *op, lang::AstFamilyBinder{std::move(*binder), std::move(*set), kAuthoredRange},
                base.expression},
            *counts);
      });
}

// ---- properties -----------------------------------------------------------------

PyObject* get_depth(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    PyObject* n = PyLong_FromUnsignedLongLong(receiver(self).depth);
    if (n == nullptr) return py_fetch();
    return Ref::steal(n);
  });
}

PyObject* get_node_count(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    PyObject* n = PyLong_FromUnsignedLongLong(receiver(self).node_count);
    if (n == nullptr) return py_fetch();
    return Ref::steal(n);
  });
}

PyObject* get_source(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    return make_str(lang::format_expression(receiver(self).expression));
  });
}

#include <python_catalogue/classes/_AstExpression.inc>

const PyType_Slot expression_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<AuthoredExpression>)},
    {Py_tp_methods, expression_methods},
    {Py_tp_getset, expression_getset},
    {0, nullptr},
};

}  // namespace

PyClass& ast_expression_class() {
  static PyClass cls(expression_description, sizeof(Boxed<AuthoredExpression>), expression_slots);
  return cls;
}

const AuthoredExpression* authored_expression_of(PyObject* object) {
  auto type = ast_expression_class().type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (Py_TYPE(object) != *type) return nullptr;
  return &unbox<AuthoredExpression>(object);
}

PyResult<const AuthoredExpression*> expression_argument(PyObject* value,
                                                        std::string_view parameter) {
  const AuthoredExpression* expression = authored_expression_of(value);
  if (expression == nullptr) {
    return std::unexpected(with_parameter_note(
        PyError(PyExc_TypeError, "`" + std::string(parameter) +
                                     "` must be an _AstExpression, not " + Py_TYPE(value)->tp_name),
        parameter));
  }
  return expression;
}

PyResult<const AuthoredExpression*> optional_expression_argument(PyObject* value,
                                                                 std::string_view parameter) {
  if (value == nullptr || value == Py_None) return nullptr;
  return expression_argument(value, parameter);
}

}  // namespace zentar::python
