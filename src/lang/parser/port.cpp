// Ports of model and component bodies (and of signatures) with their signal,
// physical Domain and Connector contracts, and boundary Port families.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {

using definition::expect_plain_name;
using definition::optional_named_clause;
using definition::OptionalName;
using definition::PlainName;

// "[" MEMBER in SET "]"; the set is one name kept as a one-segment path.
std::optional<AstFamilyBinder> parse_boundary_family_binder(Parser& parser) {
  const Token open = next_token(parser);
  std::optional<PlainName> member = expect_plain_name(parser, "boundary family member name");
  if (!member) return std::nullopt;
  if (!expect_keyword(parser, "in")) return std::nullopt;
  std::optional<PlainName> set = expect_plain_name(parser, "complete exterior support-set name");
  if (!set) return std::nullopt;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBracket, "`]` after boundary family binder");
  if (!close) return std::nullopt;
  AstFamilyBinder binder;
  binder.member = std::move(member->text);
  binder.set = name_path_from_segment(std::move(set->text), set->range);
  binder.range = TextRange{open.start, close->end};
  return binder;
}

}  // namespace

std::optional<port_interface::Signal> parse_signal_contract(Parser& parser,
                                                            std::optional<TextRange>& clock_range) {
  if (!expect_keyword(parser, "signal")) return std::nullopt;
  port_interface::Signal signal;
  if (at_keyword(parser, "input")) {
    signal.direction = AstSignalDirection::Input;
  } else if (at_keyword(parser, "output")) {
    signal.direction = AstSignalDirection::Output;
  } else {
    error_at_current(parser, "expected `input` or `output` after `signal`");
    return std::nullopt;
  }
  next_token(parser);
  std::optional<AstType> type = parse_value_type(parser, 0);
  if (!type) return std::nullopt;
  signal.type = std::move(*type);
  OptionalName support = optional_named_clause(parser, "on", "signal support");
  if (!support.ok) return std::nullopt;
  OptionalName clock = optional_named_clause(parser, "at", "signal clock");
  if (!clock.ok) return std::nullopt;
  signal.support = definition::name_text(support.name);
  if (clock.name) {
    signal.clock = clock.name->text;
    clock_range = clock.name->range;
  }
  return signal;
}

std::optional<AstPortDeclaration> parse_model_port(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "port");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "Port name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before Port contract")) return std::nullopt;

  AstPortDeclaration port;
  if (at_keyword(parser, "signal")) {
    std::optional<port_interface::Signal> signal = parse_signal_contract(parser, port.second_range);
    if (!signal) return std::nullopt;
    port.interface = std::move(*signal);
  } else {
    std::optional<NamePath> path = expect_name_path(parser, "physical Domain or Connector name");
    if (!path) return std::nullopt;
    if (at_keyword(parser, "over")) {
      next_token(parser);
      std::optional<PlainName> support = expect_plain_name(parser, "boundary support name");
      if (!support) return std::nullopt;
      port.interface = port_interface::FieldPhysical{std::move(*path), std::move(support->text)};
    } else if (path->segment_count() == 1) {
      port.interface = port_interface::ScalarPhysical{std::move(path->text)};
    } else {
      error_at_current(parser, "a model-local physical Domain requires a local declaration name");
      return std::nullopt;
    }
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after Port declaration");
  if (!semicolon) return std::nullopt;
  port.name = std::move(name->text);
  port.range = TextRange{keyword->start, semicolon->end};
  return port;
}

std::optional<ParsedComponentPort> parse_component_port(Parser& parser, std::uint32_t start,
                                                        bool signature_entry,
                                                        bool closing_semicolon) {
  if (!expect_keyword(parser, "port")) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "component Port name");
  if (!name) return std::nullopt;
  std::optional<AstFamilyBinder> binder;
  if (at_token(parser, TokenKind::LeftBracket)) {
    binder = parse_boundary_family_binder(parser);
    if (!binder) return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Colon, "`:` before component Port contract")) {
    return std::nullopt;
  }

  AstPortDeclaration port;
  if (at_keyword(parser, "signal")) {
    std::optional<port_interface::Signal> signal = parse_signal_contract(parser, port.second_range);
    if (!signal) return std::nullopt;
    port.interface = std::move(*signal);
  } else {
    std::optional<NamePath> path = expect_name_path(parser, "physical Connector name");
    if (!path) return std::nullopt;
    if (at_keyword(parser, "over")) {
      next_token(parser);
      std::optional<PlainName> support = expect_plain_name(parser, "boundary support-slot name");
      if (!support) return std::nullopt;
      port.interface = port_interface::FieldPhysical{std::move(*path), std::move(support->text)};
    } else {
      port.interface = port_interface::Connector{std::move(*path)};
    }
  }

  std::uint32_t end = 0;
  if (closing_semicolon) {
    std::optional<Token> semicolon =
        expect_token(parser, TokenKind::Semicolon, "`;` after component Port");
    if (!semicolon) return std::nullopt;
    end = semicolon->end;
  } else {
    end = previous_token_end(parser);
  }
  port.name = std::move(name->text);
  port.range = TextRange{start, end};
  port.is_public = signature_entry;
  if (!binder) return port;

  const auto* field = std::get_if<port_interface::FieldPhysical>(&port.interface);
  if (field == nullptr) {
    error_at_current(parser, "a boundary family binder requires a field-physical Port");
    return std::nullopt;
  }
  if (field->boundary_support != binder->member) {
    error_at_current(
        parser, "a field-physical Port family must be declared over its bound boundary member");
    return std::nullopt;
  }
  return AstPortFamily{std::move(port), std::move(*binder)};
}

}  // namespace zentar::lang
