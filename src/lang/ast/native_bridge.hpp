#pragma once
// A checked native model document becomes the syntax tree that parsing its
// source would give: one public Model named after the document, with the
// enumerations and finite spaces beside it. Every node gets a synthetic
// range, and the module's source map tells for each range which authored
// declaration it came from.

#include "core/expected.hpp"
#include "lang/ast/module_state.hpp"
#include "lang/ast/native_document.hpp"

namespace zentar::lang {

// The document must have passed check_native_document; on such a document
// this cannot fail, and a refusal is an internal failure (ZT0002) naming the
// step that refused.
core::Expected<AstModuleState> bridge_native_document(NativeModelDocument document);

}  // namespace zentar::lang
