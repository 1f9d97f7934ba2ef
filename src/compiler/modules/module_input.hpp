#pragma once
// The byte limits of one module's input, for a module about to be parsed and
// for an authored module about to be printed: the source text a parse reads
// is held to the per-unit hierarchy bound, and the documentation and notation
// texts of a module, like its canonical text, to kMaxModuleTextBytes.
// Refusals are ZT0604 diagnostics.

#include <cstdint>
#include <string>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Documentation and notation texts of one module, and its canonical text.
inline constexpr std::uint64_t kMaxModuleTextBytes = 8'388'608;

// A source text of `byte_count` bytes fits one unit of a resolved hierarchy.
core::Expected<void> check_module_source_bytes(std::uint64_t byte_count);

// Documentation plus canonical notation texts within kMaxModuleTextBytes.
core::Expected<void> check_module_text_bytes(const lang::AstDocument& document);

// The canonical text of a module that could be compiled: a module whose
// source identity cannot be encoded (which checks every canonical source
// limit) is refused before it is printed, and so is one whose texts or
// canonical text pass kMaxModuleTextBytes.
core::Expected<std::string> canonical_module_text(const lang::AstDocument& document);

// Whether a refusal is the module-text limit, whose message is the whole
// text a caller shows ("Module exceeds the 8388608-byte limit").
bool is_module_text_limit(const core::Diagnostic& diagnostic);

}  // namespace zentar::compiler
