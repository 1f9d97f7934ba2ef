#include "compiler/modules/module_input.hpp"

#include <initializer_list>
#include <string_view>

#include "compiler/identity/source_unit.hpp"
#include "compiler/modules/source_units.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/formatter/format.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::compiler {

namespace {

constexpr std::string_view kModuleTooLarge = "Module exceeds the 8388608-byte limit";

core::Diagnostic module_too_large() {
  return core::new_error_diagnostic("ZT0604", kModuleTooLarge);
}

// Adds `bytes` to the running total; false once the total passes the limit
// (an overflowing step counts as passing it).
bool add_within_limit(std::uint64_t& total, std::uint64_t bytes) {
  if (bytes > kMaxModuleTextBytes - total) return false;
  total += bytes;
  return true;
}

}  // namespace

core::Expected<void> check_module_input_count(const ModuleInputCounts& counts) {
  // Each list is already in memory, so the sum cannot pass the address space
  // by much; a step that overflows is over the limit all the same.
  std::size_t total = 0;
  for (const std::size_t count : {counts.definitions, counts.operators, counts.connectors,
                                  counts.field_connectors, counts.dimensions}) {
    if (__builtin_add_overflow(total, count, &total) || total > kMaxModuleInputs) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0604", "module exceeds 256 definitions"));
    }
  }
  return {};
}

core::Expected<void> check_operator_formal_count(std::size_t formal_count) {
  if (formal_count > kMaxOperatorFormals) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0604", "operator formal count exceeds 256"));
  }
  return {};
}

core::Expected<void> check_module_source_bytes(std::uint64_t byte_count) {
  return check_unit_hierarchy_bytes(byte_count, 0, ResolvedHierarchyLimits{});
}

core::Expected<void> check_module_text_bytes(const lang::AstDocument& document) {
  std::uint64_t total = 0;
  for (const lang::DeclarationDocumentation& entry :
       lang::collect_declaration_documentation(document)) {
    if (!add_within_limit(total, entry.documentation->text.size())) {
      return std::unexpected(module_too_large());
    }
  }
  for (const lang::DeclarationNotation& entry : lang::collect_declaration_notations(document)) {
    if (!add_within_limit(total, lang::format_notation_island(*entry.notation).size())) {
      return std::unexpected(module_too_large());
    }
  }
  return {};
}

core::Expected<std::string> canonical_module_text(const lang::AstDocument& document) {
  ZT_TRY_VOID(source_unit_identity(document));
  ZT_TRY_VOID(check_module_text_bytes(document));
  std::string text = ZT_TRY(lang::format_document(document));
  if (text.size() > kMaxModuleTextBytes) return std::unexpected(module_too_large());
  return text;
}

bool is_module_text_limit(const core::Diagnostic& diagnostic) {
  return diagnostic.code == core::Code("ZT0604") && diagnostic.message == kModuleTooLarge;
}

}  // namespace zentar::compiler
