#pragma once
// The entry of the language front end: a source text to tokens, diagnostics
// and a document, and the checks that turn that into a document or errors.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/module_state.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

struct ParsedSource {
  std::string file_name;
  std::vector<Token> tokens;  // trivia included, EndOfInput last
  // Lexical errors, then syntax errors, then documentation errors.
  std::vector<core::Diagnostic> diagnostics;
  std::optional<AstDocument> document;  // present whenever one was parsed
};

// Never fails; every problem is a diagnostic of the result.
ParsedSource parse_source(std::string_view file_name, std::string_view source);

// A ZT0602 error at the EndOfInput token of `parsed`.
core::Diagnostic end_of_source_error(const ParsedSource& parsed, std::string_view message);

// Any diagnostic fails; no document fails with the no-declaration error.
core::ExpectedMany<AstDocument> require_top_level_declaration(ParsedSource parsed);

// A missing model is reported after every earlier diagnostic.
core::ExpectedMany<AstDocument> require_model_declaration(ParsedSource parsed);

// parse_source followed by require_top_level_declaration, in the shape
// parse_module_state takes.
core::ExpectedMany<AstDocument> parse_module_source(std::string_view file_name,
                                                    std::string_view source);

// parse_module_state with this parser.
core::ExpectedMany<AstModuleState> parse_module_state(std::string_view file_name,
                                                      std::string_view source);

}  // namespace zentar::lang
