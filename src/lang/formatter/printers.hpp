#pragma once
// The printers of the canonical formatter, shared between its files. Each
// appends to the one FormatterState of the call; none fails: a broken tree
// invariant is recorded in the state and fails the call at its end.
//
// Conventions they all keep: indentation is a count of blanks passed down
// (2 in component and model bodies, 2 more per nested block); every node
// that carries comment data is bracketed by open_owner and close_owner,
// opened right before its first character and closed right after its last;
// declared names are written with their notation island.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/type.hpp"
#include "lang/formatter/formatter_state.hpp"

namespace zentar::lang {

// ---- shared conventions ------------------------------------------------------

// Component and model bodies stand at 2 blanks; every nested block (relation
// equations, initial equations, law terms, formulation items) adds 2.
inline constexpr std::uint32_t kBodyIndent = 2;
inline constexpr std::uint32_t kNestedIndent = 2;

// NAME, then one blank and the canonical island when a notation is given.
void print_declared_name(FormatterState& state, std::string_view name,
                         const std::optional<Notation>& notation);
// KEYWORD, one blank, and the declared name of `node` (any record with a
// `name` and its comment data in `metadata`).
template <class Node>
void print_keyword_name(FormatterState& state, std::string_view keyword, const Node& node) {
  state.write(keyword);
  state.write(' ');
  print_declared_name(state, node.name, node.metadata.notation);
}
// "public " for a public declaration.
void print_visibility(FormatterState& state, bool is_public);
// Before every top-level declaration but the first item of the document:
// one line feed, so that declarations are separated by one blank line.
// All imports together count as one item.
void print_declaration_separator(FormatterState& state, std::size_t& counter);
// Items joined by ", ".
template <class List, class Print>
void print_joined(FormatterState& state, const List& items, Print print) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) state.write(", ");
    first = false;
    print(item);
  }
}
void print_names(FormatterState& state, std::span<const std::string> names);
// " WORD NAME" when the name is given: the optional "on" and "at" clauses.
void print_optional_clause(FormatterState& state, std::string_view word,
                           const std::optional<std::string>& name);
// KEYWORD NAME " = " VALUE ";\n": index sets, dimensions, finite spaces.
void print_named_definition(FormatterState& state, std::string_view keyword, const AstLet& let);
// Top-level declarations of one kind in stored order: each after its
// separator, as one owner, with its visibility prefix inside the owner so
// that a leading comment goes before "public ".
template <class Declaration, class Print>
void print_top_level_list(FormatterState& state, const std::vector<Declaration>& declarations,
                          std::size_t& counter, Print print) {
  for (const Declaration& declaration : declarations) {
    print_declaration_separator(state, counter);
    open_owner(state, declaration.metadata, declaration.range);
    print_visibility(state, declaration.is_public);
    print(state, declaration);
    close_owner(state);
  }
}

// ---- expressions ---------------------------------------------------------------

// Parenthesised when the expression binds less tightly than `minimum`.
void print_expression(FormatterState& state, const AstExpression& expression, std::uint8_t minimum);
void print_expression_list(FormatterState& state, std::span<const AstExpression> expressions);

// ---- types, ports and signatures ------------------------------------------------

void print_type(FormatterState& state, const AstType& type);
void print_basis(FormatterState& state, const AstNominalReference& basis);
void print_operand_type(FormatterState& state, const AstOperatorType& type);
void print_port_type(FormatterState& state, const AstPortInterface& port);
// " in " and the word; nothing for an unspecified regularity.
void print_regularity(FormatterState& state, SpatialRegularity regularity);
// NAME: TYPE [on SUPPORT] [in REGULARITY] [at CLOCK], after the keyword
// that says what the declaration is.
void print_field_tail(FormatterState& state, const AstFieldDeclaration& field, bool with_clock);
// ROLE NAME: TYPE [on SUPPORT] [in REGULARITY] [at CLOCK], without ";".
void print_field_declaration(FormatterState& state, const AstFieldDeclaration& field);
void print_index_binder(FormatterState& state, const AstFamilyBinder& binder);
// "parameter " NAME ": " TYPE [" = " VALUE], without visibility and ";".
void print_parameter_declaration(FormatterState& state, const AstParameterDeclaration& parameter);
// "port " NAME [BINDER] ": " PORT TYPE, without visibility and ";".
void print_port_declaration(FormatterState& state, const AstPortDeclaration& port,
                            const AstFamilyBinder* binder);
// The parenthesised signature, written right after the definition's name.
void print_signature(FormatterState& state, std::span<const AstSignatureEntry> entries);

// ---- bodies, formulations, catalogue declarations -------------------------------

void print_component_definition(FormatterState& state, const AstDeclaration& item,
                                std::uint32_t indent);
void print_model_definition(FormatterState& state, const AstModelItem& item, std::uint32_t indent);
void print_formulation(FormatterState& state, const AstFormulation& formulation,
                       std::uint32_t indent);
// Dimensions, property contracts, property releases and material
// compositions, each kind in stored order, each after its separator.
void print_catalogue_declarations(FormatterState& state, const AstDocument& document,
                                  std::size_t& counter);

}  // namespace zentar::lang
