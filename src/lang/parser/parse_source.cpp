#include "lang/parser/parse_source.hpp"

#include <utility>

#include "lang/lexer/lexer.hpp"
#include "lang/parser/attach.hpp"
#include "lang/parser/document_rules.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

ParsedSource parse_source(std::string_view file_name, std::string_view source) {
  ParsedSource parsed;
  parsed.file_name = std::string(file_name);
  LexedSource lexed = lex_str(file_name, source);
  Parser parser(lexed, std::string(file_name));
  parser.diagnostics = lexed.take_diagnostics();
  std::optional<AstDocument> document = parse_top_level_declarations(parser);
  parsed.diagnostics = std::move(parser.diagnostics);
  parsed.tokens = lexed.tokens();
  if (document) {
    attach_doc_comments(*document, parsed.tokens, lexed.source(), parsed.file_name,
                        parsed.diagnostics);
    attach_notations(*document, std::move(parser.notations));
  }
  parsed.document = std::move(document);
  return parsed;
}

core::Diagnostic end_of_source_error(const ParsedSource& parsed, std::string_view message) {
  const std::uint32_t end = parsed.tokens.empty() ? 0 : parsed.tokens.back().end;
  const std::uint32_t start = parsed.tokens.empty() ? 0 : parsed.tokens.back().start;
  return core::diagnostic_with_source_span(core::new_error_diagnostic("ZT0602", message),
                                           core::Span{parsed.file_name, start, end});
}

core::ExpectedMany<AstDocument> require_top_level_declaration(ParsedSource parsed) {
  if (!parsed.diagnostics.empty()) return std::unexpected(std::move(parsed.diagnostics));
  if (!parsed.document) {
    return std::unexpected(std::vector<core::Diagnostic>{
        end_of_source_error(parsed, "source contains no top-level declaration")});
  }
  return std::move(*parsed.document);
}

core::ExpectedMany<AstDocument> require_model_declaration(ParsedSource parsed) {
  if (!parsed.document || parsed.document->models.empty()) {
    core::Diagnostic missing =
        end_of_source_error(parsed, "source requires at least one `model` declaration");
    push_bounded_diagnostic(parsed.diagnostics, std::move(missing));
    return std::unexpected(std::move(parsed.diagnostics));
  }
  if (!parsed.diagnostics.empty()) return std::unexpected(std::move(parsed.diagnostics));
  return std::move(*parsed.document);
}

core::ExpectedMany<AstDocument> parse_module_source(std::string_view file_name,
                                                    std::string_view source) {
  return require_top_level_declaration(parse_source(file_name, source));
}

core::ExpectedMany<AstModuleState> parse_module_state(std::string_view file_name,
                                                      std::string_view source) {
  return parse_module_state(file_name, source, ModuleSourceParser(&parse_module_source));
}

}  // namespace zentar::lang
