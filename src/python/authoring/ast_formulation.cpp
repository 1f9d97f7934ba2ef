#include "python/authoring/ast_formulation.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/ast/component_items.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_expression.hpp"
#include "python/authoring/conversions.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

namespace binder = lang::formulation_binder;

std::unexpected<PyError> fail(std::string message) {
  return std::unexpected(module_error(std::move(message)));
}

// The inventory lists stop at the first item past their limit.
constexpr ItemBound kWeakInventory{kWeakInventoryLimit,
                                   "weak form exceeds the 8-item inventory limit"};
constexpr ItemBound kHarmonicInventory{kHarmonicInventoryLimit,
                                       "harmonic form exceeds the definition inventory limit"};

PyResult<std::string> owned_text(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(text, text_argument(value, parameter));
  return std::string(text);
}

PyResult<lang::AstExpression> expression_copy(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(expression, expression_argument(value, parameter));
  return expression->expression;
}

// ---- weak --------------------------------------------------------------------

// One test as converted, before its dimension is examined.
struct TestInput {
  std::string name;
  std::string trial;
  std::vector<std::string> zero_on;
  core::ValueType dimension;
  std::optional<std::string> regularity;
};

PyResult<std::vector<TestInput>> test_inputs(PyObject* value) {
  constexpr std::string_view p = "tests";
  ZT_TRY_PY(items, sequence_items(value, p, kWeakInventory));
  std::vector<TestInput> tests;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 5, p));
    ZT_TRY_PY(name, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(trial, owned_text(PyTuple_GET_ITEM(tuple, 1), p));
    ZT_TRY_PY(zero_on, text_list_argument(PyTuple_GET_ITEM(tuple, 2), p, kAnyItems));
    ZT_TRY_PY(dimension, value_type_argument(PyTuple_GET_ITEM(tuple, 3), p));
    ZT_TRY_PY(regularity, optional_text_argument(PyTuple_GET_ITEM(tuple, 4), p));
    tests.push_back(
        {std::move(name), std::move(trial), std::move(zero_on), *dimension, std::move(regularity)});
  }
  return tests;
}

PyResult<std::vector<lang::AstExpressionPair>> equation_inputs(PyObject* value) {
  constexpr std::string_view p = "equations";
  ZT_TRY_PY(items, sequence_items(value, p, kWeakInventory));
  std::vector<lang::AstExpressionPair> equations;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 2, p));
    ZT_TRY_PY(left, expression_copy(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(right, expression_copy(PyTuple_GET_ITEM(tuple, 1), p));
    equations.emplace_back(std::move(left), std::move(right));
  }
  return equations;
}

PyResult<lang::AstTestFunction> test_function(TestInput input) {
  if (input.dimension.scalar_domain != core::ScalarDomain::Real ||
      !input.dimension.shape.extents.empty()) {
    return fail("test dimension requires a real scalar type");
  }
  ZT_TRY_PY(quantity, field_quantity_expression(input.dimension));
  return lang::AstTestFunction{std::move(input.name), std::move(input.trial),
                               std::move(input.zero_on), std::move(quantity),
                               std::move(input.regularity)};
}

const Method<4> kWeak{"_AstFormulation", "weak", {"name", "relations", "tests", "equations"}};
PyResult<AuthoredFormulation> build_weak(std::array<PyObject*, 4>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(relations, text_list_argument(s[1], "relations", kWeakInventory));
  ZT_TRY_PY(tests, test_inputs(s[2]));
  ZT_TRY_PY(equations, equation_inputs(s[3]));
  binder::Weak weak;
  for (TestInput& input : tests) {
    ZT_TRY_PY(test, test_function(std::move(input)));
    weak.tests.push_back(std::move(test));
  }
  return AuthoredFormulation{{std::move(name), std::move(relations), std::move(weak)},
                             std::move(equations)};
}

// ---- harmonic ----------------------------------------------------------------

struct AmplitudeInput {
  std::string amplitude;
  std::string unknown;
  const lang::AstType* type;
  std::string support;
};

