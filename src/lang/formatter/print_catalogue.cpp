// The catalogue declarations between the imports and the enumerations:
// dimensions, property contracts, property releases and material
// compositions.

#include <type_traits>
#include <variant>

#include "lang/ast/top_level.hpp"
#include "lang/formatter/printers.hpp"

namespace zentar::lang {

namespace {

// X >= A and X <= B with one plain name X on the left of both comparisons:
// the shape the interval form of a validity reads back as.
struct ValidityInterval {
  const std::string* input;
  const AstExpression* lower;
  const AstExpression* upper;
};

std::optional<ValidityInterval> validity_interval(const AstExpression& validity) {
  const auto* both = std::get_if<expr::Binary>(&validity.kind);
  if (both == nullptr || both->op != AstBinaryOperator::And) return std::nullopt;
  const auto* at_least = std::get_if<expr::Binary>(&both->left->kind);
  const auto* at_most = std::get_if<expr::Binary>(&both->right->kind);
  if (at_least == nullptr || at_least->op != AstBinaryOperator::GreaterEqual ||
      at_most == nullptr || at_most->op != AstBinaryOperator::LessEqual) {
    return std::nullopt;
  }
  const auto* first = std::get_if<expr::Name>(&at_least->left->kind);
  const auto* second = std::get_if<expr::Name>(&at_most->left->kind);
  if (first == nullptr || second == nullptr || first->name != second->name) return std::nullopt;
  return ValidityInterval{&first->name, &*at_least->right, &*at_most->right};
}

void print_interval(FormatterState& state, std::string_view input, const AstExpression& lower,
                    const AstExpression& upper) {
  state.write(input);
  state.write(" in [");
  print_expression(state, lower, 0);
  state.write(", ");
  print_expression(state, upper, 0);
  state.write(']');
}

void print_dimension(FormatterState& state, const AstLet& dimension) {
  print_named_definition(state, "dimension", dimension);
}

void print_contract(FormatterState& state, const AstPropertyContract& contract) {
  print_keyword_name(state, "property contract", contract);
  state.write('(');
  print_joined(state, contract.inputs, [&](const AstPropertyInput& input) {
    state.write("input ");
    state.write(input.name);
    state.write(": ");
    print_type(state, input.type);
  });
  state.write("): ");
  print_type(state, contract.result);
  state.write(" {\n  derivatives ");
  state.write(source_token(contract.derivatives));
  state.write(";\n");
  if (contract.branch) {
    state.write("  branch ");
    state.write(contract.branch->text);
    state.write(";\n");
  }
  state.write("}\n");
}

void print_release(FormatterState& state, const AstPropertyRelease& release) {
  print_keyword_name(state, "property release", release);
  state.write(": ");
  state.write(release.contract.text);
  state.write(" {\n");
  if (const auto* table = std::get_if<release_source::Table>(&release.source)) {
    const AstPropertyTable& t = *table->table;
    if (!release.branch) state.internal_fault("table branch");
    state.write("  table {\n    data ");
    state.write(t.asset.text);
    state.write(";\n    axis ");
    state.write(t.axis_name);
    state.write(": ");
    print_expression(state, t.axis, 0);
    state.write(";\n    value ");
    state.write(t.value_name);
    state.write(": ");
    print_expression(state, t.value, 0);
    // The policies have one admissible value each in this language.
    state.write(
        ";\n    interpolation piecewise_affine;\n    preprocessing identity;\n"
        "    missing reject;\n    knot_derivative reject;\n    endpoint_derivative reject;\n"
        "  }\n  validity ");
    print_interval(state, t.axis_name, t.validity.first, t.validity.second);
    state.write(";\n");
  } else {
    const auto& analytic = std::get<release_source::Analytic>(release.source);
    if (!release.branch) state.internal_fault("admitted branch");
    state.write("  analytic {\n    value = ");
    print_expression(state, analytic.value, 0);
    state.write(";\n");
    if (release.source_unit) {
      state.write("    source_unit: ");
      print_expression(state, *release.source_unit, 0);
      state.write(" = ");
      print_expression(state, release.scale, 0);
      state.write(";\n");
    }
    state.write("  }\n  validity ");
    if (!release.validity) {
      state.write("unconditional");
    } else if (const std::optional<ValidityInterval> interval =
                   validity_interval(*release.validity)) {
      print_interval(state, *interval->input, *interval->lower, *interval->upper);
    } else {
      print_expression(state, *release.validity, 0);
    }
    state.write(";\n");
  }
  state.write("  outside reject;\n  branch ");
  if (release.branch) state.write(release.branch->text);
  state.write(";\n  citation ");
  state.write(release.citation.text);
  state.write(";\n  license ");
  state.write(release.license.text);
  state.write(";\n}\n");
}

void print_material(FormatterState& state, const AstMaterial& material) {
  print_keyword_name(state, "material composition", material);
  state.write(" {\n");
  for (const AstMaterialBinding& binding : material.bindings) {
    open_owner(state, binding.metadata, binding.range);
    state.write("  property ");
    state.write(binding.name);
    state.write(" = ");
    state.write(binding.release.text);
    state.write(";\n");
    close_owner(state);
  }
  state.write("}\n");
}

}  // namespace

void print_catalogue_declarations(FormatterState& state, const AstDocument& document,
                                  std::size_t& counter) {
  print_top_level_list(state, document.dimension_aliases, counter, print_dimension);
  print_top_level_list(state, document.property_contracts, counter, print_contract);
  print_top_level_list(state, document.property_releases, counter, print_release);
  print_top_level_list(state, document.materials, counter, print_material);
}

}  // namespace zentar::lang
