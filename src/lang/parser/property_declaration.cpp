// Property contracts, property releases and material compositions.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/decimal.hpp"
#include "lang/parser/property_rules.hpp"
#include "lang/parser/top_level_rules.hpp"

namespace zentar::lang {

namespace {

// The coherent-SI scale of a release whose source unit is not written.
AstExpression unit_scale(TextRange range) {
  DecimalResult<DecimalLiteral> one = parse_exact_decimal("1");
  AstExpressionKind kind = expr::Number{one ? std::move(*one) : DecimalLiteral{}};
  AstResult<AstExpression> checked = new_checked_expression(kind, range.start, range.end);
  // "1" at the range of an already parsed node always passes the checks.
  return checked ? std::move(*checked) : make_expression(std::move(kind), range);
}

// KEYWORD NAME-PATH ";"
std::optional<NamePath> keyword_path_clause(Parser& parser, std::string_view keyword,
                                            std::string_view what, std::string_view semicolon) {
  if (!expect_keyword(parser, keyword)) return std::nullopt;
  std::optional<NamePath> path = expect_name_path(parser, what);
  if (!path) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, semicolon)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<ParsedPropertyDeclaration> parse_property_declaration(Parser& parser,
                                                                    std::uint32_t start,
                                                                    bool is_public) {
  next_token(parser);  // "property"
  if (at_keyword(parser, "contract")) {
    std::optional<AstPropertyContract> contract = parse_property_contract(parser, start, is_public);
    if (!contract) return std::nullopt;
    return ParsedPropertyDeclaration(std::move(*contract));
  }
  if (at_keyword(parser, "release")) {
    std::optional<AstPropertyRelease> release = parse_property_release(parser, start, is_public);
    if (!release) return std::nullopt;
    return ParsedPropertyDeclaration(std::move(*release));
  }
  error_at_current(parser, "expected `contract` or `release` after `property`");
  return std::nullopt;
}

std::optional<AstPropertyContract> parse_property_contract(Parser& parser, std::uint32_t start,
                                                           bool is_public) {
  next_token(parser);  // "contract"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "property contract name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before property inputs")) {
    return std::nullopt;
  }
  std::vector<AstPropertyInput> inputs;
  while (!at_token(parser, TokenKind::RightParen)) {
    if (!expect_keyword(parser, "input")) return std::nullopt;
    std::optional<DeclarationName> input =
        parse_declaration_name(parser, "independent property input");
    if (!input) return std::nullopt;
    if (!expect_token(parser, TokenKind::Colon, "`:` before property input type")) {
      return std::nullopt;
    }
    std::optional<AstType> type = parse_value_type(parser, 0);
    if (!type) return std::nullopt;
    inputs.push_back(AstPropertyInput{std::move(input->text), std::move(*type)});
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after property inputs")) {
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Colon, "`:` before property result type")) {
    return std::nullopt;
  }
  std::optional<AstType> result = parse_value_type(parser, 0);
  if (!result) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before property profile")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "derivatives")) return std::nullopt;
  DerivativeProfile profile = DerivativeProfile::ValueOnly;
  if (at_keyword(parser, "first_partials")) {
    next_token(parser);
    profile = DerivativeProfile::FirstPartials;
  } else if (at_keyword(parser, "first_open_intervals")) {
    next_token(parser);
    profile = DerivativeProfile::FirstOpenIntervals;
  } else if (!expect_keyword(parser, "value_only")) {
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after property derivative profile")) {
    return std::nullopt;
  }
  std::optional<NamePath> branch;
  if (at_keyword(parser, "branch")) {
    branch = keyword_path_clause(parser, "branch", "property branch", "`;` after property branch");
    if (!branch) return std::nullopt;
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after property contract");
  if (!close) return std::nullopt;
  AstPropertyContract contract;
  contract.name = std::move(name->text);
  contract.result = std::move(*result);
  contract.inputs = std::move(inputs);
  contract.derivatives = profile;
  contract.branch = std::move(branch);
  contract.range = TextRange{start, close->end};
  contract.is_public = is_public;
  return contract;
}

std::optional<AstPropertyRelease> parse_property_release(Parser& parser, std::uint32_t start,
                                                         bool is_public) {
  next_token(parser);  // "release"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "property release name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before property contract")) {
    return std::nullopt;
  }
  std::optional<NamePath> contract = expect_name_path(parser, "property contract name");
  if (!contract) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` after property release contract")) {
    return std::nullopt;
  }
  std::optional<ReleaseSource> source;
  std::optional<AstExpression> source_unit;
  std::optional<AstExpression> scale;
  std::optional<AstExpression> validity;
  if (at_keyword(parser, "table")) {
    std::optional<core::Box<AstPropertyTable>> table = parse_property_table(parser);
    if (!table) return std::nullopt;
    source_unit = (*table)->value;
    scale = unit_scale((*table)->range);
    source.emplace(release_source::Table{std::move(*table)});
  } else {
    if (!expect_keyword(parser, "analytic")) return std::nullopt;
    if (!expect_token(parser, TokenKind::LeftBrace, "`{` after analytic")) return std::nullopt;
    if (!expect_keyword(parser, "value")) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` after analytic value")) {
      return std::nullopt;
    }
    std::optional<AstExpression> value = parse_expression(parser, 0);
    if (!value) return std::nullopt;
    if (!expect_token(parser, TokenKind::Semicolon, "`;` after analytic value")) {
      return std::nullopt;
    }
    if (at_keyword(parser, "source_unit")) {
      next_token(parser);
      if (!expect_token(parser, TokenKind::Colon, "`:` before source unit dimension")) {
        return std::nullopt;
      }
      source_unit = parse_dimension_expression(parser, 0);
      if (!source_unit) return std::nullopt;
      if (!expect_token(parser, TokenKind::Equals, "`=` before coherent-SI scale")) {
        return std::nullopt;
      }
      scale = parse_expression(parser, 0);
      if (!scale) return std::nullopt;
      if (!expect_token(parser, TokenKind::Semicolon, "`;` after source unit")) {
        return std::nullopt;
      }
    } else {
      scale = unit_scale(value->range);
    }
    if (!expect_token(parser, TokenKind::RightBrace, "`}` after analytic body")) {
      return std::nullopt;
    }
    if (!expect_keyword(parser, "validity")) return std::nullopt;
    std::optional<std::optional<AstExpression>> condition = parse_validity(parser);
    if (!condition) return std::nullopt;
    if (!expect_token(parser, TokenKind::Semicolon, "`;` after validity")) return std::nullopt;
    validity = std::move(*condition);
    source.emplace(release_source::Analytic{std::move(*value)});
  }
  if (!expect_keyword(parser, "outside")) return std::nullopt;
  if (!expect_keyword(parser, "reject")) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after outside-domain policy")) {
    return std::nullopt;
  }
  std::optional<NamePath> branch =
      keyword_path_clause(parser, "branch", "release branch", "`;` after release branch");
  if (!branch) return std::nullopt;
  std::optional<NamePath> citation =
      keyword_path_clause(parser, "citation", "citation identity", "`;` after citation");
  if (!citation) return std::nullopt;
  std::optional<NamePath> license =
      keyword_path_clause(parser, "license", "license identity", "`;` after license");
  if (!license) return std::nullopt;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after property release");
  if (!close) return std::nullopt;
  AstPropertyRelease release;
  release.name = std::move(name->text);
  release.contract = std::move(*contract);
  release.source = std::move(*source);
  release.validity = std::move(validity);
  release.branch = std::move(*branch);
  release.source_unit = std::move(source_unit);
  release.scale = std::move(*scale);
  release.citation = std::move(*citation);
  release.license = std::move(*license);
  release.range = TextRange{start, close->end};
  release.is_public = is_public;
  return release;
}

