// The formatter's entry points and the layout of the document level: the
// fixed order of declaration kinds, the blank line between declarations and
// the header text of every top-level declaration.

#include "lang/formatter/format.hpp"

#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "lang/formatter/formatter_state.hpp"
#include "lang/formatter/printers.hpp"

namespace zentar::lang {

namespace {

// Text printed without any owner: the comment pass has nothing to insert
// and returns the output as it is.
std::string unowned_text(FormatterState state) {
  return std::move(state.output);
}

void print_import(FormatterState& state, const AstImport& import) {
  open_owner(state, import.metadata, import.range);
  state.write("import ");
  state.write(import.path.text);
  const std::size_t segments = import.path.segment_count();
  // An alias that repeats the last segment is the default one: left out.
  if (segments == 0 || import.path.segment(segments - 1) != import.alias) {
    state.write(" as ");
    state.write(import.alias);
  }
  state.write(";\n");
  close_owner(state);
}

void print_enum(FormatterState& state, const AstEnum& declaration) {
  print_keyword_name(state, "enum", declaration);
  state.write(" { ");
  print_joined(state, declaration.tags, [&](const NamePath& tag) { state.write(tag.text); });
  state.write(" }\n");
}

void print_record(FormatterState& state, const AstRecord& record) {
  print_keyword_name(state, "record", record);
  state.write(" {\n");
  for (const AstRecordMember& member : record.members) {
    open_owner(state, member.metadata, member.range);
    state.write("    ");
    print_declared_name(state, member.name, member.metadata.notation);
    state.write(": ");
    print_type(state, member.type);
    state.write(",\n");
    close_owner(state);
  }
  state.write("}\n");
}

void print_space(FormatterState& state, const AstLet& space) {
  print_named_definition(state, "space", space);
}

void print_connector_shape(FormatterState& state, const ConnectorShape& shape) {
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, connector_shape::Scalar>) {
          state.write("[]");
        } else if constexpr (std::is_same_v<S, connector_shape::SpatialVector>) {
          state.write("spatial_vector");
        } else {
          state.write('[');
          print_joined(state, s.extents,
                       [&](std::uint32_t extent) { state.write(std::to_string(extent)); });
          state.write(']');
        }
      },
      shape);
}

void print_connector(FormatterState& state, const AstConnector& connector) {
  print_keyword_name(state, "connector", connector);
  state.write(" {\n");
  if (const auto* pair = std::get_if<connector_quantities::ScalarPhysical>(&connector.quantities)) {
    state.write("  across ");
    state.write(pair->across);
    state.write(": ");
    print_type(state, pair->across_type);
    state.write(";\n  through ");
    state.write(pair->through);
    state.write(": ");
    print_type(state, pair->through_type);
    state.write(";\n");
  } else {
    const auto& field = std::get<connector_quantities::FieldPhysical>(connector.quantities);
    state.write("  trace ");
    state.write(field.trace.name);
    state.write(": ");
    print_expression(state, *field.trace.dimension, 0);
    state.write(";\n  flux ");
    state.write(field.flux.name);
    state.write(": ");
    print_expression(state, *field.flux.dimension, 0);
    state.write(";\n  shape ");
    print_connector_shape(state, field.shape);
    state.write(";\n  frame ");
    state.write(field.frame == ConnectorFrame::Spatial ? "spatial" : "invariant");
    // Pairing and orientation have one admissible value each.
    state.write(";\n  pairing euclidean_boundary_duality;\n  orientation parent_outward;\n");
  }
  state.write("}\n");
}

void print_operator(FormatterState& state, const AstPureOperator& op) {
  print_keyword_name(state, "operator", op);
  state.write('(');
  print_joined(state, op.formals, [&](const AstOperatorFormal& formal) {
    open_owner(state, formal.metadata, formal.range);
    print_keyword_name(state, "input", formal);
    state.write(": ");
    print_operand_type(state, formal.kind);
    close_owner(state);
  });
  state.write("): ");
  print_operand_type(state, op.result);
  state.write(" = ");
  print_expression(state, op.body, 0);
  state.write(";\n");
}

template <class Item, class PrintItem>
void print_definition(FormatterState& state, std::string_view keyword,
                      const AstDefinition<Item>& definition, PrintItem print_item) {
  print_keyword_name(state, keyword, definition);
  print_signature(state, definition.signature);
  state.write(" {\n");
  for (const Item& item : definition.body) print_item(state, item, kBodyIndent);
  for (const AstFormulation& formulation : definition.formulations) {
    print_formulation(state, formulation, kBodyIndent);
  }
  state.write("}\n");
}

void print_component(FormatterState& state, const AstComponentDefinition& component) {
  print_definition(state, "component", component, print_component_definition);
}

void print_model(FormatterState& state, const AstModelDefinition& model) {
  print_definition(state, "model", model, print_model_definition);
}

}  // namespace

core::Expected<std::string> format_document(const AstDocument& document) {
  FormatterState state;
  open_owner(state, document.metadata, document.metadata.range);
  for (const AstImport& import : document.imports) print_import(state, import);
  std::size_t counter = document.imports.empty() ? 0 : 1;
  print_catalogue_declarations(state, document, counter);
  print_top_level_list(state, document.enums, counter, print_enum);
  print_top_level_list(state, document.records, counter, print_record);
  print_top_level_list(state, document.spaces, counter, print_space);
  print_top_level_list(state, document.connectors, counter, print_connector);
  print_top_level_list(state, document.operators, counter, print_operator);
  print_top_level_list(state, document.components, counter, print_component);
  print_top_level_list(state, document.models, counter, print_model);
  close_owner(state);
  return interleave_comments(std::move(state));
}

std::string format_expression(const AstExpression& expression) {
  FormatterState state;
  print_expression(state, expression, 0);
  return unowned_text(std::move(state));
}

std::string format_type(const AstType& type) {
  FormatterState state;
  print_type(state, type);
  return unowned_text(std::move(state));
}

core::Expected<std::string> ast_type_source_text(const AstType& type) {
  return format_type(type);
}

core::Expected<std::string> operator_type_text(const AstOperatorType& type) {
  if (const auto* t = std::get_if<operator_type::Type>(&type)) return format_type(t->type);
  if (const auto* s = std::get_if<operator_type::Spatial>(&type)) {
    return fmt::format("spatial[{}]", s->rank);
  }
  return std::string("scalar");
}

}  // namespace zentar::lang
