#include "compiler/driver/compile_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics/diagnostics.hpp"
#include "core/diagnostic.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {

core::ExpectedMany<void> check_source_byte_limit(std::string_view path, std::uint64_t source_bytes,
                                                 const CompileLimits& limits) {
  if (source_bytes <= limits.hierarchy_source_bytes) return {};
  const auto end = static_cast<std::uint32_t>(std::min(source_bytes, kMaxSourceSpanOffset));
  return std::unexpected(std::vector<core::Diagnostic>{make_diagnostic_formatted(
      "ZT0604", path, 0, end,
      fmt::format("source requires {} bytes, exceeding the {} byte hierarchy limit", source_bytes,
                  limits.hierarchy_source_bytes))});
}

core::ExpectedMany<CheckedCompileSource> prepare_compile_source(
    std::string_view path, std::string_view source, std::optional<std::string_view> entry) {
  const CompileLimits limits;
  const std::uint64_t source_bytes = source.size();
  ZT_TRY_VOID(check_source_byte_limit(path, source_bytes, limits));
  lang::ParsedSource parsed = lang::parse_source(path, source);
  auto document = ZT_TRY(entry ? lang::require_top_level_declaration(std::move(parsed))
                               : lang::require_model_declaration(std::move(parsed)));
  return CheckedCompileSource{source_bytes, std::move(document)};
}

}  // namespace zentar::compiler
