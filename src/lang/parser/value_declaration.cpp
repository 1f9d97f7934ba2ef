// Body declarations whose payload is a value: model Parameters, Observables,
// coordinates, aliases (`let`) and index sets.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/body_items.hpp"
#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {
using definition::optional_named_clause;
using definition::OptionalName;
}  // namespace

std::optional<AstModelParameter> parse_parameter_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "parameter");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "declaration name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before dimension")) return std::nullopt;
  std::optional<AstType> kind = parse_value_type(parser, 0);
  if (!kind) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before value")) return std::nullopt;
  std::optional<AstExpression> value = parse_expression(parser, 0);
  if (!value) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after declaration");
  if (!semicolon) return std::nullopt;
  AstModelParameter parameter;
  parameter.name = std::move(name->text);
  parameter.kind = std::move(*kind);
  parameter.value = std::move(*value);
  parameter.range = TextRange{keyword->start, semicolon->end};
  return parameter;
}

std::optional<AstObservable> parse_observable_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "observable");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "declaration name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before dimension")) return std::nullopt;
  std::optional<AstType> kind = parse_value_type(parser, 0);
  if (!kind) return std::nullopt;
  OptionalName support = optional_named_clause(parser, "on", "Observable output support");
  if (!support.ok) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before value")) return std::nullopt;
  std::optional<AstExpression> value = parse_expression(parser, 0);
  if (!value) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after declaration");
  if (!semicolon) return std::nullopt;
  AstObservable observable;
  observable.name = std::move(name->text);
  observable.kind = std::move(*kind);
  observable.domain = definition::name_text(support.name);
  observable.value = std::move(*value);
  observable.range = TextRange{keyword->start, semicolon->end};
  return observable;
}

std::optional<AstLet> parse_coordinate_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "coordinate");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "coordinate name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before coordinate dimension")) {
    return std::nullopt;
  }
  std::optional<AstType> kind = parse_value_type(parser, 0);
  if (!kind) return std::nullopt;
  if (!expect_keyword(parser, "on")) return std::nullopt;
  std::optional<definition::PlainName> support =
      definition::expect_plain_name(parser, "coordinate support");
  if (!support) return std::nullopt;
  if (!expect_keyword(parser, "from")) return std::nullopt;
  std::optional<AstExpression> factor = parse_expression(parser, 0);
  if (!factor) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after coordinate declaration");
  if (!semicolon) return std::nullopt;
  AstResult<AstLet> coordinate =
      new_coordinate(std::move(name->text), std::move(*kind), std::move(support->text),
                     std::move(*factor), TextRange{keyword->start, semicolon->end});
  if (!coordinate) {
    push_syntax_error(parser, *semicolon, coordinate.error().message);
    return std::nullopt;
  }
  return std::move(*coordinate);
}

std::optional<AstLet> parse_let_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "let");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "alias name");
  if (!name) return std::nullopt;
  std::optional<AstType> kind;
  if (at_token(parser, TokenKind::Colon)) {
    next_token(parser);
    kind = parse_value_type(parser, 0);
    if (!kind) return std::nullopt;
  }
  OptionalName support = optional_named_clause(parser, "on", "let support assertion");
  if (!support.ok) return std::nullopt;
  OptionalName clock = optional_named_clause(parser, "at", "let activation assertion");
  if (!clock.ok) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before alias expression")) {
    return std::nullopt;
  }
  std::optional<AstExpression> value = parse_expression(parser, 0);
  if (!value) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after declaration");
  if (!semicolon) return std::nullopt;
  AstLet alias;
  alias.name = std::move(name->text);
  alias.kind = std::move(kind);
  alias.support = definition::name_text(support.name);
  if (clock.name) {
    alias.clock = clock.name->text;
    alias.clock_range = clock.name->range;
  }
  alias.value = std::move(*value);
  alias.range = TextRange{keyword->start, semicolon->end};
  return alias;
}

std::optional<AstLet> parse_index_set(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "indexset");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "index set name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before index set definition")) {
    return std::nullopt;
  }
  if (!expect_keyword(parser, "range")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before index set extent")) {
    return std::nullopt;
  }
  std::optional<AstExpression> extent = parse_expression(parser, 0);
  if (!extent) return std::nullopt;
  if (!expect_token(parser, TokenKind::RightParen, "`)` after index set extent")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after index set");
  if (!semicolon) return std::nullopt;
  // The definition is the call range(EXTENT), spanning the whole declaration.
  const TextRange range{keyword->start, semicolon->end};
  std::vector<AstExpression> arguments;
  arguments.push_back(std::move(*extent));
  AstLet index_set;
  index_set.name = std::move(name->text);
  index_set.value = make_expression(expr::Call{name_path_from_segment("range", range),
                                               call_args::Positional{std::move(arguments)}},
                                    range);
  index_set.range = range;
  return index_set;
}

}  // namespace zentar::lang
