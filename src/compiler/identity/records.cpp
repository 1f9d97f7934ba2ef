#include "compiler/identity/records.hpp"

#include <utility>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {

EncodeResult write_public_marker_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                       bool is_public) {
  if (!is_public) return {};
  return write_canonical_field(buffer, tag,
                               [&] { return append_canonical_u8(buffer, visibility_byte(true)); });
}

core::Expected<CanonicalRecord> encode_record_declaration(const lang::AstRecord& declaration,
                                                          SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(append_canonical_u8(buffer, visibility_byte(declaration.is_public)));
    ZT_TRY_VOID(write_source_name(buffer, encoder, declaration.name));
    const std::uint32_t count =
        ZT_TRY(canonical_u32_length(declaration.members.size(), "record members"));
    ZT_TRY_VOID(append_canonical_u32(buffer, count));
    for (const lang::AstRecordMember& member : declaration.members) {
      ZT_TRY_VOID(write_source_name(buffer, encoder, member.name));
      ZT_TRY_VOID(encode_source_type(buffer, member.type, encoder, 1));
    }
    return {};
  });
}

core::Expected<CanonicalRecord> encode_enum_declaration(const lang::AstEnum& declaration,
                                                        SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(append_canonical_u8(buffer, visibility_byte(declaration.is_public)));
    ZT_TRY_VOID(write_source_name(buffer, encoder, declaration.name));
    const std::uint32_t count =
        ZT_TRY(canonical_u32_length(declaration.tags.size(), "enum members"));
    ZT_TRY_VOID(append_canonical_u32(buffer, count));
    // Tags keep their source order: a tag's position is its ordinal.
    for (const lang::NamePath& tag : declaration.tags) {
      ZT_TRY_VOID(write_source_name(buffer, encoder, tag.text));
    }
    return {};
  });
}

core::Expected<CanonicalRecord> encode_dimension_alias(const lang::AstLet& alias,
                                                       SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, alias.name); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 2, [&] { return expression_source_identity(buffer, alias.value, encoder, 1); }));
    return write_canonical_field(
        buffer, 3, [&] { return append_canonical_u8(buffer, visibility_byte(alias.is_public)); });
  });
}

core::Expected<CanonicalRecord> encode_finite_space_declaration(const lang::AstLet& space,
                                                                SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(append_canonical_u8(buffer, space.is_public ? 1 : 0));
    return encode_value_declaration(buffer, space, encoder);
  });
}

core::Expected<std::vector<CanonicalRecord>> encode_record_declarations(
    std::span<const lang::AstRecord> declarations, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(declarations, encoder, encode_record_declaration);
}

core::Expected<std::vector<CanonicalRecord>> encode_enum_declarations(
    std::span<const lang::AstEnum> declarations, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(declarations, encoder, encode_enum_declaration);
}

core::Expected<std::vector<CanonicalRecord>> encode_dimension_aliases(
    std::span<const lang::AstLet> aliases, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(aliases, encoder, encode_dimension_alias, false,
                                    "cannot reserve canonical dimension records");
}

core::Expected<std::vector<CanonicalRecord>> encode_finite_space_declarations(
    std::span<const lang::AstLet> spaces, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(spaces, encoder, encode_finite_space_declaration);
}

}  // namespace zentar::compiler
