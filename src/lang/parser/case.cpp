// Case expressions: a value chosen by the enum tag of a scrutinee, one arm
// per exact qualified tag, no wildcards. The arms being read live in heap
// state, so that the frames on the recursive path stay small.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lang/parser/expression_internal.hpp"

namespace zentar::lang::parser_detail {

namespace {

struct CaseState {
  std::uint32_t start = 0;
  SizedPtr scrutinee;
  std::vector<AstCaseArm> arms;
  std::unordered_set<std::string> patterns;
  std::uint64_t tallest = 0;
};

// A pattern names one tag of one enum: at least the enum and the tag, and
// never the wildcard segment.
bool qualified_without_wildcard(const NamePath& pattern) {
  if (pattern.segment_count() < 2) return false;
  for (std::size_t i = 0; i < pattern.segment_count(); ++i) {
    if (pattern.segment(i) == "_") return false;
  }
  return true;
}

// "pattern =>" of one arm, kept in `pattern`.
[[gnu::noinline]] bool parse_arm_head(Parser& parser, CaseState& state,
                                      std::unique_ptr<NamePath>& pattern) {
  if (state.arms.size() >= kMaxCaseArms) {
    error_at_current(parser, "case exceeds the 65536-arm limit");
    return false;
  }
  std::optional<NamePath> path = expect_name_path(parser, "qualified enum tag");
  if (!path) return false;
  if (!qualified_without_wildcard(*path) || !state.patterns.insert(path->text).second) {
    error_at_current(parser, "case requires distinct qualified enum tags without wildcards");
    return false;
  }
  if (!expect_token(parser, TokenKind::FatArrow, "`=>` after case pattern")) return false;
  pattern = std::make_unique<NamePath>(std::move(*path));
  return true;
}

[[gnu::noinline]] void append_arm(CaseState& state, NamePath& pattern, SizedPtr& value) {
  state.tallest = std::max(state.tallest, value->height);
  TextRange range{pattern.range.start, value->expression.range.end};
  state.arms.push_back(AstCaseArm{std::move(pattern), take_box(value), std::nullopt, range});
}

[[gnu::noinline]] SizedPtr build_case(CaseState& state, std::uint32_t end) {
  return make_sized(expr::Case{take_box(state.scrutinee), std::move(state.arms)},
                    TextRange{state.start, end}, state.tallest + 1);
}

}  // namespace

SizedPtr parse_case_expression(Parser& parser) {
  std::optional<Token> case_token = expect_keyword(parser, "case");
  if (!case_token) return nullptr;
  auto state = std::make_unique<CaseState>();
  state->start = case_token->start;
  state->scrutinee = parse_sized_expression(parser, 0);
  if (!state->scrutinee) return nullptr;
  state->tallest = state->scrutinee->height;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before case arms")) return nullptr;
  while (peek_token(parser).kind != TokenKind::RightBrace) {
    std::unique_ptr<NamePath> pattern;
    if (!parse_arm_head(parser, *state, pattern)) return nullptr;
    SizedPtr value = parse_sized_expression(parser, 0);
    if (!value) return nullptr;
    append_arm(*state, *pattern, value);
    if (peek_token(parser).kind != TokenKind::Comma) break;
    next_token(parser);
  }
  if (state->arms.empty()) {
    error_at_current(parser, "case requires at least one arm");
    return nullptr;
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightBrace, "`}` after case arms");
  if (!close) return nullptr;
  if (state->tallest >= kMaxExpressionHeight) {
    error_at_current(parser, kTreeHeightMessage);
    return nullptr;
  }
  return build_case(*state, close->end);
}

}  // namespace zentar::lang::parser_detail
