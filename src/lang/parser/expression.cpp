// The expression grammar: one binding-power loop for the infix operators,
// postfix member access and indexing, prefix `-` and `not`, conditionals,
// Boolean, array and tuple literals, and the name forms.
//
// Two bounds keep a hostile source from exhausting the stack: at most 256
// parse_expression calls may be active at once (Parser::depth), and no tree
// may be higher than 256 levels (checked on every node built here). See
// expression_internal.hpp for how the frames on the recursive path are kept
// small.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lang/lexer/token.hpp"
#include "lang/parser/expression_internal.hpp"

namespace zentar::lang {

using parser_detail::kTreeHeightMessage;
using parser_detail::make_sized;
using parser_detail::parse_sized_expression;
using parser_detail::SizedExpression;
using parser_detail::SizedPtr;
using parser_detail::take_box;

namespace parser_detail {

SizedPtr make_sized(AstExpressionKind&& kind, TextRange range, std::uint64_t height) {
  return std::make_unique<SizedExpression>(
      SizedExpression{make_expression(std::move(kind), range), height});
}

core::Box<AstExpression> take_box(SizedPtr& part) {
  return core::Box<AstExpression>(std::move(part->expression));
}

}  // namespace parser_detail

namespace {

SizedPtr parse_unary_expression(Parser& parser);

struct InfixOperator {
  AstBinaryOperator op;
  std::uint8_t left_power;
  std::uint8_t right_power;
  std::uint8_t token_count;  // "<=" and ">=" are two tokens
};

bool is_comparison(AstBinaryOperator op) {
  switch (op) {
    case AstBinaryOperator::Equal:
    case AstBinaryOperator::NotEqual:
    case AstBinaryOperator::Less:
    case AstBinaryOperator::LessEqual:
    case AstBinaryOperator::Greater:
    case AstBinaryOperator::GreaterEqual:
      return true;
    default:
      return false;
  }
}

// An `=` that starts exactly where a `<` or `>` ends makes one operator with
// it; the lexer has no "<=" or ">=" tokens. The cursor stands on `token`.
bool glued_equals(const Parser& parser, const Token& token) {
  std::size_t next = parser.cursor + 1;
  return next < parser.tokens.size() && parser.tokens[next].kind == TokenKind::Equals &&
         parser.tokens[next].start == token.end;
}

// The infix operator at the current token, if any. Pow binds whatever the
// minimum is, which its left power of 255 expresses.
std::optional<InfixOperator> infix_at(Parser& parser) {
  Token token = peek_token(parser);
  switch (token.kind) {
    case TokenKind::Identifier: {
      std::string_view text = token_text(parser, token);
      if (text == "or") return InfixOperator{AstBinaryOperator::Or, 1, 2, 1};
      if (text == "and") return InfixOperator{AstBinaryOperator::And, 3, 4, 1};
      return std::nullopt;
    }
    case TokenKind::EqualsEquals:
      return InfixOperator{AstBinaryOperator::Equal, 7, 8, 1};
    case TokenKind::BangEquals:
      return InfixOperator{AstBinaryOperator::NotEqual, 7, 8, 1};
    case TokenKind::Less:
      if (glued_equals(parser, token)) return InfixOperator{AstBinaryOperator::LessEqual, 7, 8, 2};
      return InfixOperator{AstBinaryOperator::Less, 7, 8, 1};
    case TokenKind::Greater:
      if (glued_equals(parser, token)) {
        return InfixOperator{AstBinaryOperator::GreaterEqual, 7, 8, 2};
      }
      return InfixOperator{AstBinaryOperator::Greater, 7, 8, 1};
    case TokenKind::Plus:
      return InfixOperator{AstBinaryOperator::Add, 9, 10, 1};
    case TokenKind::Minus:
      return InfixOperator{AstBinaryOperator::Sub, 9, 10, 1};
    case TokenKind::Star:
      return InfixOperator{AstBinaryOperator::Mul, 11, 12, 1};
    case TokenKind::Slash:
      return InfixOperator{AstBinaryOperator::Div, 11, 12, 1};
    case TokenKind::Caret:
      return InfixOperator{AstBinaryOperator::Pow, 255, 14, 1};
    default:
      return std::nullopt;
  }
}

// Restores Parser::depth on every return after the entry check.
class DepthGuard {
 public:
  explicit DepthGuard(Parser& parser) : parser_(parser) { ++parser_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  ~DepthGuard() { --parser_.depth; }

 private:
  Parser& parser_;
};

bool height_ok(Parser& parser, std::uint64_t tallest) {
  if (tallest < kMaxExpressionHeight) return true;
  error_at_current(parser, kTreeHeightMessage);
  return false;
}

// ---- node builders (never on the recursive path) -------------------------------

[[gnu::noinline]] void fold_binary(SizedPtr& left, AstBinaryOperator op, SizedPtr& right,
                                   std::uint64_t height) {
  TextRange range{left->expression.range.start, right->expression.range.end};
  left = make_sized(expr::Binary{op, take_box(left), take_box(right)}, range, height);
}

[[gnu::noinline]] void fold_index(SizedPtr& left, SizedPtr& index, SizedPtr& upper,
                                  std::uint32_t end, std::uint64_t height) {
  TextRange range{left->expression.range.start, end};
  if (upper) {
    left = make_sized(expr::Slice{take_box(left), take_box(index), take_box(upper)}, range, height);
  } else {
    left = make_sized(expr::Index{take_box(left), take_box(index)}, range, height);
  }
}

[[gnu::noinline]] SizedPtr build_unary(AstUnaryOperator op, std::uint32_t start,
                                       SizedPtr& operand) {
  TextRange range{start, operand->expression.range.end};
  std::uint64_t height = operand->height + 1;
  return make_sized(expr::Unary{op, take_box(operand)}, range, height);
}

[[gnu::noinline]] SizedPtr build_select(std::uint32_t start, SizedPtr& condition,
                                        SizedPtr& then_value, SizedPtr& else_value,
                                        std::uint64_t height) {
  TextRange range{start, else_value->expression.range.end};
  return make_sized(expr::Select{take_box(condition), take_box(then_value), take_box(else_value)},
                    range, height);
}

// The elements of an array or tuple; `tallest` is their largest height.
struct ElementList {
  std::vector<AstExpression> values;
  std::uint64_t tallest = 0;
};

[[gnu::noinline]] void append_element(ElementList& list, SizedPtr& element) {
  list.tallest = std::max(list.tallest, element->height);
  list.values.push_back(std::move(element->expression));
}

[[gnu::noinline]] SizedPtr build_name(NamePath& path) {
  TextRange range = path.range;
  if (path.segment_count() == 1) return make_sized(expr::Name{std::move(path.text)}, range, 1);
  return make_sized(expr::Path{std::move(path)}, range, 1);
}

// ---- postfix access --------------------------------------------------------------

// Member access on a value of the occurrence kinds only. A parenthesised
// name is refused too: a Member of a Name or QualifiedName is no valid tree,
// and printing it without its parentheses would read back as a longer name.
bool accepts_member_access(const AstExpression& value) {
  AstExpressionTag tag = value.tag();
  return tag == AstExpressionTag::Index || tag == AstExpressionTag::Member ||
         tag == AstExpressionTag::BoundaryPort;
}

// `.` member; the `.` is current. Not recursive, so its frame may be large.
bool parse_member_access(Parser& parser, SizedPtr& left) {
  if (!accepts_member_access(left->expression)) {
    error_at_current(parser, "member access requires a Port or indexed component occurrence");
    return false;
  }
  next_token(parser);
  std::optional<Token> member =
      expect_token(parser, TokenKind::Identifier, "indexed occurrence member");
  if (!member) return false;
  if (!height_ok(parser, left->height)) return false;
  TextRange range{left->expression.range.start, member->end};
  std::uint64_t height = left->height + 1;
  left = make_sized(expr::Member{take_box(left), std::string(token_text(parser, *member))}, range,
                    height);
  return true;
}

// `[index]` or `[lower:upper]`; the `[` is current.
bool parse_index_suffix(Parser& parser, SizedPtr& left) {
  next_token(parser);
  SizedPtr index = parse_sized_expression(parser, 0);
  if (!index) return false;
  std::uint64_t height = std::max(left->height, index->height);
  if (!height_ok(parser, height)) return false;
  height += 1;
  SizedPtr upper;
  if (peek_token(parser).kind == TokenKind::Colon) {
    next_token(parser);
    upper = parse_sized_expression(parser, 0);
    if (!upper) return false;
    if (!height_ok(parser, upper->height)) return false;
    height = std::max(height, upper->height + 1);
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightBracket, "`]` after index");
  if (!close) return false;
  fold_index(left, index, upper, close->end, height);
  return true;
}

// ---- operands ----------------------------------------------------------------------

// `-` or `not` with its operand; the operator is current.
SizedPtr parse_prefix(Parser& parser, AstUnaryOperator op, std::uint8_t operand_power) {
  const std::uint32_t start = next_token(parser).start;
  SizedPtr operand = parse_sized_expression(parser, operand_power);
  if (!operand || !height_ok(parser, operand->height)) return nullptr;
  return build_unary(op, start, operand);
}

SizedPtr parse_conditional(Parser& parser) {
  std::optional<Token> if_token = expect_keyword(parser, "if");
  if (!if_token) return nullptr;
  SizedPtr condition = parse_sized_expression(parser, 0);
  if (!condition || !expect_keyword(parser, "then")) return nullptr;
  SizedPtr then_value = parse_sized_expression(parser, 0);
  if (!then_value || !expect_keyword(parser, "else")) return nullptr;
  SizedPtr else_value = parse_sized_expression(parser, 0);
  if (!else_value) return nullptr;
  std::uint64_t tallest = std::max({condition->height, then_value->height, else_value->height});
  if (!height_ok(parser, tallest)) return nullptr;
  return build_select(if_token->start, condition, then_value, else_value, tallest + 1);
}

SizedPtr parse_array_literal(Parser& parser) {
  const std::uint32_t start = next_token(parser).start;
  if (peek_token(parser).kind == TokenKind::RightBracket) {
    error_at_current(parser, "array literal requires at least one element");
    return nullptr;
  }
  auto list = std::make_unique<ElementList>();
  for (;;) {
    SizedPtr element = parse_sized_expression(parser, 0);
    if (!element) return nullptr;
    append_element(*list, element);
    if (peek_token(parser).kind != TokenKind::Comma) break;
    next_token(parser);
  }
  if (!height_ok(parser, list->tallest)) return nullptr;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBracket, "`]` after array elements");
  if (!close) return nullptr;
  return make_sized(expr::Array{std::move(list->values)}, TextRange{start, close->end},
                    list->tallest + 1);
}

SizedPtr parse_parenthesized_expression(Parser& parser) {
  const std::uint32_t start = next_token(parser).start;
  SizedPtr single;
  std::unique_ptr<ElementList> list;
  if (peek_token(parser).kind == TokenKind::RightParen) {
    list = std::make_unique<ElementList>();
  } else {
    single = parse_sized_expression(parser, 0);
    if (!single) return nullptr;
    if (peek_token(parser).kind == TokenKind::Comma) {
      list = std::make_unique<ElementList>();
      append_element(*list, single);
    }
    while (list && peek_token(parser).kind == TokenKind::Comma) {
      next_token(parser);
      if (peek_token(parser).kind == TokenKind::RightParen) break;
      SizedPtr element = parse_sized_expression(parser, 0);
      if (!element) return nullptr;
      append_element(*list, element);
    }
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightParen, "`)` after expression");
  if (!close) return nullptr;
  TextRange range{start, close->end};
  if (!list) {
    single->expression.range = range;
    return single;
  }
  if (!height_ok(parser, list->tallest)) return nullptr;
  return make_sized(expr::Tuple{std::move(list->values)}, range, list->tallest + 1);
}

// p[member = target]: the `[` is current and the look-ahead has seen an
// identifier and `=` after it. Not recursive.
SizedPtr parse_boundary_port(Parser& parser, NamePath& port) {
  std::optional<Token> open =
      expect_token(parser, TokenKind::LeftBracket, "`[` before boundary Port selector");
  if (!open) return nullptr;
  std::optional<Token> member =
      expect_token(parser, TokenKind::Identifier, "boundary family member name");
  if (!member) return nullptr;
  if (!expect_token(parser, TokenKind::Equals, "`=` in boundary Port selector")) return nullptr;
  std::optional<Token> target =
      expect_token(parser, TokenKind::Identifier, "boundary selector target");
  if (!target) return nullptr;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBracket, "`]` after boundary Port selector");
  if (!close) return nullptr;
  TextRange range{port.range.start, close->end};
  AstBoundarySelector selector{std::string(token_text(parser, *member)),
                               std::string(token_text(parser, *target)),
                               TextRange{open->start, close->end}};
  return make_sized(expr::BoundaryPort{core::Box<NamePath>(std::move(port)),
                                       core::Box<AstBoundarySelector>(std::move(selector))},
                    range, 1);
}

// Whether the `[` at the cursor opens a boundary Port selector: the next two
// significant tokens are an identifier and `=`.
bool at_boundary_selector(Parser& parser) {
  if (peek_token(parser).kind != TokenKind::LeftBracket) return false;
  bool seen_identifier = false;
  for (std::size_t i = parser.cursor + 1; i < parser.tokens.size(); ++i) {
    TokenKind kind = parser.tokens[i].kind;
    if (is_trivia(kind)) continue;
    if (seen_identifier) return kind == TokenKind::Equals;
    if (kind != TokenKind::Identifier) return false;
    seen_identifier = true;
  }
  return false;
}

// The name path of a name expression, its first identifier current.
[[gnu::noinline]] std::unique_ptr<NamePath> read_name_path(Parser& parser) {
  Token first = next_token(parser);
  if (peek_token(parser).kind == TokenKind::Dot) {
    std::optional<NamePath> path = finish_name_path(parser, first, "qualified name segment");
    if (!path) return nullptr;
    return std::make_unique<NamePath>(std::move(*path));
  }
  return std::make_unique<NamePath>(
      name_path_from_segment(std::string(token_text(parser, first)), token_range(first)));
}

SizedPtr parse_name_expression(Parser& parser) {
  std::unique_ptr<NamePath> path = read_name_path(parser);
  if (!path) return nullptr;
  if (peek_token(parser).kind == TokenKind::LeftParen) {
    return parser_detail::parse_call_form(parser, std::move(*path));
  }
  if (at_boundary_selector(parser)) return parse_boundary_port(parser, *path);
  return build_name(*path);
}

[[gnu::noinline]] SizedPtr parse_boolean(Parser& parser) {
  Token token = next_token(parser);
  return make_sized(expr::Boolean{token_text(parser, token) == "true"}, token_range(token), 1);
}

[[gnu::noinline]] SizedPtr parse_number_operand(Parser& parser) {
  std::uint64_t height = 1;
  std::optional<AstExpression> number = parse_number_literal(parser, height);
  if (!number) return nullptr;
  return std::make_unique<SizedExpression>(SizedExpression{std::move(*number), height});
}

// Which operand form the current token starts.
enum class OperandForm : std::uint8_t {
  Conditional,
  Case,
  BranchKeyword,
  Negation,
  Not,
  Boolean,
  Array,
  Number,
  Name,
  Parenthesized,
  None,
};

OperandForm operand_form(Parser& parser) {
  Token token = peek_token(parser);
  switch (token.kind) {
    case TokenKind::Identifier:
      // Exactly the lexer's reserved words are keywords here; the switch
      // has no default, so a word added there must be handled here.
      switch (reserved_word(token_text(parser, token))) {
        case ReservedWord::If:
          return OperandForm::Conditional;
        case ReservedWord::Case:
          return OperandForm::Case;
        case ReservedWord::Then:
        case ReservedWord::Else:
          return OperandForm::BranchKeyword;
        case ReservedWord::Not:
          return OperandForm::Not;
        case ReservedWord::True:
        case ReservedWord::False:
          return OperandForm::Boolean;
        case ReservedWord::None:
          return OperandForm::Name;
      }
      return OperandForm::Name;
    case TokenKind::Minus:
      return OperandForm::Negation;
    case TokenKind::LeftBracket:
      return OperandForm::Array;
    case TokenKind::Number:
      return OperandForm::Number;
    case TokenKind::LeftParen:
      return OperandForm::Parenthesized;
    default:
      return OperandForm::None;
  }
}

SizedPtr parse_unary_expression(Parser& parser) {
  switch (operand_form(parser)) {
    case OperandForm::Conditional:
      return parse_conditional(parser);
    case OperandForm::Case:
      return parser_detail::parse_case_expression(parser);
    case OperandForm::BranchKeyword:
      error_at_current(parser, "expected value expression before conditional branch keyword");
      return nullptr;
    case OperandForm::Negation:
      return parse_prefix(parser, AstUnaryOperator::Neg, 14);
    case OperandForm::Not:
      return parse_prefix(parser, AstUnaryOperator::Not, 5);
    case OperandForm::Boolean:
      return parse_boolean(parser);
    case OperandForm::Array:
      return parse_array_literal(parser);
    case OperandForm::Number:
      return parse_number_operand(parser);
    case OperandForm::Name:
      return parse_name_expression(parser);
    case OperandForm::Parenthesized:
      return parse_parenthesized_expression(parser);
    case OperandForm::None:
      break;
  }
  error_at_current(parser, "expected expression");
  return nullptr;
}

// The operator loop of one parse_expression call, after its left operand.
bool parse_infix_loop(Parser& parser, std::uint8_t min_binding_power, SizedPtr& left) {
  bool compared = false;
  for (;;) {
    TokenKind kind = peek_token(parser).kind;
    if (kind == TokenKind::Dot) {
      if (!parse_member_access(parser, left)) return false;
      continue;
    }
    if (kind == TokenKind::LeftBracket) {
      if (!parse_index_suffix(parser, left)) return false;
      continue;
    }
    std::optional<InfixOperator> op = infix_at(parser);
    if (!op || op->left_power < min_binding_power) return true;
    if (is_comparison(op->op)) {
      if (compared) {
        error_at_current(parser, "comparison chaining requires explicit Boolean composition");
        return false;
      }
      compared = true;
    }
    for (std::uint8_t i = 0; i < op->token_count; ++i) next_token(parser);
    SizedPtr right = parse_sized_expression(parser, op->right_power);
    if (!right) return false;
    std::uint64_t height = std::max(left->height, right->height);
    if (!height_ok(parser, height)) return false;
    fold_binary(left, op->op, right, height + 1);
  }
}

}  // namespace

namespace parser_detail {

SizedPtr parse_sized_expression(Parser& parser, std::uint8_t min_binding_power) {
  if (parser.depth >= kMaxExpressionDepth) {
    error_at_current(parser, "expression recursion exceeds the 256-level limit");
    return nullptr;
  }
  DepthGuard guard(parser);
  if (min_binding_power != 0) {
    if (at_keyword(parser, "if") || at_keyword(parser, "case")) {
      error_at_current(parser, "conditional operand requires parentheses");
      return nullptr;
    }
    if (min_binding_power >= 6 && at_keyword(parser, "not")) {
      error_at_current(parser,
                       "Boolean negation in an arithmetic or comparison operand requires "
                       "parentheses");
      return nullptr;
    }
  }
  SizedPtr left = parse_unary_expression(parser);
  if (!left || !parse_infix_loop(parser, min_binding_power, left)) return nullptr;
  return left;
}

}  // namespace parser_detail

std::optional<AstExpression> parse_expression(Parser& parser, std::uint8_t min_binding_power) {
  SizedPtr result = parse_sized_expression(parser, min_binding_power);
  if (!result) return std::nullopt;
  return std::move(result->expression);
}

}  // namespace zentar::lang
