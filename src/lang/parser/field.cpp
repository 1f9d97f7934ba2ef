// Field declarations (bodies, signatures, harmonic amplitudes) and component
// Parameters (bodies and signatures).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {

using definition::optional_named_clause;
using definition::OptionalName;

std::optional<SpatialRegularity> regularity_from_word(std::string_view word) {
  if (word == "l2") return SpatialRegularity::L2;
  if (word == "h1") return SpatialRegularity::H1;
  if (word == "hcurl") return SpatialRegularity::HCurl;
  if (word == "hdiv") return SpatialRegularity::HDiv;
  if (word == "smooth") return SpatialRegularity::Smooth;
  return std::nullopt;
}

}  // namespace

std::optional<AstFieldDeclaration> parse_field_item(Parser& parser, bool body_mode) {
  FieldRole role = FieldRole::Variable;
  if (at_keyword(parser, "state")) {
    role = FieldRole::State;
  } else if (!at_keyword(parser, "variable") &&
             (body_mode || (!at_keyword(parser, "input") && !at_keyword(parser, "output")))) {
    error_at_current(parser, "expected `variable` or `state`");
    return std::nullopt;
  }
  const Token keyword = next_token(parser);
  return parse_field_declaration(parser, keyword.start, role, body_mode);
}

std::optional<AstFieldDeclaration> parse_field_declaration(Parser& parser, std::uint32_t start,
                                                           FieldRole role, bool closing_semicolon) {
  std::optional<DeclarationName> name = parse_declaration_name(parser, "declaration name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before mathematical type")) {
    return std::nullopt;
  }
  std::optional<AstType> kind = parse_value_type(parser, 0);
  if (!kind) return std::nullopt;

  // The clauses are recognised only in the order on, in, at.
  OptionalName support = optional_named_clause(parser, "on", "unknown support");
  if (!support.ok) return std::nullopt;

  SpatialRegularity regularity = SpatialRegularity::Unspecified;
  if (at_keyword(parser, "in")) {
    next_token(parser);
    std::optional<Token> word =
        expect_token(parser, TokenKind::Identifier, "Field spatial regularity");
    if (!word) return std::nullopt;
    std::optional<SpatialRegularity> known = regularity_from_word(token_text(parser, *word));
    if (!known) {
      error_at_current(parser, "Field regularity must be l2, h1, hcurl, hdiv, or smooth");
      return std::nullopt;
    }
    regularity = *known;
  }

  OptionalName clock = optional_named_clause(parser, "at", "unknown clock");
  if (!clock.ok) return std::nullopt;

  std::uint32_t end = 0;
  if (closing_semicolon) {
    std::optional<Token> semicolon =
        expect_token(parser, TokenKind::Semicolon, "`;` after declaration");
    if (!semicolon) return std::nullopt;
    end = semicolon->end;
  } else {
    end = previous_token_end(parser);
  }

  AstFieldDeclaration field;
  field.name = std::move(name->text);
  field.support = definition::name_text(support.name);
  field.role = role;
  field.spatial_regularity = regularity;
  if (clock.name) {
    field.clock = AstClockReference{clock.name->text};
    field.clock_range = clock.name->range;
  }
  field.kind = std::move(*kind);
  field.range = TextRange{start, end};
  return field;
}

std::optional<AstParameterDeclaration> parse_component_parameter(Parser& parser,
                                                                 std::uint32_t start,
                                                                 bool signature_entry,
                                                                 bool closing_semicolon) {
  if (!expect_keyword(parser, "parameter")) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "component Parameter name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before component Parameter type")) {
    return std::nullopt;
  }
  std::optional<AstType> kind = parse_value_type(parser, 0);
  if (!kind) return std::nullopt;
  std::optional<AstExpression> value;
  if (at_token(parser, TokenKind::Equals)) {
    next_token(parser);
    value = parse_expression(parser, 0);
    if (!value) return std::nullopt;
  }
  std::uint32_t end = 0;
  if (closing_semicolon) {
    std::optional<Token> semicolon =
        expect_token(parser, TokenKind::Semicolon, "`;` after component Parameter");
    if (!semicolon) return std::nullopt;
    end = semicolon->end;
  } else {
    end = previous_token_end(parser);
  }
  AstParameterDeclaration parameter;
  parameter.name = std::move(name->text);
  parameter.kind = std::move(*kind);
  parameter.value = std::move(value);
  parameter.range = TextRange{start, end};
  parameter.is_public = signature_entry;
  return parameter;
}

}  // namespace zentar::lang
