#include "python/authoring/conversions.hpp"

#include "lang/ast/component_items.hpp"
#include "lang/formatter/format.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

template <class T>
PyResult<T> or_module_error(lang::AstResult<T> result) {
  if (!result) return std::unexpected(module_error(std::move(result.error().message)));
  return std::move(*result);
}

PyResult<void> check_or_module_error(const lang::AstCheck& check) {
  if (!check) return std::unexpected(module_error(check.error().message));
  return {};
}

// A Name expression stands for one identifier, a Path for a dotted name;
// every other kind is refused with `refusal`.
PyResult<lang::NamePath> exact_declared_name(const lang::AstExpression& expression,
                                             std::string_view refusal) {
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) {
    return or_module_error(lang::parse_name_path(name->name));
  }
  if (const auto* path = std::get_if<lang::expr::Path>(&expression.kind)) return path->path;
  return std::unexpected(module_error(std::string(refusal)));
}

}  // namespace

PyResult<std::pair<double, double>> box_bound_pair(PyObject* argument) {
  auto refuse = [] {
    PyErr_Clear();
    return py_fail(PyExc_TypeError, "Domain.box bounds must be (lower, upper) real-number pairs");
  };
  if (!PyTuple_Check(argument) || PyTuple_GET_SIZE(argument) != 2) return refuse();
  const double lower = PyFloat_AsDouble(PyTuple_GET_ITEM(argument, 0));
  if (lower == -1.0 && PyErr_Occurred()) return refuse();
  const double upper = PyFloat_AsDouble(PyTuple_GET_ITEM(argument, 1));
  if (upper == -1.0 && PyErr_Occurred()) return refuse();
  return std::pair{lower, upper};
}

PyResult<lang::AstLet> dimension_alias_from_input(std::string name, const lang::AstType& dimension,
                                                  std::uint32_t ordinal) {
  lang::AstExpression value;
  if (const auto* named = std::get_if<lang::type_kind::Named>(&dimension.kind)) {
    lang::AstExpressionKind kind =
        named->path.segment_count() == 1
            ? lang::AstExpressionKind(lang::expr::Name{std::string(named->path.segment(0))})
            : lang::AstExpressionKind(lang::expr::Path{named->path});
    auto made = or_module_error(
        lang::new_checked_expression(std::move(kind), dimension.range.start, dimension.range.end));
    if (!made) return std::unexpected(std::move(made.error()));
    value = std::move(*made);
  } else if (const auto* scalar = std::get_if<lang::type_kind::Scalar>(&dimension.kind);
             scalar != nullptr && scalar->domain == core::ScalarDomain::Real) {
    value = scalar->dimension;
  } else {
    return std::unexpected(module_error("dimension alias requires a real scalar dimension"));
  }
  if (auto ok = check_or_module_error(lang::validate_ast_expression(value, 1)); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  auto checked = or_module_error(lang::checked_identifier(std::move(name), "dimension alias"));
  if (!checked) return std::unexpected(std::move(checked.error()));
  const lang::TextRange ordinal_range = lang::ordinal_range(ordinal);
  auto range = or_module_error(lang::check_text_range(ordinal_range.start, ordinal_range.end));
  if (!range) return std::unexpected(std::move(range.error()));
  return lang::AstLet{
      .name = std::move(*checked),
      .value = std::move(value),
      .range = *range,
      .is_public = true,
  };
}

PyResult<lang::AstAmplitudeMapping> amplitude_mapping_from_input(
    std::string amplitude, std::string unknown, const lang::AstType& type,
    std::optional<std::string> support) {
  auto field = or_module_error(lang::new_authored_field_declaration(
      std::move(amplitude), std::move(support), lang::FieldRole::Variable,
      lang::SpatialRegularity::Unspecified, std::nullopt, type, 0, 0));
  if (!field) return std::unexpected(std::move(field.error()));
  return lang::AstAmplitudeMapping{.amplitude = std::move(*field), .unknown = std::move(unknown)};
}

PyResult<std::pair<std::string, std::string>> operator_formal_descriptor(
    const lang::AstOperatorFormal& formal) {
  auto text = lang::operator_type_text(formal.kind);
  if (!text) {
    // The type text of a validated formal is always writable; a failure here
    // is the engine's own fault.
    return std::unexpected(raise_diagnostics(kernel_diagnostics_to_py({text.error()})));
  }
  return std::pair{formal.name, std::move(*text)};
}

PyResult<lang::NamePath> holding_name_from_expression(const lang::AstExpression& expression,
                                                      std::set<std::string>& used) {
  auto path = exact_declared_name(expression, "partial bindings must be exact declared names");
  if (!path) return path;
  if (!used.insert(path->text).second) {
    return std::unexpected(module_error("partial holding requires distinct other bindings"));
  }
  return path;
}

PyResult<lang::NamePath> source_coordinate_from_expression(const lang::AstExpression& expression) {
  return exact_declared_name(expression, "coordinate map selectors must be exact declared names");
}

}  // namespace zentar::python
