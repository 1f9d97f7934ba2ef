// Harmonic requests: the fixed options, then excitations of original inputs
// and amplitude Fields of original unknowns.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/formulation_rules.hpp"

namespace zentar::lang {

namespace {

constexpr std::string_view kBadOption = "unknown or repeated harmonic option";

// The options that were given, and the one that is stored.
struct HarmonicOptions {
  std::optional<AstExpression> angular_frequency;
  bool convention = false;
  bool normalization = false;
};

// NAME = VALUE; false after an error.
bool parse_harmonic_option(Parser& parser, HarmonicOptions& options) {
  std::optional<Token> option = expect_token(parser, TokenKind::Identifier, "harmonic option");
  if (!option) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` in harmonic option")) return false;
  // Each option admits one value at most once; only the frequency is kept.
  const std::string_view name = token_text(parser, *option);
  if (name == "convention" && !options.convention) {
    options.convention = true;
    return expect_keyword(parser, "negative_exponential").has_value();
  }
  if (name == "normalization" && !options.normalization) {
    options.normalization = true;
    return expect_keyword(parser, "peak").has_value();
  }
  if (name == "angular_frequency" && !options.angular_frequency) {
    options.angular_frequency = parse_expression(parser, 0);
    return options.angular_frequency.has_value();
  }
  push_syntax_error(parser, *option, kBadOption);
  return false;
}

// excitation INPUT = AMPLITUDE;  with `excitation` current.
std::optional<AstExcitation> parse_excitation(Parser& parser) {
  next_token(parser);
  std::optional<Token> input = expect_token(parser, TokenKind::Identifier, "original input");
  if (!input) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before excitation amplitude")) {
    return std::nullopt;
  }
  std::optional<AstExpression> amplitude = parse_expression(parser, 0);
  if (!amplitude) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after excitation")) return std::nullopt;
  return AstExcitation{std::string(token_text(parser, *input)), std::move(*amplitude)};
}

// amplitude FIELD-DECLARATION for UNKNOWN;  with `amplitude` current. The
// declaration's range runs from `amplitude` to the ";".
std::optional<AstAmplitudeMapping> parse_amplitude(Parser& parser) {
  const Token keyword = next_token(parser);
  std::optional<AstFieldDeclaration> field =
      parse_field_declaration(parser, keyword.start, FieldRole::Variable, false);
  if (!field) return std::nullopt;
  if (field->clock) {
    error_at_current(parser, "harmonic amplitudes have no temporal activation");
    return std::nullopt;
  }
  if (!expect_keyword(parser, "for")) return std::nullopt;
  std::optional<Token> unknown = expect_token(parser, TokenKind::Identifier, "original unknown");
  if (!unknown) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after amplitude");
  if (!semicolon) return std::nullopt;
  field->range = TextRange{keyword.start, semicolon->end};
  return AstAmplitudeMapping{std::move(*field), std::string(token_text(parser, *unknown))};
}

}  // namespace

std::optional<AstFormulation> parse_harmonic_request(Parser& parser, std::uint32_t start,
                                                     std::string name,
                                                     std::vector<std::string> relations) {
  if (!expect_keyword(parser, "harmonic")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before harmonic options")) {
    return std::nullopt;
  }
  HarmonicOptions options;
  while (true) {
    if (!parse_harmonic_option(parser, options)) return std::nullopt;
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after harmonic options")) {
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after harmonic request")) {
    return std::nullopt;
  }
  if (!options.angular_frequency || !options.convention || !options.normalization) {
    error_at_current(parser, "harmonic requires angular_frequency, convention and normalization");
    return std::nullopt;
  }
  formulation_binder::Harmonic harmonic{std::move(*options.angular_frequency), {}, {}};
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    if (at_keyword(parser, "excitation")) {
      std::optional<AstExcitation> excitation = parse_excitation(parser);
      if (!excitation) return std::nullopt;
      harmonic.excitations.push_back(std::move(*excitation));
    } else if (at_keyword(parser, "amplitude")) {
      std::optional<AstAmplitudeMapping> amplitude = parse_amplitude(parser);
      if (!amplitude) return std::nullopt;
      harmonic.amplitudes.push_back(std::move(*amplitude));
    } else {
      error_at_current(parser, "expected `excitation` or `amplitude` in harmonic request");
      return std::nullopt;
    }
  }
  if (harmonic.amplitudes.empty()) {
    error_at_current(parser, "harmonic request requires amplitude mappings");
    return std::nullopt;
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after harmonic request");
  if (!close) return std::nullopt;
  AstFormulation formulation;
  formulation.name = std::move(name);
  formulation.binder = std::move(harmonic);
  formulation.relations = std::move(relations);
  formulation.range = TextRange{start, close->end};
  return formulation;
}

}  // namespace zentar::lang
