#include "python/authoring/properties.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/property_declaration.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_declarations.hpp"
#include "python/authoring/ast_expression.hpp"
#include "python/authoring/ast_module.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

constexpr std::string_view kOwner = "_AstModule";

template <class T>
PyResult<T> checked(lang::AstResult<T> result) {
  if (!result) return std::unexpected(module_error(std::move(result.error().message)));
  return std::move(*result);
}

// None, or an `_AstModule` whose document a copy is taken of.
PyResult<const lang::AstModuleState*> optional_module(PyObject* value) {
  if (value == Py_None) return nullptr;
  const lang::AstModuleState* module = ast_module_of(value);
  if (module == nullptr) {
    return std::unexpected(with_parameter_note(
        PyError(PyExc_TypeError, std::string("`module` must be an _AstModule or None, not ") +
                                     Py_TYPE(value)->tp_name),
        "module"));
  }
  return module;
}

PyResult<std::optional<lang::AstDocument>> editable(const lang::AstModuleState* module) {
  if (module == nullptr) return std::optional<lang::AstDocument>();
  ZT_TRY_PY(document, copy_module_for_edit(*module));
  return std::optional<lang::AstDocument>(std::move(document));
}

PyResult<lang::AstExpression> expression_item(PyObject* tuple, Py_ssize_t i,
                                              std::string_view parameter) {
  ZT_TRY_PY(expression, expression_argument(PyTuple_GET_ITEM(tuple, i), parameter));
  return expression->expression;
}

PyResult<std::string> text_item(PyObject* tuple, Py_ssize_t i, std::string_view parameter) {
  ZT_TRY_PY(text, text_argument(PyTuple_GET_ITEM(tuple, i), parameter));
  return std::string(text);
}

PyResult<std::optional<lang::NamePath>> optional_path(const std::optional<std::string>& text) {
  if (!text) return std::optional<lang::NamePath>();
  ZT_TRY_PY(path, name_path_for_authoring(*text));
  return std::optional<lang::NamePath>(std::move(path));
}

PyResult<Ref> wrap_document(PyResult<lang::AstDocument> document) {
  if (!document) return std::unexpected(std::move(document.error()));
  return wrap_ast_module(lang::new_module_state(std::move(*document)));
}

PyResult<lang::DerivativeProfile> derivative_profile(std::string_view text) {
  if (text == "value_only") return lang::DerivativeProfile::ValueOnly;
  if (text == "first_partials") return lang::DerivativeProfile::FirstPartials;
  if (text == "first_open_intervals") return lang::DerivativeProfile::FirstOpenIntervals;
  return std::unexpected(module_error("unsupported property derivative profile"));
}

const Method<5> kWithContract{
    kOwner, "with_contract", {"module", "name", "kind", "profile", "ordinal"}};

PyResult<Ref> with_contract(std::array<PyObject*, 5>& s) {
  ZT_TRY_PY(module, optional_module(s[0]));
  ZT_TRY_PY(name, text_argument(s[1], "name"));
  ZT_TRY_PY(kind, type_argument(s[2], "kind"));
  ZT_TRY_PY(profile, tuple_item(s[3], 3, "profile"));
  ZT_TRY_PY(input_items, sequence_items(PyTuple_GET_ITEM(profile, 0), "profile", kAnyItems));
  std::vector<std::pair<std::string, lang::AstType>> inputs;
  for (const Ref& item : input_items) {
    ZT_TRY_PY(pair, tuple_item(item.get(), 2, "profile"));
    ZT_TRY_PY(input_name, text_item(pair, 0, "profile"));
    ZT_TRY_PY(input_type, type_argument(PyTuple_GET_ITEM(pair, 1), "profile"));
    inputs.emplace_back(std::move(input_name), *input_type);
  }
  ZT_TRY_PY(derivatives_text, text_argument(PyTuple_GET_ITEM(profile, 1), "profile"));
  ZT_TRY_PY(branch_text, optional_text_argument(PyTuple_GET_ITEM(profile, 2), "profile"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[4], "ordinal"));
  ZT_TRY_PY(document, editable(module));
  ZT_TRY_PY(derivatives, derivative_profile(derivatives_text));
  ZT_TRY_PY(branch, optional_path(branch_text));
  return wrap_document(checked(lang::add_property_contract(
      std::move(document), std::string(name), *kind,
      lang::PropertyContractProfile{std::move(inputs), derivatives, std::move(branch)},
      lang::ordinal_range(ordinal))));
}

const Method<6> kWithTableRelease{
    kOwner,
    "with_table_release",
    {"module", "name", "contract", "table", "attribution", "ordinal"}};

