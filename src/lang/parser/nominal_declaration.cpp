// Records, enums, dimension aliases and finite spaces.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lang/parser/top_level_rules.hpp"

namespace zentar::lang {

namespace {
constexpr std::size_t kMaxNominalEntries = 65536;
}  // namespace

std::optional<AstRecord> parse_record_declaration(Parser& parser, std::uint32_t start,
                                                  bool is_public) {
  next_token(parser);  // "record"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "record name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before record members")) {
    return std::nullopt;
  }
  std::vector<AstRecordMember> members;
  std::unordered_set<std::string> seen;
  while (!at_token(parser, TokenKind::RightBrace)) {
    if (members.size() >= kMaxNominalEntries) {
      error_at_current(parser, "record exceeds the 65536-member limit");
      return std::nullopt;
    }
    std::optional<DeclarationName> member = parse_declaration_name(parser, "record member");
    if (!member) return std::nullopt;
    if (member->text == "_" || !seen.insert(member->text).second) {
      push_syntax_error_at(parser, member->range.start, member->range.end,
                           "record requires distinct non-wildcard members");
      return std::nullopt;
    }
    if (!expect_token(parser, TokenKind::Colon, "`:` before record member type")) {
      return std::nullopt;
    }
    std::optional<AstType> type = parse_value_type(parser, 0);
    if (!type) return std::nullopt;
    AstRecordMember entry;
    entry.name = std::move(member->text);
    entry.type = std::move(*type);
    entry.range = TextRange{member->range.start, previous_token_end(parser)};
    members.push_back(std::move(entry));
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (members.empty()) {
    error_at_current(parser, "record requires at least one member");
    return std::nullopt;
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after record members");
  if (!close) return std::nullopt;
  AstRecord record;
  record.name = std::move(name->text);
  record.members = std::move(members);
  record.range = TextRange{start, close->end};
  record.is_public = is_public;
  return record;
}

std::optional<AstEnum> parse_enum_declaration(Parser& parser, std::uint32_t start, bool is_public) {
  next_token(parser);  // "enum"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "enum name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before enum tags")) return std::nullopt;
  std::vector<NamePath> tags;
  std::unordered_set<std::string_view> seen;
  while (!at_token(parser, TokenKind::RightBrace)) {
    if (tags.size() >= kMaxNominalEntries) {
      error_at_current(parser, "enum exceeds the 65536-tag limit");
      return std::nullopt;
    }
    std::optional<Token> tag = expect_token(parser, TokenKind::Identifier, "enum tag");
    if (!tag) return std::nullopt;
    // Views into the LexedSource stay valid for the whole parse.
    std::string_view text = token_text(parser, *tag);
    if (text == "_" || !seen.insert(text).second) {
      push_syntax_error(parser, *tag, "enum tags must be distinct non-wildcard identifiers");
      return std::nullopt;
    }
    tags.push_back(name_path_from_segment(std::string(text), token_range(*tag)));
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (tags.empty()) {
    error_at_current(parser, "enum requires at least one tag");
    return std::nullopt;
  }
  std::optional<Token> close = expect_token(parser, TokenKind::RightBrace, "`}` after enum tags");
  if (!close) return std::nullopt;
  AstEnum declaration;
  declaration.name = std::move(name->text);
  declaration.tags = std::move(tags);
  declaration.range = TextRange{start, close->end};
  declaration.is_public = is_public;
  return declaration;
}

std::optional<AstLet> parse_dimension_alias(Parser& parser, std::uint32_t start, bool is_public) {
  next_token(parser);  // "dimension"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "dimension alias name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before dimension expression")) {
    return std::nullopt;
  }
  std::optional<AstExpression> value = parse_dimension_expression(parser, 0);
  if (!value) return std::nullopt;
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after dimension alias");
  if (!semicolon) return std::nullopt;
  AstLet alias;
  alias.name = std::move(name->text);
  alias.value = std::move(*value);
  alias.range = TextRange{start, semicolon->end};
  alias.is_public = is_public;
  return alias;
}

std::optional<AstLet> parse_finite_space(Parser& parser, std::uint32_t start, bool is_public) {
  next_token(parser);  // "space"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "finite space name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before finite space definition")) {
    return std::nullopt;
  }
  std::string_view callee;
  std::vector<AstExpression> arguments;
  std::vector<TextRange> label_ranges;
  std::optional<Token> semicolon;
  if (at_keyword(parser, "product")) {
    next_token(parser);
    callee = "product";
    if (!expect_token(parser, TokenKind::LeftParen, "`(` before product factors")) {
      return std::nullopt;
    }
    std::optional<AstExpression> first = parse_expression(parser, 0);
    if (!first) return std::nullopt;
    if (!expect_token(parser, TokenKind::Comma, "`,` between product factors")) {
      return std::nullopt;
    }
    std::optional<AstExpression> second = parse_expression(parser, 0);
    if (!second) return std::nullopt;
    if (!expect_token(parser, TokenKind::RightParen, "`)` after product factors")) {
      return std::nullopt;
    }
    semicolon = expect_token(parser, TokenKind::Semicolon, "`;` after finite product");
    if (!semicolon) return std::nullopt;
    arguments.push_back(std::move(*first));
    arguments.push_back(std::move(*second));
  } else {
    callee = "orthonormal";
    if (!expect_keyword(parser, "orthonormal")) return std::nullopt;
    if (!expect_token(parser, TokenKind::LeftParen, "`(` before finite space labels")) {
      return std::nullopt;
    }
    std::vector<std::string_view> labels;
    std::unordered_set<std::string_view> seen;
    while (true) {
      std::optional<Token> label =
          expect_token(parser, TokenKind::Identifier, "finite space basis label");
      if (!label) return std::nullopt;
      std::string_view text = token_text(parser, *label);
      if (!seen.insert(text).second) {
        push_syntax_error(parser, *label, "finite space basis labels must be distinct");
        return std::nullopt;
      }
      labels.push_back(text);
      if (!at_token(parser, TokenKind::Comma)) break;
      next_token(parser);
    }
    if (!expect_token(parser, TokenKind::RightParen, "`)` after finite space labels")) {
      return std::nullopt;
    }
    semicolon = expect_token(parser, TokenKind::Semicolon, "`;` after finite space");
    if (!semicolon) return std::nullopt;
    const TextRange whole{start, semicolon->end};
    for (std::string_view label : labels) {
      arguments.push_back(make_expression(expr::Name{std::string(label)}, whole));
    }
  }
  // The callee and the call span the whole declaration: the labels have no
  // source form of their own as expressions.
  const TextRange range{start, semicolon->end};
  AstLet space;
  space.name = std::move(name->text);
  space.value = make_expression(expr::Call{name_path_from_segment(std::string(callee), range),
                                           call_args::Positional{std::move(arguments)}},
                                range);
  space.range = range;
  space.is_public = is_public;
  return space;
}

}  // namespace zentar::lang
