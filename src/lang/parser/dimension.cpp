// Number literals and dimension expressions: "1", dimension names, products,
// quotients and exact integer or rational powers.

#include <algorithm>
#include <string>
#include <utility>

#include "lang/ast/decimal.hpp"
#include "lang/parser/expression_internal.hpp"

namespace zentar::lang {

namespace {

constexpr std::string_view kDimensionFormMessage =
    "dimension must use `1`, dimension names, products, quotients, and exact rational powers";
constexpr std::string_view kDimensionHeightMessage =
    "source resource limit exceeded: dimension tree exceeds 256 levels";

// Whether a node over sub-trees at most `tallest` high stays within the
// level limit; records the limit error at the current token otherwise.
bool dimension_height_ok(Parser& parser, std::uint32_t tallest) {
  if (tallest < kMaxDimensionHeight) return true;
  error_at_current(parser, kDimensionHeightMessage);
  return false;
}

AstExpression binary(AstBinaryOperator op, AstExpression left, AstExpression right) {
  TextRange range{left.range.start, right.range.end};
  return make_expression(
      expr::Binary{op, core::Box<AstExpression>(std::move(left)), core::Box<AstExpression>(std::move(right))},
      range);
}

// Texts such as "1.0" and the digits of an exponent are always exact
// decimals.
DecimalLiteral known_decimal(std::string_view text) {
  DecimalResult<DecimalLiteral> value = parse_exact_decimal(text);
  return value ? std::move(*value) : DecimalLiteral{};
}

// `height` receives the height of the result: 2 with a `-`, else 1.
std::optional<AstExpression> parse_dimension_exponent(Parser& parser, bool is_signed,
                                                      std::uint32_t& height) {
  const std::uint32_t start = peek_token(parser).start;
  bool negative = false;
  if (is_signed) {
    TokenKind kind = peek_token(parser).kind;
    if (kind == TokenKind::Plus || kind == TokenKind::Minus) {
      negative = kind == TokenKind::Minus;
      next_token(parser);
    }
  }
  std::optional<Token> number = expect_token(
      parser, TokenKind::Number, "integer dimension exponent with positive denominator");
  if (!number) return std::nullopt;
  std::string_view text = token_text(parser, *number);
  if (text.size() > kMaxDimensionExponentBytes) {
    push_syntax_error(parser, *number,
                      "source resource limit exceeded: dimension exponent token exceeds 256 bytes");
    return std::nullopt;
  }
  // At most 256 digits: the running value is capped before it could wrap.
  std::uint64_t value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kMaxDimensionExponent) {
      ok = false;
      break;
    }
  }
  if (!ok || (!is_signed && value == 0)) {
    push_syntax_error(parser, *number,
                      "dimension exponent requires integer tokens bounded by 2147483647 and a "
                      "positive denominator");
    return std::nullopt;
  }
  AstExpression literal =
      make_expression(expr::Number{known_decimal(std::to_string(value))}, token_range(*number));
  height = negative ? 2 : 1;
  if (negative) {
    return make_expression(
        expr::Unary{AstUnaryOperator::Neg, core::Box<AstExpression>(std::move(literal))},
        TextRange{start, number->end});
  }
  literal.range.start = start;
  return literal;
}

// A dimension name of one or more segments; the identifier is current.
[[gnu::noinline]] std::optional<AstExpression> parse_dimension_name(Parser& parser) {
  Token token = next_token(parser);
  std::optional<NamePath> path = finish_name_path(parser, token, "dimension name");
  if (!path) return std::nullopt;
  if (path->segment_count() == 1) {
    return make_expression(expr::Name{std::string(token_text(parser, token))}, token_range(token));
  }
  TextRange range = path->range;
  return make_expression(expr::Path{std::move(*path)}, range);
}

// The dimensionless `1`; a Number is current.
[[gnu::noinline]] std::optional<AstExpression> parse_dimension_one(Parser& parser) {
  Token token = peek_token(parser);
  if (token_text(parser, token) != "1") {
    error_at_current(parser, kDimensionFormMessage);
    return std::nullopt;
  }
  next_token(parser);
  return make_expression(expr::Number{known_decimal("1.0")}, token_range(token));
}

// An optional `^` exponent after a base of height `height`; builds the power
// in place and updates `height`. Not recursive.
[[gnu::noinline]] bool parse_dimension_power(Parser& parser, AstExpression& base,
                                             std::uint32_t& height) {
  if (peek_token(parser).kind != TokenKind::Caret) return true;
  next_token(parser);
  std::optional<AstExpression> exponent;
  std::uint32_t exponent_height = 1;
  Token open = peek_token(parser);
  if (open.kind == TokenKind::LeftParen) {
    next_token(parser);
    std::optional<AstExpression> numerator =
        parse_dimension_exponent(parser, true, exponent_height);
    if (!numerator) return false;
    if (!expect_token(parser, TokenKind::Slash, "`/` in rational dimension exponent")) {
      return false;
    }
    std::uint32_t denominator_height = 1;
    std::optional<AstExpression> denominator =
        parse_dimension_exponent(parser, false, denominator_height);
    if (!denominator) return false;
    std::optional<Token> close =
        expect_token(parser, TokenKind::RightParen, "`)` after rational dimension exponent");
    if (!close) return false;
    exponent = binary(AstBinaryOperator::Div, std::move(*numerator), std::move(*denominator));
    exponent->range = TextRange{open.start, close->end};
    exponent_height += 1;
  } else {
    exponent = parse_dimension_exponent(parser, true, exponent_height);
    if (!exponent) return false;
  }
  const std::uint32_t tallest = std::max(height, exponent_height);
  if (!dimension_height_ok(parser, tallest)) return false;
  base = binary(AstBinaryOperator::Pow, std::move(base), std::move(*exponent));
  height = tallest + 1;
  return true;
}

