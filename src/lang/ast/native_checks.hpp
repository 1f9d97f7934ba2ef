#pragma once
// Whether a native model document can become a syntax tree. Every check runs
// on the whole document and every fault is reported, each a ZT0603 error at
// the graph path (document name, declaration segment). The central rule is
// closure by identity: a declaration refers only to declarations of the
// same document.

#include <expected>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/native_document.hpp"

namespace zentar::lang {

std::expected<void, std::vector<core::Diagnostic>> check_native_document(
    const NativeModelDocument& document);

}  // namespace zentar::lang
