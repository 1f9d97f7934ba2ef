#pragma once
// The source identity of a value type as written: one node per level of the
// type, each counted as an expression node and introduced by a one-byte kind;
// named types go through the type-path writer, so an alias-qualified name is
// written as the module it resolves to, and expressions inside a type sit one
// level below it.

#include <cstdint>

#include "compiler/identity/encoder.hpp"

namespace zentar::lang {
struct AstType;
}  // namespace zentar::lang

namespace zentar::compiler {

// Appends the type whose root stands at `depth` (records start at 1).
EncodeResult encode_source_type(CanonicalSourceBuffer& buffer, const lang::AstType& type,
                                SourceIdentityEncoder& encoder, std::uint64_t depth);

}  // namespace zentar::compiler
