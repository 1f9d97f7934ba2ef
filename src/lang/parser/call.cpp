// Calls and the special operator forms after a name path and `(`: the
// coordinate operators (evaluate, pullback and the coordinate-map factors),
// partial derivatives, reductions over an index set, and ordinary calls.
// Every value inside is read at the minimum 0. The lists being read live in
// heap state, so that the frames on the recursive path stay small.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lang/parser/expression_internal.hpp"

namespace zentar::lang::parser_detail {

namespace {

bool height_ok(Parser& parser, std::uint64_t tallest) {
  if (tallest < kMaxExpressionHeight) return true;
  error_at_current(parser, kTreeHeightMessage);
  return false;
}

// Repeated names are found by whole dotted text; a set keeps long binding
// lists linear.
using SeenNames = std::unordered_set<std::string>;

// ---- coordinate operators --------------------------------------------------------

enum class CoordinateForm : std::uint8_t { Evaluate, Pullback, Factor };

struct CoordinateState {
  CoordinateForm form = CoordinateForm::Factor;
  CoordinateMapFactorKind factor = CoordinateMapFactorKind::JacobianDeterminant;
  NamePath callee;
  SizedPtr value;
  std::vector<NamePath> sources;
  std::vector<AstPointBinding> points;
  std::optional<EvaluationSide> side;
  std::uint64_t tallest = 0;
};

// "from = (s, ...)" of pullback and the coordinate-map factors. Not
// recursive.
bool parse_source_coordinates(Parser& parser, CoordinateState& state) {
  if (!expect_keyword(parser, "from")) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` after from")) return false;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before source coordinates")) return false;
  SeenNames seen;
  for (;;) {
    std::optional<NamePath> source = expect_name_path(parser, "source coordinate");
    if (!source) return false;
    if (!seen.insert(source->text).second) {
      error_at_current(parser, "pullback repeats a source coordinate");
      return false;
    }
    state.sources.push_back(std::move(*source));
    if (peek_token(parser).kind != TokenKind::Comma) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after source coordinates")) return false;
  return expect_token(parser, TokenKind::Comma, "`,` before target bindings").has_value();
}

// "x =" of one point binding; the coordinate is kept in `coordinate`.
[[gnu::noinline]] bool parse_binding_head(Parser& parser, SeenNames& seen,
                                          std::unique_ptr<NamePath>& coordinate) {
  std::optional<NamePath> path = expect_name_path(parser, "evaluation coordinate");
  if (!path) return false;
  if (!seen.insert(path->text).second) {
    error_at_current(parser, "point evaluation repeats a coordinate binding");
    return false;
  }
  if (!expect_token(parser, TokenKind::Equals, "`=` after evaluation coordinate")) return false;
  coordinate = std::make_unique<NamePath>(std::move(*path));
  return true;
}

[[gnu::noinline]] void append_binding(CoordinateState& state, NamePath& coordinate,
                                      SizedPtr& value) {
  state.tallest = std::max(state.tallest, value->height);
  state.points.push_back(AstPointBinding{std::move(coordinate), take_box(value)});
}

// "at = (x = e, ...)".
bool parse_point_bindings(Parser& parser, CoordinateState& state) {
  if (!expect_keyword(parser, "at")) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` after at")) return false;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before coordinate bindings")) return false;
  auto seen = std::make_unique<SeenNames>();
  for (;;) {
    std::unique_ptr<NamePath> coordinate;
    if (!parse_binding_head(parser, *seen, coordinate)) return false;
    SizedPtr value = parse_sized_expression(parser, 0);
    if (!value) return false;
    append_binding(state, *coordinate, value);
    if (peek_token(parser).kind != TokenKind::Comma) break;
    next_token(parser);
  }
  return expect_token(parser, TokenKind::RightParen, "`)` after coordinate bindings").has_value();
}

