#pragma once
// The front door of compiling one source text: the source-size check, then
// the parse and the declaration requirement. What comes out is the checked
// document that the local-source driver compiles.

#include <cstdint>
#include <optional>
#include <string_view>

#include "compiler/driver/compile_limits.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// The largest source span end: spans hold 32-bit offsets.
inline constexpr std::uint64_t kMaxSourceSpanOffset = 4'294'967'295;

// Fails with one ZT0604 diagnostic when `source_bytes` exceeds
// `hierarchy_source_bytes`, spanning `path` from 0 to the byte count (capped
// at the largest 32-bit offset).
core::ExpectedMany<void> check_source_byte_limit(std::string_view path, std::uint64_t source_bytes,
                                                 const CompileLimits& limits);

// A source text that passed the size check and parsed into a document that
// holds what the compilation needs.
struct CheckedCompileSource {
  std::uint64_t source_bytes = 0;
  lang::AstDocument document;
};

// Under default limits: the byte check (an oversized text is never lexed),
// the parse, and then, with an entry name, a top-level declaration of any
// kind (the entry may name a Component); without one, at least one Model.
// The first failing step ends the call with its diagnostics.
core::ExpectedMany<CheckedCompileSource> prepare_compile_source(
    std::string_view path, std::string_view source, std::optional<std::string_view> entry);

}  // namespace zentar::compiler
