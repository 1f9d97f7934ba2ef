#pragma once
// The byte limits of one module's input, for a module about to be parsed and
// for an authored module about to be printed: the source text a parse reads
// is held to the per-unit hierarchy bound, and the documentation and notation
// texts of a module, like its canonical text, to kMaxModuleTextBytes.
// Refusals are ZT0604 diagnostics.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Documentation and notation texts of one module, and its canonical text.
inline constexpr std::uint64_t kMaxModuleTextBytes = 8'388'608;

// Items an authored module is built from, over its five constructor lists
// (definitions, pure operators, connectors, field connectors, dimension
// aliases) together, and formals of one authored pure operator.
inline constexpr std::size_t kMaxModuleInputs = 256;
inline constexpr std::size_t kMaxOperatorFormals = 256;

// The list sizes of an authored module's constructor.
struct ModuleInputCounts {
  std::size_t definitions = 0;
  std::size_t operators = 0;
  std::size_t connectors = 0;
  std::size_t field_connectors = 0;
  std::size_t dimensions = 0;
};

// At most kMaxModuleInputs items in all, else "module exceeds 256
// definitions".
core::Expected<void> check_module_input_count(const ModuleInputCounts& counts);

// At most kMaxOperatorFormals formals, else "operator formal count exceeds
// 256". Checked before any formal is looked at.
core::Expected<void> check_operator_formal_count(std::size_t formal_count);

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
