// Instances of component definitions with their named bindings.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/box.hpp"
#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

std::optional<AstInstance> parse_instance(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "instance");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "instance name");
  if (!name) return std::nullopt;
  std::optional<AstFamilyBinder> binder;
  if (at_token(parser, TokenKind::LeftBracket)) {
    binder = parse_index_family_binder(parser);
    if (!binder) return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::Colon, "`:` before component definition")) {
    return std::nullopt;
  }
  std::optional<NamePath> target = expect_name_path(parser, "component definition name");
  if (!target) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before named bindings")) {
    return std::nullopt;
  }

  std::vector<AstNamedArgument> bindings;
  for (;;) {
    const TokenKind kind = peek_token(parser).kind;
    if (kind == TokenKind::RightParen || kind == TokenKind::EndOfInput) break;
    std::optional<definition::PlainName> binding_name =
        definition::expect_plain_name(parser, "target signature name");
    if (!binding_name) return std::nullopt;
    if (!expect_token(parser, TokenKind::Equals, "`=` in named binding")) return std::nullopt;
    std::optional<AstExpression> value = parse_expression(parser, 0);
    if (!value) return std::nullopt;
    const TextRange range{binding_name->range.start, value->range.end};
    bindings.push_back(AstNamedArgument{AstComments{}, std::move(binding_name->text),
                                        core::Box<AstExpression>(std::move(*value)), range});
    // Without a comma the list ends; a further binding then meets the ")".
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after named bindings")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon = expect_token(parser, TokenKind::Semicolon, "`;` after instance");
  if (!semicolon) return std::nullopt;

  AstInstance instance;
  instance.name = std::move(name->text);
  instance.target = std::move(*target);
  instance.binder = std::move(binder);
  instance.bindings = std::move(bindings);
  instance.range = TextRange{keyword->start, semicolon->end};
  return instance;
}

}  // namespace zentar::lang