// ", side = lower" or ", side = upper" of evaluate. Not recursive.
bool parse_evaluation_side(Parser& parser, CoordinateState& state) {
  if (state.form != CoordinateForm::Evaluate || peek_token(parser).kind != TokenKind::Comma) {
    return true;
  }
  next_token(parser);
  if (!expect_keyword(parser, "side")) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` after side")) return false;
  if (at_keyword(parser, "lower")) {
    next_token(parser);
    state.side = EvaluationSide::Lower;
    return true;
  }
  if (!expect_keyword(parser, "upper")) return false;
  state.side = EvaluationSide::Upper;
  return true;
}

[[gnu::noinline]] SizedPtr build_coordinate_operator(CoordinateState& state, std::uint32_t end) {
  TextRange range{state.callee.range.start, end};
  const std::uint64_t height = state.tallest + 1;
  switch (state.form) {
    case CoordinateForm::Evaluate:
      return make_sized(expr::Evaluate{take_box(state.value), std::move(state.points), state.side},
                        range, height);
    case CoordinateForm::Pullback:
      return make_sized(
          expr::Pullback{take_box(state.value), std::move(state.sources), std::move(state.points)},
          range, height);
    case CoordinateForm::Factor:
      break;
  }
  return make_sized(
      expr::CoordinateMapFactor{state.factor, std::move(state.sources), std::move(state.points)},
      range, height);
}

SizedPtr parse_coordinate_operator(Parser& parser, std::unique_ptr<CoordinateState> state) {
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after coordinate operator")) {
    return nullptr;
  }
  if (state->form != CoordinateForm::Factor) {
    state->value = parse_sized_expression(parser, 0);
    if (!state->value) return nullptr;
    state->tallest = state->value->height;
    if (!expect_token(parser, TokenKind::Comma, "`,` before coordinate bindings")) return nullptr;
  }
  if (state->form != CoordinateForm::Evaluate && !parse_source_coordinates(parser, *state)) {
    return nullptr;
  }
  if (!parse_point_bindings(parser, *state) || !parse_evaluation_side(parser, *state)) {
    return nullptr;
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightParen, "`)` after evaluate");
  if (!close || !height_ok(parser, state->tallest)) return nullptr;
  return build_coordinate_operator(*state, close->end);
}

// ---- partial derivatives -------------------------------------------------------------

struct PartialState {
  NamePath callee;
  SizedPtr value;
  NamePath wrt;
  std::vector<NamePath> holding;
};

// ", wrt = s" and the optional ", holding = (s, ...)". Not recursive.
bool parse_partial_bindings(Parser& parser, PartialState& state) {
  if (!expect_token(parser, TokenKind::Comma, "`,` before partial wrt binding")) return false;
  if (!expect_keyword(parser, "wrt")) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` after wrt")) return false;
  std::optional<NamePath> wrt = expect_name_path(parser, "partial independent binding");
  if (!wrt) return false;
  state.wrt = std::move(*wrt);
  if (peek_token(parser).kind != TokenKind::Comma) return true;
  next_token(parser);
  if (!expect_keyword(parser, "holding")) return false;
  if (!expect_token(parser, TokenKind::Equals, "`=` after holding")) return false;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before held-fixed binding set")) {
    return false;
  }
  while (peek_token(parser).kind != TokenKind::RightParen) {
    std::optional<NamePath> held = expect_name_path(parser, "held-fixed binding");
    if (!held) return false;
    state.holding.push_back(std::move(*held));
    if (peek_token(parser).kind != TokenKind::Comma) break;
    next_token(parser);
  }
  return expect_token(parser, TokenKind::RightParen, "`)` after held-fixed binding set")
      .has_value();
}

[[gnu::noinline]] SizedPtr build_partial(PartialState& state, std::uint32_t end) {
  const std::uint64_t height = state.value->height + 1;
  return make_sized(
      expr::Partial{take_box(state.value), std::move(state.wrt), std::move(state.holding)},
      TextRange{state.callee.range.start, end}, height);
}

SizedPtr parse_partial(Parser& parser, std::unique_ptr<PartialState> state) {
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after partial")) return nullptr;
  state->value = parse_sized_expression(parser, 0);
  if (!state->value || !parse_partial_bindings(parser, *state)) return nullptr;
  std::optional<Token> close = expect_token(parser, TokenKind::RightParen, "`)` after partial");
  if (!close || !height_ok(parser, state->value->height)) return nullptr;
  return build_partial(*state, close->end);
}

