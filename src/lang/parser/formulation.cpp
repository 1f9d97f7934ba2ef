// Authored formulations: weak forms with their binders, constant gauges and
// equalities, and harmonic requests.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/formulation_rules.hpp"

namespace zentar::lang {

namespace {

std::optional<std::string> expect_identifier_text(Parser& parser, std::string_view what) {
  std::optional<Token> token = expect_token(parser, TokenKind::Identifier, what);
  if (!token) return std::nullopt;
  return std::string(token_text(parser, *token));
}

// Identifier ("," Identifier)*, each identifier expected with `what`.
std::optional<std::vector<std::string>> expect_identifier_list(Parser& parser,
                                                               std::string_view what) {
  std::vector<std::string> names;
  while (true) {
    std::optional<std::string> name = expect_identifier_text(parser, what);
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
    if (!at_token(parser, TokenKind::Comma)) return names;
    next_token(parser);
  }
}

// finite SPACE(FIELD, ...);  with `finite` current.
std::optional<formulation_binder::Finite> parse_finite_binder(Parser& parser) {
  next_token(parser);
  formulation_binder::Finite binder;
  std::optional<std::string> space = expect_identifier_text(parser, "finite coordinate space");
  if (!space) return std::nullopt;
  binder.space = std::move(*space);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before finite Fields")) return std::nullopt;
  std::optional<std::vector<std::string>> fields =
      expect_identifier_list(parser, "finite trial Field");
  if (!fields) return std::nullopt;
  binder.fields = std::move(*fields);
  if (!expect_token(parser, TokenKind::RightParen, "`)` after finite Fields")) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after finite binder")) return std::nullopt;
  return binder;
}

// interval NAME(LOWER, UPPER) on PARENT;  with `interval` current.
std::optional<formulation_binder::Interval> parse_interval_binder(Parser& parser) {
  next_token(parser);
  formulation_binder::Interval binder;
  std::optional<std::string> name = expect_identifier_text(parser, "mathematical interval name");
  if (!name) return std::nullopt;
  binder.name = std::move(*name);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before interval endpoints")) {
    return std::nullopt;
  }
  std::optional<std::string> lower = expect_identifier_text(parser, "lower endpoint binder");
  if (!lower) return std::nullopt;
  binder.lower = std::move(*lower);
  if (!expect_token(parser, TokenKind::Comma, "`,` between endpoint binders")) return std::nullopt;
  std::optional<std::string> upper = expect_identifier_text(parser, "upper endpoint binder");
  if (!upper) return std::nullopt;
  binder.upper = std::move(*upper);
  if (!expect_token(parser, TokenKind::RightParen, "`)` after interval endpoints")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "on")) return std::nullopt;
  std::optional<std::string> parent = expect_identifier_text(parser, "parent Domain");
  if (!parent) return std::nullopt;
  binder.parent = std::move(*parent);
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after interval binder")) {
    return std::nullopt;
  }
  return binder;
}

// test NAME : DIMENSION for TRIAL [in REGULARITY] [zero_on B, ...];
std::optional<AstTestFunction> parse_test_declaration(Parser& parser) {
  if (!expect_keyword(parser, "test")) return std::nullopt;
  std::optional<std::string> name = expect_identifier_text(parser, "test-function name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before test dimension")) return std::nullopt;
  std::optional<AstExpression> dimension = parse_dimension_expression(parser, 0);
  if (!dimension) return std::nullopt;
  if (!expect_keyword(parser, "for")) return std::nullopt;
  std::optional<std::string> trial = expect_identifier_text(parser, "trial Field name");
  if (!trial) return std::nullopt;
  std::optional<std::string> regularity;
  if (at_keyword(parser, "in")) {
    next_token(parser);
    regularity = expect_identifier_text(parser, "test regularity");
    if (!regularity) return std::nullopt;
  }
  std::vector<std::string> zero_on;
  if (at_keyword(parser, "zero_on")) {
    next_token(parser);
    std::optional<std::vector<std::string>> boundaries =
        expect_identifier_list(parser, "essential test boundary");
    if (!boundaries) return std::nullopt;
    zero_on = std::move(*boundaries);
  }
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after test declaration")) {
    return std::nullopt;
  }
  return AstTestFunction{std::move(*name), std::move(*trial), std::move(zero_on),
                         std::move(*dimension), std::move(regularity)};
}

