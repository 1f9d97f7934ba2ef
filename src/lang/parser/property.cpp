// The validity clause of an analytic property release and the exact table
// of a tabulated one.

#include <optional>
#include <string>
#include <utility>

#include "core/expected.hpp"
#include "lang/parser/property_rules.hpp"

namespace zentar::lang {

namespace {

constexpr std::string_view kPolicySemicolon = "`;` after exact table policy";

// The only admissible policy set of an exact table, in its fixed order.
struct TablePolicy {
  std::string_view word;
  std::string_view value;
};
constexpr TablePolicy kTablePolicies[] = {
    {"interpolation", "piecewise_affine"}, {"preprocessing", "identity"},     {"missing", "reject"},
    {"knot_derivative", "reject"},         {"endpoint_derivative", "reject"},
};

// NAME ":" DIMENSION ";" after the line's keyword.
struct TableColumn {
  DeclarationName name;
  AstExpression dimension;
};
std::optional<TableColumn> parse_table_column(Parser& parser, std::string_view keyword,
                                              std::string_view name_what,
                                              std::string_view colon_what,
                                              std::string_view semicolon_what) {
  if (!expect_keyword(parser, keyword)) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, name_what);
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, colon_what)) return std::nullopt;
  std::optional<AstExpression> dimension = parse_dimension_expression(parser, 0);
  if (!dimension) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, semicolon_what)) return std::nullopt;
  return TableColumn{std::move(*name), std::move(*dimension)};
}

// X in [LO, HI], the desugared form (X >= LO) and (X <= HI).
std::optional<std::optional<AstExpression>> parse_validity_interval(Parser& parser) {
  std::optional<DeclarationName> input = parse_declaration_name(parser, "validity input");
  if (!input) return std::nullopt;
  if (!expect_keyword(parser, "in")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBracket, "`[` before validity interval")) {
    return std::nullopt;
  }
  std::optional<AstExpression> lower = parse_expression(parser, 0);
  if (!lower) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` between validity endpoints")) {
    return std::nullopt;
  }
  std::optional<AstExpression> upper = parse_expression(parser, 0);
  if (!upper) return std::nullopt;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBracket, "`]` after validity interval");
  if (!close) return std::nullopt;

  // The two added levels can push a bound that is already near the height
  // limit over it, so every step is checked and reported at the "]".
  const TextRange range{input->range.start, close->end};
  auto build = [&]() -> AstResult<AstExpression> {
    AstExpression name = ZT_TRY(new_checked_expression(expr::Name{std::move(input->text)},
                                                       input->range.start, input->range.end));
    AstExpression at_least = ZT_TRY(
        validity_comparison(AstBinaryOperator::GreaterEqual, name, std::move(*lower), range));
    AstExpression at_most = ZT_TRY(validity_comparison(AstBinaryOperator::LessEqual,
                                                       std::move(name), std::move(*upper), range));
    return validity_comparison(AstBinaryOperator::And, std::move(at_least), std::move(at_most),
                               range);
  };
  AstResult<AstExpression> condition = build();
  if (!condition) {
    push_syntax_error(parser, *close, condition.error().message);
    return std::nullopt;
  }
  return std::optional<AstExpression>(std::move(*condition));
}

}  // namespace

AstResult<AstExpression> validity_comparison(AstBinaryOperator op, AstExpression left,
                                             AstExpression right, TextRange range) {
  return new_checked_expression(
      expr::Binary{op, core::Box<AstExpression>(std::move(left)), core::Box<AstExpression>(std::move(right))},
      range.start, range.end);
}

std::optional<std::optional<AstExpression>> parse_validity(Parser& parser) {
  if (at_keyword(parser, "unconditional")) {
    next_token(parser);
    return std::optional<AstExpression>();
  }
  // The interval form is chosen on the second token alone, whatever the
  // first one is.
  peek_token(parser);
  std::optional<Token> second = peek_second_token(parser);
  if (second && token_text(parser, *second) == "in") return parse_validity_interval(parser);
  std::optional<AstExpression> condition = parse_expression(parser, 0);
  if (!condition) return std::nullopt;
  return std::optional<AstExpression>(std::move(*condition));
}

std::optional<core::Box<AstPropertyTable>> parse_property_table(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "table");
  if (!keyword) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` after table")) return std::nullopt;
  if (!expect_keyword(parser, "data")) return std::nullopt;
  std::optional<NamePath> asset = expect_name_path(parser, "exact table asset");
  if (!asset) return std::nullopt;
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after table asset")) return std::nullopt;
  std::optional<TableColumn> axis = parse_table_column(
      parser, "axis", "table input", "`:` after table input", "`;` after table axis");
  if (!axis) return std::nullopt;
  std::optional<TableColumn> column = parse_table_column(
      parser, "value", "table result column", "`:` after result column", "`;` after result column");
  if (!column) return std::nullopt;
  for (const TablePolicy& policy : kTablePolicies) {
    if (!expect_keyword(parser, policy.word)) return std::nullopt;
    if (!expect_keyword(parser, policy.value)) return std::nullopt;
    if (!expect_token(parser, TokenKind::Semicolon, kPolicySemicolon)) return std::nullopt;
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightBrace, "`}` after table");
  if (!close) return std::nullopt;

  if (!expect_keyword(parser, "validity")) return std::nullopt;
  std::optional<DeclarationName> input = parse_declaration_name(parser, "validity input");
  if (!input) return std::nullopt;
  if (input->text != axis->name.text) {
    error_at_current(parser, "validity must name the exact table input");
    return std::nullopt;
  }
  if (!expect_keyword(parser, "in")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBracket, "`[` before table validity")) {
    return std::nullopt;
  }
  std::optional<AstExpression> lower = parse_expression(parser, 0);
  if (!lower) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` between validity endpoints")) {
    return std::nullopt;
  }
  std::optional<AstExpression> upper = parse_expression(parser, 0);
  if (!upper) return std::nullopt;
  if (!expect_token(parser, TokenKind::RightBracket, "`]` after table validity")) {
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Semicolon, "`;` after table validity")) {
    return std::nullopt;
  }
  return core::Box<AstPropertyTable>(AstPropertyTable{
      std::move(*asset), std::move(axis->name.text), std::move(axis->dimension),
      std::move(column->name.text), std::move(column->dimension),
      std::pair<AstExpression, AstExpression>(std::move(*lower), std::move(*upper)),
      TextRange{keyword->start, close->end}});
}

}  // namespace zentar::lang