// ---- reductions ------------------------------------------------------------------------

struct ReductionState {
  AstReductionOperator op = AstReductionOperator::Sum;
  NamePath callee;
  SizedPtr body;
  AstFamilyBinder binder;
};

// ", over = (member in set))". Not recursive.
bool parse_reduction_binder(Parser& parser, ReductionState& state) {
  if (!expect_token(parser, TokenKind::Comma, "`,` before reduction binder")) return false;
  if (!at_keyword(parser, "over")) {
    error_at_current(parser, "reduction requires `over = (member in IndexSet)`");
    return false;
  }
  next_token(parser);
  if (!expect_token(parser, TokenKind::Equals, "`=` after `over`")) return false;
  std::optional<Token> open =
      expect_token(parser, TokenKind::LeftParen, "`(` before reduction binder");
  if (!open) return false;
  std::optional<Token> member = expect_token(parser, TokenKind::Identifier, "reduction member");
  if (!member) return false;
  if (!at_keyword(parser, "in")) {
    error_at_current(parser, "reduction binder requires `in`");
    return false;
  }
  next_token(parser);
  std::optional<NamePath> set = expect_name_path(parser, "reduction index set");
  if (!set) return false;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightParen, "`)` after reduction binder");
  if (!close) return false;
  state.binder = AstFamilyBinder{std::string(token_text(parser, *member)), std::move(*set),
                                 TextRange{open->start, close->end}};
  return true;
}

[[gnu::noinline]] SizedPtr build_reduction(ReductionState& state, std::uint32_t end) {
  const std::uint64_t height = state.body->height + 1;
  return make_sized(expr::Reduction{state.op, std::move(state.binder), take_box(state.body)},
                    TextRange{state.callee.range.start, end}, height);
}

SizedPtr parse_reduction(Parser& parser, std::unique_ptr<ReductionState> state) {
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after reduction operation")) {
    return nullptr;
  }
  state->body = parse_sized_expression(parser, 0);
  if (!state->body || !parse_reduction_binder(parser, *state)) return nullptr;
  std::optional<Token> close = expect_token(parser, TokenKind::RightParen, "`)` after reduction");
  if (!close || !height_ok(parser, state->body->height)) return nullptr;
  return build_reduction(*state, close->end);
}

// ---- ordinary calls ---------------------------------------------------------------------

struct CallState {
  NamePath callee;
  std::vector<AstExpression> positional;
  std::vector<AstNamedArgument> named;
  SeenNames seen;
  std::uint64_t tallest = 0;
};

// The current token starts a named argument: an identifier followed by a
// single `=`.
bool at_named_argument(Parser& parser) {
  if (peek_token(parser).kind != TokenKind::Identifier) return false;
  std::optional<Token> second = peek_second_token(parser);
  return second && second->kind == TokenKind::Equals;
}

// "name =" of a named argument, or the check that a positional argument may
// stand here. Sets `name` for a named argument.
[[gnu::noinline]] bool parse_argument_head(Parser& parser, CallState& state,
                                           std::optional<Token>& name) {
  if (!at_named_argument(parser)) {
    if (!state.named.empty()) {
      error_at_current(parser, "cannot mix named and positional arguments");
      return false;
    }
    return true;
  }
  name = next_token(parser);
  if (!state.seen.insert(std::string(token_text(parser, *name))).second) {
    push_syntax_error(parser, *name, "duplicate named argument");
    return false;
  }
  return expect_token(parser, TokenKind::Equals, "`=` after argument name").has_value();
}

[[gnu::noinline]] void append_argument(Parser& parser, CallState& state,
                                       const std::optional<Token>& name, SizedPtr& value) {
  state.tallest = std::max(state.tallest, value->height);
  if (!name) {
    state.positional.push_back(std::move(value->expression));
    return;
  }
  TextRange range{name->start, value->expression.range.end};
  state.named.push_back(AstNamedArgument{AstComments{}, std::string(token_text(parser, *name)),
                                         take_box(value), range});
}

