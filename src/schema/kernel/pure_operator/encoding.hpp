#pragma once
// The canonical byte encoding of pure-operator definitions and the digest
// that identifies a definition everywhere. The encoding is written only to be
// hashed (and fed raw into structural fingerprints); nothing reads it back.
// All multi-byte integers are big-endian.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// 34 ASCII characters; the encoding starts with them and one zero byte.
inline constexpr std::string_view kPureOperatorDefinitionDomainTag =
    "zentar.pure-operator-definition/v6";

// The derived `dimension` is not part of the encoding: two definitions with
// equal formals, result, nodes and root encode alike.
std::vector<std::uint8_t> encode_pure_operator_definition(const PureOperatorDefinition& definition);

// The same encoding over the parts of a definition; the builder hashes a
// definition through it before the definition exists as a value.
std::vector<std::uint8_t> encode_pure_operator_parts(std::span<const PureValueClass> formals,
                                                     const PureValueClass& result,
                                                     std::span<const CalculusNode> nodes,
                                                     CalculusNodeId root);

// SHA-256 over the whole encoding, domain tag included. A finished
// definition carries its digest, so this only copies it; it encodes and
// hashes again only if hashing failed when the definition was finished, and
// fails (ZT0002) only if the digest library fails again.
core::Expected<PureOperatorDigest> pure_operator_definition_digest(
    const PureOperatorDefinition& definition);

// 64 lowercase hexadecimal digits, no prefix or separator.
std::string fmt_definition_digest(const PureOperatorDigest& digest);

}  // namespace zentar::schema
