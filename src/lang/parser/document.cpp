#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "lang/ast/comments.hpp"
#include "lang/lexer/lexer.hpp"
#include "lang/parser/definition_rules.hpp"
#include "lang/parser/document_rules.hpp"
#include "lang/parser/top_level_rules.hpp"

namespace zentar::lang {
namespace {

struct TopLevelState {
  bool import_prefix_closed = false;
  bool model_seen = false;
};

std::optional<AstImport> parse_module_import(Parser& parser, std::uint32_t start,
                                             const std::optional<Token>& visibility,
                                             const TopLevelState& state) {
  if (visibility) {
    push_syntax_error(parser, *visibility, "module imports have no visibility modifier");
  }
  if (state.import_prefix_closed) {
    error_at_current(parser, "module imports must form a prefix before all declarations");
  }
  next_token(parser);  // "import", tested by the caller
  std::optional<NamePath> path = expect_name_path(parser, "logical module name");
  if (!path) return std::nullopt;
  std::string alias;
  if (at_keyword(parser, "as")) {
    next_token(parser);
    std::optional<Token> name = expect_token(parser, TokenKind::Identifier, "module import alias");
    if (!name) return std::nullopt;
    alias = std::string(token_text(parser, *name));
  } else if (!path->segments.empty()) {
    alias = std::string(path->segment(path->segments.size() - 1));
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after module import");
  if (!semicolon) return std::nullopt;
  TextRange range{start, semicolon->end};
  AstImport node;
  node.metadata = new_owner_comments(range);
  node.path = std::move(*path);
  node.alias = std::move(alias);
  node.range = range;
  return node;
}

template <typename T>
bool append(std::optional<T> node, std::vector<T>& list) {
  if (!node) return false;
  list.push_back(std::move(*node));
  return true;
}

// The declarations the top-level limit counts: all but imports and finite
// spaces.
std::size_t counted_declarations(const AstDocument& d) {
  return d.records.size() + d.enums.size() + d.dimension_aliases.size() +
         d.property_contracts.size() + d.property_releases.size() + d.materials.size() +
         d.connectors.size() + d.components.size() + d.operators.size() + d.models.size();
}

// The refusal of a source unit with one declaration too many, worded as the
// source identity words it for a whole document.
void refuse_declaration_count(Parser& parser, std::size_t count, std::uint32_t start) {
  const std::string message = "source unit has " + std::to_string(count) +
                              " top-level declarations, exceeding the " +
                              std::to_string(kMaxTopLevelDeclarations) + " declaration limit";
  push_bounded_diagnostic(parser.diagnostics,
                          core::diagnostic_with_source_span(
                              core::new_error_diagnostic("ZT0604", message),
                              core::Span{parser.file_name, start, previous_token_end(parser)}));
}

bool document_is_empty(const AstDocument& d) {
  return d.imports.empty() && d.records.empty() && d.enums.empty() && d.spaces.empty() &&
         d.dimension_aliases.empty() && d.property_contracts.empty() &&
         d.property_releases.empty() && d.materials.empty() && d.connectors.empty() &&
         d.components.empty() && d.operators.empty() && d.models.empty();
}

// One declaration after its visibility; false when its rule failed.
bool parse_one_declaration(Parser& parser, AstDocument& document, TopLevelState& state,
                           std::uint32_t start, bool is_public,
                           const std::optional<Token>& visibility, bool& matched) {
  matched = true;
  if (at_keyword(parser, "import")) {
    return append(parse_module_import(parser, start, visibility, state), document.imports);
  }
  const auto order_check = [&](std::string_view message) {
    if (state.model_seen) error_at_current(parser, message);
  };
  bool ok = false;
  if (at_keyword(parser, "record")) {
    ok = append(parse_record_declaration(parser, start, is_public), document.records);
  } else if (at_keyword(parser, "enum")) {
    ok = append(parse_enum_declaration(parser, start, is_public), document.enums);
  } else if (at_keyword(parser, "dimension")) {
    ok = append(parse_dimension_alias(parser, start, is_public), document.dimension_aliases);
  } else if (at_keyword(parser, "property")) {
    order_check("property declarations must precede model declarations");
    std::optional<ParsedPropertyDeclaration> parsed =
        parse_property_declaration(parser, start, is_public);
    if (parsed) {
      ok = true;
      if (auto* contract = std::get_if<AstPropertyContract>(&*parsed)) {
        document.property_contracts.push_back(std::move(*contract));
      } else {
        document.property_releases.push_back(std::get<AstPropertyRelease>(std::move(*parsed)));
      }
    }
  } else if (at_keyword(parser, "material")) {
    order_check("material compositions must precede model declarations");
    ok = append(parse_material_composition(parser, start, is_public), document.materials);
  } else if (at_keyword(parser, "connector")) {
    order_check("compilation-unit Connector declarations must precede model declarations");
    ok = append(parse_connector_declaration(parser, start, is_public), document.connectors);
  } else if (at_keyword(parser, "component")) {
    order_check("compilation-unit component declarations must precede model declarations");
    ok = append(parse_component_declaration(parser, start, is_public), document.components);
  } else if (at_keyword(parser, "operator")) {
    order_check("compilation-unit pure operator declarations must precede model declarations");
    ok = append(parse_pure_operator(parser, start, is_public), document.operators);
  } else if (at_keyword(parser, "space")) {
    order_check("finite spaces must precede Model declarations");
    ok = append(parse_finite_space(parser, start, is_public), document.spaces);
  } else if (at_keyword(parser, "model")) {
    state.model_seen = true;
    ok = append(parse_model_declaration(parser, start, is_public), document.models);
  } else {
    matched = false;
    return false;
  }
  state.import_prefix_closed = true;
  return ok;
}

}  // namespace

std::optional<AstDocument> parse_top_level_declarations(Parser& parser) {
  AstDocument document;
  TopLevelState state;
  while (true) {
    const Token current = peek_token(parser);
    if (current.kind == TokenKind::EndOfInput) break;
    std::optional<Token> visibility;
    bool is_public = false;
    if (at_keyword(parser, "public")) {
      visibility = next_token(parser);
      is_public = true;
    } else if (at_keyword(parser, "private")) {
      visibility = next_token(parser);
    }
    const std::uint32_t start = visibility ? visibility->start : peek_token(parser).start;
    bool matched = false;
    if (parse_one_declaration(parser, document, state, start, is_public, visibility, matched)) {
      // Stopping here keeps a source of many small declarations from
      // building them all before the limit is checked.
      const std::size_t count = counted_declarations(document);
      if (count > kMaxTopLevelDeclarations) {
        refuse_declaration_count(parser, count, start);
        break;
      }
      continue;
    }
    if (!matched) {
      error_at_current(parser, state.import_prefix_closed
                                   ? "expected `dimension`, `property`, `connector`, `component`, "
                                     "`operator`, or `model` declaration"
                                   : "expected `import`, `dimension`, `property`, `connector`, "
                                     "`component`, `operator`, or `model` declaration");
    }
    skip_to_declaration(parser);
  }
  if (document_is_empty(document)) return std::nullopt;
  return document;
}

}  // namespace zentar::lang