PyResult<Ref> with_table_release(std::array<PyObject*, 6>& s) {
  ZT_TRY_PY(module, optional_module(s[0]));
  ZT_TRY_PY(name, text_argument(s[1], "name"));
  ZT_TRY_PY(contract_text, text_argument(s[2], "contract"));
  ZT_TRY_PY(table, tuple_item(s[3], 6, "table"));
  ZT_TRY_PY(asset_text, text_item(table, 0, "table"));
  ZT_TRY_PY(axis_name, text_item(table, 1, "table"));
  std::array<lang::AstExpression, 4> columns;
  for (Py_ssize_t i = 0; i < 4; ++i) {
    ZT_TRY_PY(expression, expression_item(table, i + 2, "table"));
    columns[static_cast<std::size_t>(i)] = std::move(expression);
  }
  ZT_TRY_PY(attribution, tuple_item(s[4], 3, "attribution"));
  std::array<std::string, 3> attribution_texts;
  for (Py_ssize_t i = 0; i < 3; ++i) {
    ZT_TRY_PY(text, text_item(attribution, i, "attribution"));
    attribution_texts[static_cast<std::size_t>(i)] = std::move(text);
  }
  ZT_TRY_PY(ordinal, ordinal_argument(s[5], "ordinal"));
  const lang::TextRange range = lang::ordinal_range(ordinal);
  ZT_TRY_PY(asset, name_path_for_authoring(asset_text));
  ZT_TRY_PY(source,
            checked(lang::new_property_table(std::move(asset), std::move(axis_name),
                                             std::move(columns[0]), "sample", std::move(columns[1]),
                                             std::move(columns[2]), std::move(columns[3]), range)));
  // Table samples are written in coherent SI: unit and scale are both 1.
  auto one_decimal = lang::parse_exact_decimal("1");
  if (!one_decimal) {
    return std::unexpected(module_error(std::string(lang::decimal_error_text(one_decimal.error()))));
  }
  ZT_TRY_PY(one, checked(lang::new_checked_expression(lang::expr::Number{*one_decimal}, range.start,
                                                      range.end)));
  ZT_TRY_PY(document, editable(module));
  ZT_TRY_PY(contract, name_path_for_authoring(contract_text));
  ZT_TRY_PY(citation, name_path_for_authoring(attribution_texts[0]));
  ZT_TRY_PY(license, name_path_for_authoring(attribution_texts[1]));
  ZT_TRY_PY(branch, name_path_for_authoring(attribution_texts[2]));
  return wrap_document(checked(
      lang::add_property_release(std::move(document), std::string(name), std::move(contract),
                                 lang::ReleaseSourceTriple{one, std::move(source), one},
                                 lang::ReleaseAttribution{std::move(citation), std::move(license)},
                                 lang::ReleaseProfile{std::nullopt, std::move(branch)}, range)));
}

const Method<7> kWithRelease{
    kOwner,
    "with_release",
    {"module", "name", "contract", "source", "attribution", "profile", "ordinal"}};

PyResult<Ref> with_release(std::array<PyObject*, 7>& s) {
  ZT_TRY_PY(module, optional_module(s[0]));
  ZT_TRY_PY(name, text_argument(s[1], "name"));
  ZT_TRY_PY(contract_text, text_argument(s[2], "contract"));
  ZT_TRY_PY(source, tuple_item(s[3], 3, "source"));
  std::array<lang::AstExpression, 3> parts;
  for (Py_ssize_t i = 0; i < 3; ++i) {
    ZT_TRY_PY(expression, expression_item(source, i, "source"));
    parts[static_cast<std::size_t>(i)] = std::move(expression);
  }
  ZT_TRY_PY(attribution, tuple_item(s[4], 2, "attribution"));
  ZT_TRY_PY(citation_text, text_item(attribution, 0, "attribution"));
  ZT_TRY_PY(license_text, text_item(attribution, 1, "attribution"));
  ZT_TRY_PY(profile, tuple_item(s[5], 3, "profile"));
  ZT_TRY_PY(validity, optional_expression_argument(PyTuple_GET_ITEM(profile, 0), "profile"));
  ZT_TRY_PY(policy, text_argument(PyTuple_GET_ITEM(profile, 1), "profile"));
  ZT_TRY_PY(branch_text, optional_text_argument(PyTuple_GET_ITEM(profile, 2), "profile"));
  ZT_TRY_PY(ordinal, ordinal_argument(s[6], "ordinal"));
  if (policy != "reject") {
    return std::unexpected(module_error("property outside-domain policy must be reject"));
  }
  ZT_TRY_PY(document, editable(module));
  ZT_TRY_PY(contract, name_path_for_authoring(contract_text));
  ZT_TRY_PY(citation, name_path_for_authoring(citation_text));
  ZT_TRY_PY(license, name_path_for_authoring(license_text));
  std::optional<lang::AstExpression> validity_copy;
  if (validity != nullptr) validity_copy = validity->expression;
  ZT_TRY_PY(branch, optional_path(branch_text));
  return wrap_document(checked(lang::add_property_release(
      std::move(document), std::string(name), std::move(contract),
      lang::ReleaseSourceTriple{std::move(parts[0]),
                                lang::release_source::Analytic{std::move(parts[1])},
                                std::move(parts[2])},
      lang::ReleaseAttribution{std::move(citation), std::move(license)},
      lang::ReleaseProfile{std::move(validity_copy), std::move(branch)},
      lang::ordinal_range(ordinal))));
}

PyResult<Ref> same(PyResult<Ref> made) {
  return made;
}

}  // namespace

PyObject* module_with_contract(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) noexcept {
  return call_method(kWithContract, args, nargs, kwnames, with_contract, same);
}

PyObject* module_with_table_release(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) noexcept {
  return call_method(kWithTableRelease, args, nargs, kwnames, with_table_release, same);
}

PyObject* module_with_release(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) noexcept {
  return call_method(kWithRelease, args, nargs, kwnames, with_release, same);
}

}  // namespace zentar::python
