// Signatures of component and model definitions, the support-slot contracts
// that only signatures hold, and the formals of pure operators.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {

using definition::expect_plain_name;
using definition::PlainName;

// `interval` is tried first: the fallback message lists only the other three.
std::optional<AstSupportContract> parse_support_contract(Parser& parser) {
  if (at_keyword(parser, "interval")) {
    next_token(parser);
    if (!expect_token(parser, TokenKind::LeftParen, "`(` after `interval`")) return std::nullopt;
    std::optional<AstExpression> unit = parse_expression(parser, 0);
    if (!unit) return std::nullopt;
    if (!expect_token(parser, TokenKind::RightParen, "`)` after coordinate unit")) {
      return std::nullopt;
    }
    return support_contract::Interval{std::move(*unit)};
  }
  if (at_keyword(parser, "volume")) {
    next_token(parser);
    if (!expect_token(parser, TokenKind::LeftParen, "`(` after `volume`")) return std::nullopt;
    if (!expect_keyword(parser, "ambient_dimension")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` after `ambient_dimension`")) {
      return std::nullopt;
    }
    std::optional<std::uint64_t> dimension = expect_unsigned_integer(parser, "ambient dimension");
    if (!dimension) return std::nullopt;
    if (!expect_token(parser, TokenKind::RightParen, "`)` after volume support contract")) {
      return std::nullopt;
    }
    return support_contract::Volume{*dimension};
  }
  if (at_keyword(parser, "boundary")) {
    next_token(parser);
    if (!expect_token(parser, TokenKind::LeftParen, "`(` after `boundary`")) return std::nullopt;
    if (!expect_keyword(parser, "parent")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` after boundary parent")) return std::nullopt;
    std::optional<PlainName> parent = expect_plain_name(parser, "parent support-slot name");
    if (!parent) return std::nullopt;
    if (!expect_token(parser, TokenKind::RightParen, "`)` after boundary support contract")) {
      return std::nullopt;
    }
    return support_contract::Boundary{std::move(parent->text)};
  }
  if (at_keyword(parser, "complete_exterior")) {
    next_token(parser);
    if (!expect_token(parser, TokenKind::LeftParen, "`(` after `complete_exterior`")) {
      return std::nullopt;
    }
    if (!expect_keyword(parser, "parent")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` after complete exterior parent")) {
      return std::nullopt;
    }
    std::optional<PlainName> parent = expect_plain_name(parser, "parent support-slot name");
    if (!parent) return std::nullopt;
    if (!expect_token(parser, TokenKind::RightParen,
                      "`)` after complete exterior support contract")) {
      return std::nullopt;
    }
    return support_contract::CompleteExterior{std::move(parent->text)};
  }
  error_at_current(parser,
                   "expected `volume(...)`, `boundary(...)`, or `complete_exterior(...)` "
                   "support-slot contract");
  return std::nullopt;
}

std::optional<AstSupportSlot> parse_support_slot(Parser& parser, std::uint32_t start) {
  if (!expect_keyword(parser, "support")) return std::nullopt;
  std::optional<DeclarationName> name =
      parse_declaration_name(parser, "component support-slot name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before support-slot contract")) {
    return std::nullopt;
  }
  std::optional<AstSupportContract> contract = parse_support_contract(parser);
  if (!contract) return std::nullopt;
  AstSupportSlot slot;
  slot.name = std::move(name->text);
  slot.contract = std::move(*contract);
  slot.range = TextRange{start, previous_token_end(parser)};
  slot.is_public = true;
  return slot;
}

std::optional<AstSignatureEntry> parse_property_requirement(Parser& parser, std::uint32_t start) {
  next_token(parser);
  std::optional<DeclarationName> name = parse_declaration_name(parser, "property requirement name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before property contract")) {
    return std::nullopt;
  }
  std::optional<NamePath> contract = expect_name_path(parser, "property contract name");
  if (!contract) return std::nullopt;
  signature_entry::Property entry;
  entry.name = std::move(name->text);
  entry.contract = std::move(*contract);
  entry.range = TextRange{start, previous_token_end(parser)};
  return entry;
}

std::optional<AstSignatureEntry> parse_clock_requirement(Parser& parser, std::uint32_t start) {
  next_token(parser);
  std::optional<DeclarationName> name = parse_declaration_name(parser, "required clock name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before periodic clock contract")) {
    return std::nullopt;
  }
  std::optional<Token> periodic = expect_keyword(parser, "periodic");
  if (!periodic) return std::nullopt;
  signature_entry::Clock entry;
  entry.name = std::move(name->text);
  entry.range = TextRange{start, periodic->end};
  return entry;
}

std::optional<AstSignatureEntry> parse_port_entry(Parser& parser, std::uint32_t start) {
  std::optional<ParsedComponentPort> port = parse_component_port(parser, start, true, false);
  if (!port) return std::nullopt;
  if (AstPortFamily* family = std::get_if<AstPortFamily>(&*port)) {
    return signature_entry::PortFamily{std::move(*family)};
  }
  AstPortDeclaration& plain = std::get<AstPortDeclaration>(*port);
  if (std::holds_alternative<port_interface::Signal>(plain.interface)) {
    error_at_current(parser, "causal interfaces use input/output signature entries");
    return std::nullopt;
  }
  return signature_entry::Port{std::move(plain)};
}

std::optional<AstSignatureEntry> parse_signature_entry(Parser& parser, std::uint32_t start) {
  if (at_keyword(parser, "support")) {
    std::optional<AstSupportSlot> slot = parse_support_slot(parser, start);
    if (!slot) return std::nullopt;
    return signature_entry::Support{std::move(*slot)};
  }
  if (at_keyword(parser, "variable") || at_keyword(parser, "state")) {
    std::optional<AstFieldDeclaration> field = parse_field_item(parser, false);
    if (!field) return std::nullopt;
    return signature_entry::Field{std::move(*field)};
  }
  if (at_keyword(parser, "input")) {
    std::optional<AstFieldDeclaration> field = parse_field_item(parser, false);
    if (!field) return std::nullopt;
    return signature_entry::Input{std::move(*field)};
  }
  if (at_keyword(parser, "output")) {
    std::optional<AstFieldDeclaration> field = parse_field_item(parser, false);
    if (!field) return std::nullopt;
    return signature_entry::Output{std::move(*field)};
  }
  if (at_keyword(parser, "parameter")) {
    std::optional<AstParameterDeclaration> parameter =
        parse_component_parameter(parser, start, true, false);
    if (!parameter) return std::nullopt;
    return signature_entry::Parameter{std::move(*parameter)};
  }
  if (at_keyword(parser, "port")) return parse_port_entry(parser, start);
  if (at_keyword(parser, "property")) return parse_property_requirement(parser, start);
  if (at_keyword(parser, "clock")) return parse_clock_requirement(parser, start);
  error_at_current(parser,
                   "expected parameter, support, variable, state, clock, input, output, port, or "
                   "property signature entry");
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<AstSignatureEntry>> parse_signature(Parser& parser) {
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before signature (use `()` when empty)")) {
    return std::nullopt;
  }
  std::vector<AstSignatureEntry> entries;
  for (;;) {
    const Token current = peek_token(parser);
    if (current.kind == TokenKind::RightParen || current.kind == TokenKind::EndOfInput) break;
    std::optional<AstSignatureEntry> entry = parse_signature_entry(parser, current.start);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
    // Without a comma the list ends; a second entry then meets the ")".
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after signature")) return std::nullopt;
  return entries;
}

std::optional<AstOperatorFormal> parse_operator_formal(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "input");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "operator formal");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` after pure operator formal")) {
    return std::nullopt;
  }
  std::optional<AstOperatorType> kind = parse_value_class(parser);
  if (!kind) return std::nullopt;
  AstOperatorFormal formal;
  formal.name = std::move(name->text);
  formal.kind = std::move(*kind);
  formal.range = TextRange{keyword->start, previous_token_end(parser)};
  return formal;
}

}  // namespace zentar::lang
