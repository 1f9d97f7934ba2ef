// The conventions every printer shares: declared names with their notation,
// the visibility prefix and the separator between top-level declarations.

#include "lang/formatter/printers.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::lang {

void print_declared_name(FormatterState& state, std::string_view name,
                         const std::optional<Notation>& notation) {
  state.write(name);
  if (notation) {
    state.write(' ');
    state.write(format_notation_island(*notation));
  }
}

void print_visibility(FormatterState& state, bool is_public) {
  if (is_public) state.write("public ");
}

void print_declaration_separator(FormatterState& state, std::size_t& counter) {
  if (counter != 0) state.write('\n');
  ++counter;
}

void print_names(FormatterState& state, std::span<const std::string> names) {
  print_joined(state, names, [&](const std::string& name) { state.write(name); });
}

void print_optional_clause(FormatterState& state, std::string_view word,
                           const std::optional<std::string>& name) {
  if (!name) return;
  state.write(' ');
  state.write(word);
  state.write(' ');
  state.write(*name);
}

void print_named_definition(FormatterState& state, std::string_view keyword, const AstLet& let) {
  print_keyword_name(state, keyword, let);
  state.write(" = ");
  print_expression(state, let.value, 0);
  state.write(";\n");
}

}  // namespace zentar::lang
