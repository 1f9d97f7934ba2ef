// Component declarations: the body loop and the body item dispatcher.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/formulation_rules.hpp"
#include "lang/parser/relation_rules.hpp"

namespace zentar::lang {

namespace {

// Wraps a rule's payload in the body item `Item`, keeping a failure.
template <class Item, class Payload>
std::optional<AstDeclaration> as_item(std::optional<Payload> payload) {
  if (!payload) return std::nullopt;
  return AstDeclaration{Item{std::move(*payload)}};
}

}  // namespace

std::optional<AstDeclaration> parse_component_item(Parser& parser) {
  // Parameters and Ports start at the first token of the item.
  const std::uint32_t start = peek_token(parser).start;
  if (at_keyword(parser, "parameter")) {
    return as_item<declaration::Parameter>(parse_component_parameter(parser, start, false, true));
  }
  if (at_keyword(parser, "port")) {
    std::optional<ParsedComponentPort> port = parse_component_port(parser, start, false, true);
    if (!port) return std::nullopt;
    if (AstPortFamily* family = std::get_if<AstPortFamily>(&*port)) {
      return AstDeclaration{declaration::PortFamily{std::move(*family)}};
    }
    return AstDeclaration{declaration::Port{std::move(std::get<AstPortDeclaration>(*port))}};
  }
  if (at_keyword(parser, "support")) {
    return as_item<declaration::Domain>(parse_product_support(parser));
  }
  if (at_keyword(parser, "indexset"))
    return as_item<declaration::IndexSet>(parse_index_set(parser));
  if (at_keyword(parser, "coordinate")) {
    return as_item<declaration::Coordinate>(parse_coordinate_declaration(parser));
  }
  if (at_keyword(parser, "let")) return as_item<declaration::Let>(parse_let_declaration(parser));
  if (at_keyword(parser, "observable")) {
    return as_item<declaration::Observable>(parse_observable_declaration(parser));
  }
  if (at_keyword(parser, "variable") || at_keyword(parser, "state")) {
    return as_item<declaration::Field>(parse_field_item(parser, true));
  }
  if (at_keyword(parser, "initial")) {
    return as_item<declaration::Initial>(parse_initial_block(parser));
  }
  if (at_keyword(parser, "event")) {
    return as_item<declaration::Event>(parse_event_declaration(parser));
  }
  if (at_keyword(parser, "clock")) {
    return as_item<declaration::Clock>(parse_clock_declaration(parser));
  }
  if (at_keyword(parser, "law")) return as_item<declaration::Relation>(parse_law(parser));
  if (at_keyword(parser, "relation")) {
    std::optional<ParsedRelation> relation = parse_relation(parser);
    if (!relation) return std::nullopt;
    return component_item_from_relation(std::move(*relation));
  }
  if (at_keyword(parser, "connect")) {
    std::optional<ParsedConnection> connection = parse_connection(parser, true);
    if (!connection) return std::nullopt;
    if (AstBoundaryConnection* boundary = std::get_if<AstBoundaryConnection>(&*connection)) {
      return AstDeclaration{declaration::BoundaryConnection{std::move(*boundary)}};
    }
    return AstDeclaration{declaration::Connection{std::move(std::get<AstConnection>(*connection))}};
  }
  if (at_keyword(parser, "instance")) {
    return as_item<declaration::Instance>(parse_instance(parser));
  }
  error_at_current(parser,
                   "expected parameter, port, variable, state, initial, clock, relation, law, "
                   "connect, or instance in component");
  return std::nullopt;
}

std::optional<AstComponentDefinition> parse_component_declaration(Parser& parser,
                                                                  std::uint32_t start,
                                                                  bool is_public) {
  if (!expect_keyword(parser, "component")) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "component name");
  if (!name) return std::nullopt;
  std::optional<std::vector<AstSignatureEntry>> signature = parse_signature(parser);
  if (!signature) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` after component name")) {
    return std::nullopt;
  }

  AstComponentDefinition component;
  component.body.reserve(kReservedBodyItems);
  component.name = std::move(name->text);
  component.signature = std::move(*signature);
  component.is_public = is_public;
  // Authored forms close the declaration part, as in a model body.
  bool forms_seen = false;
  for (;;) {
    const Token current = peek_token(parser);
    if (current.kind == TokenKind::RightBrace || current.kind == TokenKind::EndOfInput) {
      std::optional<Token> close =
          expect_token(parser, TokenKind::RightBrace, "`}` to close component");
      component.range = TextRange{start, close ? close->end : current.end};
      return component;
    }
    if (at_keyword(parser, "form")) {
      std::optional<AstFormulation> form = parse_formulation(parser);
      if (form) {
        component.formulations.push_back(std::move(*form));
      } else {
        skip_body_item(parser);
      }
      forms_seen = true;
      continue;
    }
    if (forms_seen) {
      error_at_current(parser, "component declarations must precede authored forms");
      skip_body_item(parser);
      continue;
    }
    if (at_keyword(parser, "public")) {
      std::optional<Token> second = peek_second_token(parser);
      if (second && second->kind == TokenKind::Identifier &&
          token_text(parser, *second) == "property") {
        error_at_current(parser, "property requirements belong in the signature");
        skip_body_item(parser);
        continue;
      }
      // Body declarations are private: the item is read for its errors and
      // then dropped.
      error_at_current(parser,
                       "public requirements belong in the signature; body declarations are "
                       "private");
      next_token(parser);
      if (!parse_component_item(parser)) skip_body_item(parser);
      continue;
    }
    std::optional<AstDeclaration> item = parse_component_item(parser);
    if (item) {
      component.body.push_back(std::move(*item));
    } else {
      skip_body_item(parser);
    }
  }
}

}  // namespace zentar::lang
