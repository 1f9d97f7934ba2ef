#pragma once
// The identity of a parsed source unit: the SHA-256 of its canonical
// encoding tagged "ZENTARSU" version 33, which covers every declaration of
// the unit (not its imports) and is independent of text positions, comments
// and the order of declarations of one kind (dimension aliases excepted);
// the local source namespace derived from it; and the unit's input size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/operators.hpp"
#include "compiler/paths/paths.hpp"
#include "core/sha256.hpp"

namespace zentar::lang {
struct AstDocument;
}  // namespace zentar::lang

namespace zentar::compiler {

inline constexpr std::string_view kSourceUnitTag = "ZENTARSU";
inline constexpr std::uint16_t kSourceUnitVersion = 33;

// The compile driver's record of one parsed unit.
struct ParsedSourceUnit {
  const lang::AstDocument& document;
  std::optional<std::string> source_name;
  std::uint64_t source_byte_count = 0;  // meaningful with a source name
};

// Pure operators enter the identity through their resolved definitions. The
// resolver defaults to the compiler's own (build_pure_operator_table), so a
// unit that declares operators gets an identity or the resolution's coded
// diagnostic, never an identity that ignores them.

// The "ZENTARSU" bytes of the unit under `limits`, resolving alias-qualified
// type names through `module_aliases`; the unit's own pure operators join
// `operator_formals`.
core::Expected<std::vector<std::uint8_t>> encode_source_unit(
    const lang::AstDocument& unit, const CanonicalEncodingLimits& limits,
    ModuleAliasTable module_aliases, OperatorFormalTable operator_formals,
    const PureOperatorResolver& resolve_operators = {});

// SHA-256 of the encoding under the default limits and empty tables.
core::Expected<core::Sha256Digest> source_unit_identity(
    const lang::AstDocument& unit, const PureOperatorResolver& resolve_operators = {});

// "local-source-v33" / the digest in lowercase hexadecimal.
core::Expected<IdentityPath> local_source_namespace(const core::Sha256Digest& digest);

// The encoding's length plus the bytes of documentation texts and canonical
// notation texts; for a unit read from a named source, at least its byte
// count.
core::Expected<std::uint64_t> module_input_bytes(
    const ParsedSourceUnit& unit, const PureOperatorResolver& resolve_operators = {});
// The same for a document held without a source name (an authored module).
core::Expected<std::uint64_t> module_input_byte_count(
    const lang::AstDocument& document, const PureOperatorResolver& resolve_operators = {});

}  // namespace zentar::compiler
