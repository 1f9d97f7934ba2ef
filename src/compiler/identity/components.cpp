#include "compiler/identity/components.hpp"

#include <variant>

#include "compiler/identity/connections.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/members.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/records.hpp"
#include "compiler/identity/signatures.hpp"

namespace zentar::compiler {
namespace {

// Record kinds of the Connection records (plain and merged) in each body.
constexpr std::uint16_t kComponentConnectionKind = 6;
constexpr std::uint16_t kModelConnectionKind = 8;

template <class Definition, class ConnectionOf, class EncodeMember>
core::Expected<CanonicalRecord> encode_definition(
    const Definition& definition, SourceIdentityEncoder& encoder, std::string_view label,
    std::string_view overflow_message, ConnectionOf&& connection_of, EncodeMember&& encode_member,
    std::uint16_t connection_kind) {
  std::uint64_t members = 0;
  if (__builtin_add_overflow(definition.body.size(), definition.signature.size(), &members)) {
    return std::unexpected(source_identity_error(overflow_message));
  }
  ZT_TRY_VOID(count_source_members(encoder, members, label));
  const std::vector<CanonicalRecord> body = ZT_TRY(encode_members_with_connection_sets(
      std::span(definition.body), encoder, connection_of, encode_member, connection_kind));
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, definition.name); }));
    ZT_TRY_VOID(
        write_canonical_field(buffer, 2, [&] { return encode_canonical_records(buffer, body); }));
    ZT_TRY_VOID(write_public_marker_field(buffer, 3, definition.is_public));
    const std::vector<CanonicalRecord> signature =
        ZT_TRY(encode_signature_entries(definition.signature, encoder));
    return write_canonical_field(buffer, 4,
                                 [&] { return encode_canonical_records(buffer, signature); });
  });
}

}  // namespace

const lang::AstConnection* component_connection_member(const lang::AstDeclaration& member) {
  const auto* connection = std::get_if<lang::declaration::Connection>(&member);
  return connection == nullptr ? nullptr : &connection->value;
}

const lang::AstConnection* model_connection_member(const lang::AstModelItem& member) {
  const auto* connection = std::get_if<lang::model_item::Connection>(&member);
  return connection == nullptr ? nullptr : &connection->value;
}

core::Expected<CanonicalRecord> encode_component_declaration(
    const lang::AstComponentDefinition& component, SourceIdentityEncoder& encoder) {
  return encode_definition(component, encoder, "component",
                           "component member count overflows usize", component_connection_member,
                           encode_component_member, kComponentConnectionKind);
}

core::Expected<CanonicalRecord> encode_model_declaration(const lang::AstModelDefinition& model,
                                                         SourceIdentityEncoder& encoder) {
  return encode_definition(model, encoder, "model", "model member count overflow",
                           model_connection_member, encode_body_declaration, kModelConnectionKind);
}

core::Expected<std::vector<CanonicalRecord>> encode_component_declarations(
    std::span<const lang::AstComponentDefinition> components, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(components, encoder, encode_component_declaration);
}

core::Expected<std::vector<CanonicalRecord>> encode_model_declarations(
    std::span<const lang::AstModelDefinition> models, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(models, encoder, encode_model_declaration);
}

EncodeResult encode_clock_member(CanonicalSourceBuffer& buffer, const lang::AstClockDomain& clock,
                                 SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, clock.name); }));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 2, [&] { return expression_source_identity(buffer, clock.period, encoder, 0); }));
  return write_canonical_field(
      buffer, 3, [&] { return expression_source_identity(buffer, clock.phase, encoder, 0); });
}

EncodeResult encode_event_member(CanonicalSourceBuffer& buffer, const lang::AstEvent& event,
                                 SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, event.name); }));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 2, [&] { return expression_source_identity(buffer, event.guard, encoder, 0); }));
  ZT_TRY_VOID(write_canonical_field(buffer, 3, [&] {
    return append_canonical_u16(buffer, static_cast<std::uint16_t>(event.direction));
  }));
  // The language admits negative priorities; the field holds the 64 bits of
  // the priority as they are, so a negative one is its two's complement.
  return write_canonical_field(buffer, 4, [&] {
    return append_canonical_u64(buffer, static_cast<std::uint64_t>(event.priority));
  });
}

}  // namespace zentar::compiler
