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
#include "core/sha256.hpp"

namespace zentar::lang {
struct AstDocument;
}  // namespace zentar::lang

namespace zentar::compiler {

inline constexpr std::string_view kSourceUnitTag = "ZENTARSU";
inline constexpr std::uint16_t kSourceUnitVersion = 33;

// The bounds of identity paths; the namespace of a local source is checked
// against the defaults.
struct IdentityPathLimits {
  std::uint64_t namespace_segment_limit = 32;
  std::uint64_t instance_segment_limit = 64;
  std::uint64_t declaration_segment_limit = 64;
  std::uint64_t segment_byte_limit = 1'024;
  std::uint64_t path_byte_limit = 16'384;
  std::uint64_t anonymous_member_limit = 4'096;
  std::uint64_t key_byte_limit = 65'536;
  std::uint64_t staged_identity_limit = 1'000'000;
  friend bool operator==(const IdentityPathLimits&, const IdentityPathLimits&) = default;
};

// A validated identity path: at least one segment, none empty, within the
// limits it was built under.
struct IdentityPath {
  std::vector<std::string> segments;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const IdentityPath&, const IdentityPath&) = default;
};

// The segments as an identity namespace ("identity namespace" in messages,
// bounded by `namespace_segment_limit`).
core::Expected<IdentityPath> bounded_identity_namespace(std::span<const std::string> segments,
                                                        const IdentityPathLimits& limits);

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
