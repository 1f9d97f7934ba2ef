#pragma once
// The canonical formatter of the modelling language: one source text for
// every syntax tree. Layout, spacing, keyword forms, the order of
// declarations and the placement of parentheses come from the printers,
// never from the text a tree was parsed from; comments, documentation and
// notation islands are put back with their owners. Formatting the text of a
// formatted tree again gives the same bytes.

#include <string>

#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// The text of a whole document: empty for an empty document, else ending
// with exactly one line feed. Fails with ZT0002 only on a tree that breaks
// an invariant the factories keep (a coordinate without its type or
// support, a law without its support, a release without its branch, a law
// body where a relation family needs equations).
core::Expected<std::string> format_document(const AstDocument& document);

// One expression on one line, as the authoring layer shows it.
std::string format_expression(const AstExpression& expression);

// One type, as it is written after a declaration's ":".
std::string format_type(const AstType& type);

// The canonical source text of the type, as format_type prints it. Never
// fails; the result type is kept for the callers that chain it.
core::Expected<std::string> ast_type_source_text(const AstType& type);

// "scalar", "spatial[" rank "]" (the stored rank, not the written text), or
// the canonical source text of the type.
core::Expected<std::string> operator_type_text(const AstOperatorType& type);

}  // namespace zentar::lang