std::optional<formulation_binder::Weak> parse_test_binder(Parser& parser) {
  formulation_binder::Weak binder;
  do {
    std::optional<AstTestFunction> test = parse_test_declaration(parser);
    if (!test) return std::nullopt;
    binder.tests.push_back(std::move(*test));
  } while (at_keyword(parser, "test"));
  return binder;
}

std::optional<AstFormulationBinder> parse_weak_binder(Parser& parser) {
  if (at_keyword(parser, "finite")) {
    std::optional<formulation_binder::Finite> finite = parse_finite_binder(parser);
    if (!finite) return std::nullopt;
    return AstFormulationBinder(std::move(*finite));
  }
  if (at_keyword(parser, "interval")) {
    std::optional<formulation_binder::Interval> interval = parse_interval_binder(parser);
    if (!interval) return std::nullopt;
    return AstFormulationBinder(std::move(*interval));
  }
  std::optional<formulation_binder::Weak> tests = parse_test_binder(parser);
  if (!tests) return std::nullopt;
  return AstFormulationBinder(std::move(*tests));
}

// gauge FIELD { reference L = R; compatibility L = R; }  with `gauge` current.
std::optional<AstGauge> parse_gauge(Parser& parser) {
  next_token(parser);
  std::optional<std::string> field = expect_identifier_text(parser, "constant-gauge Field");
  if (!field) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before gauge conditions")) {
    return std::nullopt;
  }
  std::optional<AstExpressionPair> reference = parse_gauge_condition(parser, "reference");
  if (!reference) return std::nullopt;
  std::optional<AstExpressionPair> compatibility = parse_gauge_condition(parser, "compatibility");
  if (!compatibility) return std::nullopt;
  if (!expect_token(parser, TokenKind::RightBrace, "`}` after gauge conditions")) {
    return std::nullopt;
  }
  return AstGauge{std::move(*field), std::move(*reference), std::move(*compatibility)};
}

}  // namespace

std::optional<AstExpressionPair> parse_gauge_condition(Parser& parser, std::string_view keyword) {
  if (!expect_keyword(parser, keyword)) return std::nullopt;
  std::optional<AstExpression> left = parse_expression(parser, 0);
  if (!left) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` in gauge condition")) return std::nullopt;
  std::optional<AstExpression> right = parse_expression(parser, 0);
  if (!right) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after gauge condition")) {
    return std::nullopt;
  }
  return AstExpressionPair(std::move(*left), std::move(*right));
}

std::optional<AstFormulation> parse_formulation(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "form");
  if (!keyword) return std::nullopt;
  // A plain identifier: a formulation name takes no notation island.
  std::optional<std::string> name = expect_identifier_text(parser, "Formulation name");
  if (!name) return std::nullopt;
  if (!expect_keyword(parser, "for")) return std::nullopt;
  std::optional<std::vector<std::string>> relations =
      expect_identifier_list(parser, "Formulation Relation");
  if (!relations) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before authored Formulation")) {
    return std::nullopt;
  }
  if (at_keyword(parser, "harmonic")) {
    return parse_harmonic_request(parser, keyword->start, std::move(*name), std::move(*relations));
  }
  std::optional<AstFormulationBinder> binder = parse_weak_binder(parser);
  if (!binder) return std::nullopt;
  std::optional<AstGauge> gauge;
  if (at_keyword(parser, "gauge")) {
    gauge = parse_gauge(parser);
    if (!gauge) return std::nullopt;
  }
  std::vector<AstExpressionPair> equations;
  // At least one equality: an immediate "}" fails in the expression rule.
  do {
    std::optional<AstExpression> left = parse_expression(parser, 0);
    if (!left) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` in authored Formulation")) {
      return std::nullopt;
    }
    std::optional<AstExpression> right = parse_expression(parser, 0);
    if (!right) return std::nullopt;
    if (!expect_token(parser, TokenKind::Semicolon, "`;` after authored Formulation equality")) {
      return std::nullopt;
    }
    equations.emplace_back(std::move(*left), std::move(*right));
  } while (!at_token(parser, TokenKind::RightBrace));
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after authored Formulation equalities");
  if (!close) return std::nullopt;
  AstFormulation formulation;
  formulation.name = std::move(*name);
  formulation.binder = std::move(*binder);
  formulation.relations = std::move(*relations);
  formulation.equations = std::move(equations);
  formulation.gauge = std::move(gauge);
  formulation.range = TextRange{keyword->start, close->end};
  return formulation;
}

}  // namespace zentar::lang
