#pragma once
// Records of the simplest top-level declarations of a source unit: record
// declarations and enums (flat byte sequences without field tags), dimension
// aliases and finite spaces (tagged fields), and the lists they form.
//
// The visibility byte is not written alike: records, enums and dimension
// aliases write the position of the visibility plus one (1 private, 2
// public), a finite space writes the position itself (0 private, 1 public).
// Both forms are part of the identity format.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "core/reserve.hpp"
#include "lang/ast/compile_time.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::compiler {

// The visibility as most declaration records write it: 1 private, 2 public.
inline std::uint8_t visibility_byte(bool is_public) {
  return is_public ? 2 : 1;
}

// Field 3 of a public declaration, the byte 2; nothing for a private one.
EncodeResult write_public_marker_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                       bool is_public);

// One record per declaration, in source order, each in a fresh buffer of the
// pass, charged to the intermediate budget; sorted unless `sorted` is false.
// `reserve_failure` is the message when the list cannot be reserved.
template <class Declaration, class EncodeOne>
core::Expected<std::vector<CanonicalRecord>> encode_declaration_records(
    std::span<const Declaration> declarations, SourceIdentityEncoder& encoder,
    EncodeOne&& encode_one, bool sorted = true,
    std::string_view reserve_failure = "cannot reserve canonical source records") {
  std::vector<CanonicalRecord> records;
  if (!core::try_reserve(records, declarations.size(), reserve_failure)) {
    return std::unexpected(source_identity_error(reserve_failure));
  }
  for (const Declaration& declaration : declarations) {
    CanonicalRecord record = ZT_TRY(encode_one(declaration, encoder));
    ZT_TRY_VOID(charge_intermediate_bytes(encoder, record.size()));
    records.push_back(std::move(record));  // room was reserved above
  }
  if (sorted) sort_canonical_records(records);
  return records;
}

core::Expected<CanonicalRecord> encode_record_declaration(const lang::AstRecord& declaration,
                                                          SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_enum_declaration(const lang::AstEnum& declaration,
                                                        SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_dimension_alias(const lang::AstLet& alias,
                                                       SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_finite_space_declaration(const lang::AstLet& space,
                                                                SourceIdentityEncoder& encoder);

// Sorted lists, except dimension aliases, which keep source order: an alias
// may refer to the ones declared before it.
core::Expected<std::vector<CanonicalRecord>> encode_record_declarations(
    std::span<const lang::AstRecord> declarations, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_enum_declarations(
    std::span<const lang::AstEnum> declarations, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_dimension_aliases(
    std::span<const lang::AstLet> aliases, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_finite_space_declarations(
    std::span<const lang::AstLet> spaces, SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