std::optional<AstMaterial> parse_material_composition(Parser& parser, std::uint32_t start,
                                                      bool is_public) {
  next_token(parser);  // "material"
  if (!expect_keyword(parser, "composition")) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "material composition name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` after material composition name")) {
    return std::nullopt;
  }
  std::vector<AstMaterialBinding> bindings;
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    std::optional<Token> keyword = expect_keyword(parser, "property");
    if (!keyword) return std::nullopt;
    std::optional<Token> requirement =
        expect_token(parser, TokenKind::Identifier, "public property requirement name");
    if (!requirement) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` in property binding")) return std::nullopt;
    std::optional<NamePath> release = expect_name_path(parser, "property release name");
    if (!release) return std::nullopt;
    std::optional<Token> semicolon =
        expect_token(parser, TokenKind::Semicolon, "`;` after material property binding");
    if (!semicolon) return std::nullopt;
    AstMaterialBinding binding;
    binding.name = std::string(token_text(parser, *requirement));
    binding.release = std::move(*release);
    binding.range = TextRange{keyword->start, semicolon->end};
    bindings.push_back(std::move(binding));
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after material composition");
  if (!close) return std::nullopt;
  AstMaterial material;
  material.name = std::move(name->text);
  material.bindings = std::move(bindings);
  material.range = TextRange{start, close->end};
  material.is_public = is_public;
  return material;
}

}  // namespace zentar::lang