PyResult<std::vector<lang::AstExcitation>> excitation_inputs(PyObject* value) {
  constexpr std::string_view p = "excitations";
  ZT_TRY_PY(items, sequence_items(value, p, kHarmonicInventory));
  std::vector<lang::AstExcitation> excitations;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 2, p));
    ZT_TRY_PY(input, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(amplitude, expression_copy(PyTuple_GET_ITEM(tuple, 1), p));
    excitations.push_back({std::move(input), std::move(amplitude)});
  }
  return excitations;
}

PyResult<std::vector<AmplitudeInput>> amplitude_inputs(PyObject* value) {
  constexpr std::string_view p = "amplitudes";
  ZT_TRY_PY(items, sequence_items(value, p, kHarmonicInventory));
  std::vector<AmplitudeInput> amplitudes;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 4, p));
    ZT_TRY_PY(amplitude, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(unknown, owned_text(PyTuple_GET_ITEM(tuple, 1), p));
    ZT_TRY_PY(type, type_argument(PyTuple_GET_ITEM(tuple, 2), p));
    ZT_TRY_PY(support, owned_text(PyTuple_GET_ITEM(tuple, 3), p));
    amplitudes.push_back({std::move(amplitude), std::move(unknown), type, std::move(support)});
  }
  return amplitudes;
}

const Method<5> kHarmonic{"_AstFormulation",
                          "harmonic",
                          {"name", "relations", "angular_frequency", "excitations", "amplitudes"}};
PyResult<AuthoredFormulation> build_harmonic(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(name, owned_text(s[0], "name"));
  ZT_TRY_PY(relations, text_list_argument(s[1], "relations", kHarmonicInventory));
  ZT_TRY_PY(angular_frequency, expression_copy(s[2], "angular_frequency"));
  ZT_TRY_PY(excitations, excitation_inputs(s[3]));
  ZT_TRY_PY(amplitudes, amplitude_inputs(s[4]));
  binder::Harmonic harmonic{std::move(angular_frequency), std::move(excitations), {}};
  for (AmplitudeInput& input : amplitudes) {
    ZT_TRY_PY(mapping,
              amplitude_mapping_from_input(std::move(input.amplitude), std::move(input.unknown),
                                           *input.type, std::move(input.support)));
    harmonic.amplitudes.push_back(std::move(mapping));
  }
  return AuthoredFormulation{{std::move(name), std::move(relations), std::move(harmonic)}, {}};
}

// ---- the class ---------------------------------------------------------------

PyResult<Ref> wrap_formulation(PyResult<AuthoredFormulation> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return box(ast_formulation_class(), std::move(*made));
}

PyObject* weak(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kWeak, args, nargs, kw, build_weak, wrap_formulation);
}

PyObject* harmonic(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(kHarmonic, args, nargs, kw, build_harmonic, wrap_formulation);
}

#include <python_catalogue/classes/_AstFormulation.inc>

const PyType_Slot formulation_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<AuthoredFormulation>)},
    {Py_tp_methods, formulation_methods},
    {0, nullptr},
};

}  // namespace

PyClass& ast_formulation_class() {
  static PyClass cls(formulation_description, sizeof(Boxed<AuthoredFormulation>),
                     formulation_slots);
  return cls;
}

const AuthoredFormulation* authored_formulation_of(PyObject* object) {
  auto type = ast_formulation_class().type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (Py_TYPE(object) != *type) return nullptr;
  return &unbox<AuthoredFormulation>(object);
}

PyResult<void> check_definition_formulation(const AuthoredFormulation& formulation,
                                            std::uint32_t ordinal, AuthoredDefinition& definition) {
  auto built = lang::build_formulation(formulation.head, formulation.equations,
                                       lang::ordinal_range(ordinal));
  if (!built) return fail(std::move(built.error().message));
  std::visit([&](auto& made) { made.formulations.push_back(std::move(*built)); },
             definition.definition);
  return {};
}

}  // namespace zentar::python
