#pragma once
// Gives comments, documentation blocks and notation islands of a parsed
// source to the declarations and members they belong to.

#include <span>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/document.hpp"
#include "lang/lexer/token.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// A block of "///" lines directly above a declaration or member (one line
// break between the block and its first token) becomes its documentation.
// A block over the documentation limit adds a ZT0602 error to `diagnostics`.
void attach_doc_comments(AstDocument& document, std::span<const Token> tokens,
                         std::string_view source, std::string_view file_name,
                         std::vector<core::Diagnostic>& diagnostics);

// Each island goes to the innermost declaration or member that holds the
// name it was read after; an island whose name lies in no owner is dropped.
void attach_notations(AstDocument& document, std::vector<PendingNotation> notations);

}  // namespace zentar::lang
