#pragma once
// Parsed definitions for the source-identity tests: a body (and signature)
// written as source text, wrapped in one component or model.

#include <string>
#include <string_view>

#include "lang/ast/document.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler::testing {

inline lang::AstModelDefinition model_of(std::string_view body) {
  lang::AstDocument document = parse_document("model M() {\n" + std::string(body) + "\n}\n");
  if (document.models.empty()) return {};
  return std::move(document.models.front());
}

inline lang::AstComponentDefinition component_of(std::string_view body,
                                                 std::string_view signature = "") {
  lang::AstDocument document = parse_document("component C(" + std::string(signature) + ") {\n" +
                                              std::string(body) + "\n}\n");
  if (document.components.empty()) return {};
  return std::move(document.components.front());
}

}  // namespace zentar::compiler::testing
