// Model declarations: name, signature, body declarations and authored forms.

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

template <class Item, class Payload>
std::optional<AstModelItem> as_item(std::optional<Payload> payload) {
  if (!payload) return std::nullopt;
  return AstModelItem{Item{std::move(*payload)}};
}

// One model body declaration, dispatched on its keyword, which each rule
// takes itself. Nothing after a recorded error.
std::optional<AstModelItem> parse_model_item(Parser& parser) {
  if (at_keyword(parser, "support")) {
    return as_item<model_item::Domain>(parse_product_support(parser));
  }
  if (at_keyword(parser, "domain")) {
    return as_item<model_item::Domain>(parse_domain_declaration(parser));
  }
  if (at_keyword(parser, "variable") || at_keyword(parser, "state")) {
    return as_item<model_item::Field>(parse_field_item(parser, true));
  }
  if (at_keyword(parser, "initial")) {
    return as_item<model_item::Initial>(parse_initial_block(parser));
  }
  if (at_keyword(parser, "parameter")) {
    return as_item<model_item::Parameter>(parse_parameter_declaration(parser));
  }
  if (at_keyword(parser, "observable")) {
    return as_item<model_item::Observable>(parse_observable_declaration(parser));
  }
  if (at_keyword(parser, "indexset")) return as_item<model_item::IndexSet>(parse_index_set(parser));
  if (at_keyword(parser, "coordinate")) {
    return as_item<model_item::Coordinate>(parse_coordinate_declaration(parser));
  }
  if (at_keyword(parser, "let")) return as_item<model_item::Let>(parse_let_declaration(parser));
  if (at_keyword(parser, "port")) return as_item<model_item::Port>(parse_model_port(parser));
  if (at_keyword(parser, "event")) {
    return as_item<model_item::Event>(parse_event_declaration(parser));
  }
  if (at_keyword(parser, "clock")) {
    return as_item<model_item::Clock>(parse_clock_declaration(parser));
  }
  if (at_keyword(parser, "law")) return as_item<model_item::Relation>(parse_law(parser));
  if (at_keyword(parser, "relation")) {
    std::optional<ParsedRelation> relation = parse_relation(parser);
    if (!relation) return std::nullopt;
    return model_item_from_relation(std::move(*relation));
  }
  if (at_keyword(parser, "connect")) {
    std::optional<ParsedConnection> connection = parse_connection(parser, false);
    if (!connection) return std::nullopt;
    if (AstBoundaryConnection* boundary = std::get_if<AstBoundaryConnection>(&*connection)) {
      return AstModelItem{model_item::BoundaryConnection{std::move(*boundary)}};
    }
    return AstModelItem{model_item::Connection{std::move(std::get<AstConnection>(*connection))}};
  }
  if (at_keyword(parser, "instance")) return as_item<model_item::Instance>(parse_instance(parser));
  error_at_current(parser,
                   "expected domain, variable, state, initial, parameter, let, port, clock, "
                   "relation, law, connect, boundary, or instance");
  return std::nullopt;
}

}  // namespace

std::optional<AstModelDefinition> parse_model_declaration(Parser& parser, std::uint32_t start,
                                                          bool is_public) {
  if (!expect_keyword(parser, "model")) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "model name");
  if (!name) return std::nullopt;
  std::optional<std::vector<AstSignatureEntry>> signature = parse_signature(parser);
  if (!signature) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` after model name")) return std::nullopt;

  AstModelDefinition model;
  model.body.reserve(kReservedBodyItems);
  model.name = std::move(name->text);
  model.signature = std::move(*signature);
  model.is_public = is_public;
  // Authored forms close the declaration part: every later non-form item is
  // reported and skipped.
  bool forms_seen = false;
  for (;;) {
    const Token current = peek_token(parser);
    if (current.kind == TokenKind::RightBrace || current.kind == TokenKind::EndOfInput) {
      std::optional<Token> close =
          expect_token(parser, TokenKind::RightBrace, "`}` to close model");
      model.range = TextRange{start, close ? close->end : current.end};
      return model;
    }
    if (at_keyword(parser, "form")) {
      std::optional<AstFormulation> form = parse_formulation(parser);
      if (form) {
        model.formulations.push_back(std::move(*form));
      } else {
        skip_body_item(parser);
      }
      forms_seen = true;
      continue;
    }
    if (forms_seen) {
      error_at_current(parser, "model declarations must precede authored forms");
      skip_body_item(parser);
      continue;
    }
    std::optional<AstModelItem> item = parse_model_item(parser);
    if (item) {
      model.body.push_back(std::move(*item));
    } else {
      skip_body_item(parser);
    }
  }
}

}  // namespace zentar::lang