// The frames on the recursive path (factor, parenthesised dimension,
// expression) hold little: names, numbers, powers and products are read and
// built in functions that are not on it.
std::optional<AstExpression> parse_dimension_factor(Parser& parser, std::uint32_t depth,
                                                    std::uint32_t& height) {
  std::optional<AstExpression> base;
  height = 1;
  switch (peek_token(parser).kind) {
    case TokenKind::Identifier:
      base = parse_dimension_name(parser);
      break;
    case TokenKind::Number:
      base = parse_dimension_one(parser);
      break;
    case TokenKind::LeftParen: {
      if (depth >= kMaxDimensionDepth) {
        error_at_current(parser, "source resource limit exceeded: dimension nesting exceeds 256");
        return std::nullopt;
      }
      const std::uint32_t start = next_token(parser).start;
      base = parse_dimension_expression(parser, depth + 1, height);
      if (!base) return std::nullopt;
      std::optional<Token> close =
          expect_token(parser, TokenKind::RightParen, "`)` after dimension");
      if (!close) return std::nullopt;
      base->range = TextRange{start, close->end};
      break;
    }
    default:
      error_at_current(parser, kDimensionFormMessage);
      return std::nullopt;
  }
  if (!base || !parse_dimension_power(parser, *base, height)) return std::nullopt;
  return base;
}

[[gnu::noinline]] void fold_product(AstExpression& left, TokenKind kind, AstExpression& right) {
  left = binary(kind == TokenKind::Star ? AstBinaryOperator::Mul : AstBinaryOperator::Div,
                std::move(left), std::move(right));
}

}  // namespace

std::optional<AstExpression> parse_dimension_expression(Parser& parser, std::uint32_t depth,
                                                        std::uint32_t& height) {
  std::optional<AstExpression> left = parse_dimension_factor(parser, depth, height);
  if (!left) return std::nullopt;
  for (;;) {
    TokenKind kind = peek_token(parser).kind;
    if (kind != TokenKind::Star && kind != TokenKind::Slash) return left;
    next_token(parser);
    std::uint32_t right_height = 1;
    std::optional<AstExpression> right = parse_dimension_factor(parser, depth, right_height);
    if (!right) return std::nullopt;
    const std::uint32_t tallest = std::max(height, right_height);
    if (!dimension_height_ok(parser, tallest)) return std::nullopt;
    fold_product(*left, kind, *right);
    height = tallest + 1;
  }
}

std::optional<AstExpression> parse_dimension_expression(Parser& parser, std::uint32_t depth) {
  std::uint32_t height = 1;
  return parse_dimension_expression(parser, depth, height);
}

std::optional<AstExpression> parse_number_literal(Parser& parser, std::uint64_t& height) {
  height = 1;
  Token number = next_token(parser);
  DecimalResult<DecimalLiteral> value = parse_exact_decimal(token_text(parser, number));
  if (!value) {
    push_syntax_error(parser, number, decimal_error_text(value.error()));
    return std::nullopt;
  }
  if (peek_token(parser).kind == TokenKind::LeftBracket) {
    next_token(parser);
    std::uint32_t unit_height = 1;
    std::optional<AstExpression> unit = parse_dimension_expression(parser, 0, unit_height);
    if (!unit) return std::nullopt;
    // The quantity node stands one level above its unit.
    if (unit_height >= kMaxExpressionHeight) {
      error_at_current(parser, parser_detail::kTreeHeightMessage);
      return std::nullopt;
    }
    height = unit_height + 1;
    std::optional<Token> close =
        expect_token(parser, TokenKind::RightBracket, "`]` after input unit");
    if (!close) return std::nullopt;
    return make_expression(expr::Quantity{std::move(*value), core::Box<AstExpression>(std::move(*unit))},
                           TextRange{number.start, close->end});
  }
  if (parser.context_flag) {
    height = 2;
    AstExpression unit = make_expression(expr::Number{known_decimal("1.0")}, token_range(number));
    return make_expression(expr::Quantity{std::move(*value), core::Box<AstExpression>(std::move(unit))},
                           token_range(number));
  }
  return make_expression(expr::Number{std::move(*value)}, token_range(number));
}

}  // namespace zentar::lang