bool valid_tensor_value(const CallState& state) {
  if (!state.positional.empty() || state.named.size() != 2) return false;
  bool components = false;
  bool frame = false;
  for (const AstNamedArgument& argument : state.named) {
    if (argument.name == "components") {
      components = true;
    } else if (argument.name == "frame") {
      AstExpressionTag tag = argument.value->tag();
      frame = tag == AstExpressionTag::Name || tag == AstExpressionTag::Path;
    }
  }
  return components && frame;
}

[[gnu::noinline]] SizedPtr build_call(CallState& state, std::uint32_t end) {
  AstCallArguments arguments;
  if (state.named.empty()) {
    arguments = call_args::Positional{std::move(state.positional)};
  } else if (state.positional.empty()) {
    arguments = call_args::Named{std::move(state.named)};
  } else {
    arguments = call_args::Mixed{std::move(state.positional), std::move(state.named)};
  }
  TextRange range{state.callee.range.start, end};
  return make_sized(expr::Call{std::move(state.callee), std::move(arguments)}, range,
                    state.tallest + 1);
}

SizedPtr parse_ordinary_call(Parser& parser, std::unique_ptr<CallState> state) {
  next_token(parser);
  if (peek_token(parser).kind == TokenKind::RightParen) {
    if (state->callee.text != "time" && state->callee.text != "boundaries") {
      error_at_current(parser, "operator call requires at least one argument");
      return nullptr;
    }
  } else {
    for (;;) {
      std::optional<Token> name;
      if (!parse_argument_head(parser, *state, name)) return nullptr;
      SizedPtr value = parse_sized_expression(parser, 0);
      if (!value) return nullptr;
      append_argument(parser, *state, name, value);
      if (peek_token(parser).kind != TokenKind::Comma) break;
      next_token(parser);
      if (peek_token(parser).kind == TokenKind::RightParen) {
        error_at_current(parser, "expected argument after comma");
        return nullptr;
      }
    }
  }
  if (state->callee.text == "tensor_value" && !valid_tensor_value(*state)) {
    error_at_current(parser, "tensor_value requires frame = support_name, components = expression");
    return nullptr;
  }
  if (!height_ok(parser, state->tallest)) return nullptr;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightParen, "`)` after operator arguments");
  if (!close) return nullptr;
  return build_call(*state, close->end);
}

// The state of the form the callee's whole text names.
[[gnu::noinline]] SizedPtr dispatch_call_form(Parser& parser, NamePath&& callee) {
  const std::string& name = callee.text;
  if (name == "evaluate" || name == "pullback" || name == "jacobian_determinant" ||
      name == "volume_jacobian" || name == "map_orientation") {
    auto state = std::make_unique<CoordinateState>();
    if (name == "evaluate") {
      state->form = CoordinateForm::Evaluate;
    } else if (name == "pullback") {
      state->form = CoordinateForm::Pullback;
    } else if (name == "volume_jacobian") {
      state->factor = CoordinateMapFactorKind::VolumeJacobian;
    } else if (name == "map_orientation") {
      state->factor = CoordinateMapFactorKind::MapOrientation;
    }
    state->callee = std::move(callee);
    return parse_coordinate_operator(parser, std::move(state));
  }
  if (name == "partial") {
    auto state = std::make_unique<PartialState>();
    state->callee = std::move(callee);
    return parse_partial(parser, std::move(state));
  }
  if (name == "sum" || name == "product" || name == "min" || name == "max") {
    auto state = std::make_unique<ReductionState>();
    state->op = name == "sum"       ? AstReductionOperator::Sum
                : name == "product" ? AstReductionOperator::Product
                : name == "min"     ? AstReductionOperator::Min
                                    : AstReductionOperator::Max;
    state->callee = std::move(callee);
    return parse_reduction(parser, std::move(state));
  }
  auto state = std::make_unique<CallState>();
  state->callee = std::move(callee);
  return parse_ordinary_call(parser, std::move(state));
}

}  // namespace

SizedPtr parse_call_form(Parser& parser, NamePath&& callee) {
  return dispatch_call_form(parser, std::move(callee));
}

}  // namespace zentar::lang::parser_detail
