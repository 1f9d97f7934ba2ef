#include "compiler/identity/signatures.hpp"

#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {

namespace {

// Record kinds of signature entries.
enum class EntryKind : std::uint16_t {
  Parameter = 1,
  Support = 2,
  Field = 3,
  Clock = 4,
  Property = 5,
  Input = 6,
  Output = 7,
  Port = 8,
  PortFamily = 9,
};

// Form numbers of Port contracts; 2 is not used.
enum class ContractForm : std::uint16_t {
  Signal = 1,
  Domain = 3,
  Connector = 4,
  SlotConnector = 5
};

// Forms of a support slot's contract.
enum class SupportForm : std::uint16_t {
  Volume = 1,
  Boundary = 2,
  CompleteExterior = 3,
  Interval = 4
};

EncodeResult name_field(CanonicalSourceBuffer& buffer, std::uint8_t tag, std::string_view name,
                        SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return write_source_name(buffer, encoder, name); });
}

EncodeResult byte_field(CanonicalSourceBuffer& buffer, std::uint8_t tag, std::uint8_t value) {
  return write_canonical_field(buffer, tag, [&] { return append_canonical_u8(buffer, value); });
}

EncodeResult type_field(CanonicalSourceBuffer& buffer, std::uint8_t tag, const lang::AstType& type,
                        SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return encode_source_type(buffer, type, encoder, 1); });
}

EncodeResult support_contract(CanonicalSourceBuffer& buffer,
                              const lang::AstSupportContract& contract,
                              SourceIdentityEncoder& encoder) {
  auto form = [&](SupportForm value) {
    return append_canonical_u16(buffer, static_cast<std::uint16_t>(value));
  };
  return std::visit(
      [&](const auto& value) -> EncodeResult {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, lang::support_contract::Volume>) {
          ZT_TRY_VOID(form(SupportForm::Volume));
          return write_canonical_field(
              buffer, 1, [&] { return append_canonical_u64(buffer, value.ambient_dimension); });
        } else if constexpr (std::is_same_v<T, lang::support_contract::Boundary>) {
          ZT_TRY_VOID(form(SupportForm::Boundary));
          return name_field(buffer, 1, value.parent, encoder);
        } else if constexpr (std::is_same_v<T, lang::support_contract::CompleteExterior>) {
          ZT_TRY_VOID(form(SupportForm::CompleteExterior));
          return name_field(buffer, 1, value.parent, encoder);
        } else {
          ZT_TRY_VOID(form(SupportForm::Interval));
          return write_canonical_field(buffer, 1, [&] {
            return expression_source_identity(buffer, value.value, encoder, 1);
          });
        }
      },
      contract);
}

EncodeResult support_slot(CanonicalSourceBuffer& buffer, const lang::AstSupportSlot& slot,
                          SourceIdentityEncoder& encoder) {
  // Every slot read from source carries the flag 1, written plus one.
  const std::uint8_t flag = slot.is_public ? 1 : 0;
  ZT_TRY_VOID(byte_field(buffer, 1, static_cast<std::uint8_t>(flag + 1)));
  ZT_TRY_VOID(name_field(buffer, 2, slot.name, encoder));
  return write_canonical_field(buffer, 3,
                               [&] { return support_contract(buffer, slot.contract, encoder); });
}

EncodeResult entry_payload(CanonicalSourceBuffer& buffer, const lang::AstSignatureEntry& entry,
                           SourceIdentityEncoder& encoder) {
  namespace se = lang::signature_entry;
  auto kind = [&](EntryKind value) {
    return append_canonical_u16(buffer, static_cast<std::uint16_t>(value));
  };
  return std::visit(
      [&](const auto& value) -> EncodeResult {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, se::Parameter>) {
          ZT_TRY_VOID(kind(EntryKind::Parameter));
          return encode_parameter(buffer, value.value, MemberPlacement::Signature, encoder);
        } else if constexpr (std::is_same_v<T, se::Support>) {
          ZT_TRY_VOID(kind(EntryKind::Support));
          return support_slot(buffer, value.value, encoder);
        } else if constexpr (std::is_same_v<T, se::Field>) {
          ZT_TRY_VOID(kind(EntryKind::Field));
          return encode_field_declaration(buffer, value.value, encoder);
        } else if constexpr (std::is_same_v<T, se::Clock>) {
          ZT_TRY_VOID(kind(EntryKind::Clock));
          return write_source_name(buffer, encoder, value.name);
        } else if constexpr (std::is_same_v<T, se::Property>) {
          ZT_TRY_VOID(kind(EntryKind::Property));
          ZT_TRY_VOID(name_field(buffer, 1, value.name, encoder));
          return write_canonical_field(
              buffer, 2, [&] { return encode_type_path(buffer, encoder, value.contract); });
        } else if constexpr (std::is_same_v<T, se::Input>) {
          ZT_TRY_VOID(kind(EntryKind::Input));
          return encode_field_declaration(buffer, value.value, encoder);
        } else if constexpr (std::is_same_v<T, se::Output>) {
          ZT_TRY_VOID(kind(EntryKind::Output));
          return encode_field_declaration(buffer, value.value, encoder);
        } else if constexpr (std::is_same_v<T, se::Port>) {
          ZT_TRY_VOID(kind(EntryKind::Port));
          return encode_port(buffer, value.value, MemberPlacement::Signature, encoder);
        } else {
          static_assert(std::is_same_v<T, se::PortFamily>);
          ZT_TRY_VOID(kind(EntryKind::PortFamily));
          return encode_family_port(buffer, value.value, MemberPlacement::Signature, encoder);
        }
      },
      entry);
}

}  // namespace

core::Expected<std::vector<CanonicalRecord>> encode_signature_entries(
    std::span<const lang::AstSignatureEntry> entries, SourceIdentityEncoder& encoder) {
  std::vector<CanonicalRecord> records;
  ZT_TRY_VOID(reserve_canonical_records(records, entries.size()));
  for (const lang::AstSignatureEntry& entry : entries) {
    ZT_TRY_VOID(push_canonical_record(encoder, records, [&](CanonicalSourceBuffer& buffer) {
      return entry_payload(buffer, entry, encoder);
    }));
  }
  sort_canonical_records(records);
  return records;
}

EncodeResult encode_parameter(CanonicalSourceBuffer& buffer,
                              const lang::AstParameterDeclaration& parameter,
                              MemberPlacement placement, SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(byte_field(buffer, 1, static_cast<std::uint8_t>(placement)));
  ZT_TRY_VOID(name_field(buffer, 2, parameter.name, encoder));
  ZT_TRY_VOID(type_field(buffer, 3, parameter.kind, encoder));
  return write_canonical_field(buffer, 4, [&]() -> EncodeResult {
    if (!parameter.value) return append_canonical_u8(buffer, 0);
    ZT_TRY_VOID(append_canonical_u8(buffer, 1));
    return write_canonical_field(buffer, 1, [&] {
      return expression_source_identity(buffer, *parameter.value, encoder, 1);
    });
  });
}

EncodeResult encode_port(CanonicalSourceBuffer& buffer, const lang::AstPortDeclaration& port,
                         MemberPlacement placement, SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(byte_field(buffer, 1, static_cast<std::uint8_t>(placement)));
  ZT_TRY_VOID(name_field(buffer, 2, port.name, encoder));
  return write_canonical_field(
      buffer, 3, [&] { return encode_port_contract(buffer, port.interface, encoder); });
}

EncodeResult encode_family_port(CanonicalSourceBuffer& buffer, const lang::AstPortFamily& family,
                                MemberPlacement placement, SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return encode_port(buffer, family.port, placement, encoder); }));
  return write_canonical_field(buffer, 2,
                               [&] { return encode_index_binder(buffer, family.binder, encoder); });
}

EncodeResult encode_port_contract(CanonicalSourceBuffer& buffer,
                                  const lang::AstPortInterface& contract,
                                  SourceIdentityEncoder& encoder) {
  namespace pi = lang::port_interface;
  auto form = [&](ContractForm value) {
    return append_canonical_u16(buffer, static_cast<std::uint16_t>(value));
  };
  return std::visit(
      [&](const auto& value) -> EncodeResult {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, pi::Signal>) {
          // The clock after `at` is not part of the contract's identity.
          ZT_TRY_VOID(form(ContractForm::Signal));
          ZT_TRY_VOID(byte_field(buffer, 1, static_cast<std::uint8_t>(value.direction) + 1));
          ZT_TRY_VOID(type_field(buffer, 2, value.type, encoder));
          return write_canonical_field(
              buffer, 3, [&] { return write_optional_name(buffer, encoder, value.support); });
        } else if constexpr (std::is_same_v<T, pi::ScalarPhysical>) {
          ZT_TRY_VOID(form(ContractForm::Domain));
          return name_field(buffer, 1, value.domain, encoder);
        } else if constexpr (std::is_same_v<T, pi::Connector>) {
          ZT_TRY_VOID(form(ContractForm::Connector));
          return write_canonical_field(
              buffer, 1, [&] { return encode_type_path(buffer, encoder, value.connector); });
        } else {
          static_assert(std::is_same_v<T, pi::FieldPhysical>);
          ZT_TRY_VOID(form(ContractForm::SlotConnector));
          ZT_TRY_VOID(write_canonical_field(
              buffer, 1, [&] { return encode_type_path(buffer, encoder, value.connector); }));
          return name_field(buffer, 2, value.boundary_support, encoder);
        }
      },
      contract);
}

EncodeResult encode_field_declaration(CanonicalSourceBuffer& buffer,
                                      const lang::AstFieldDeclaration& field,
                                      SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(name_field(buffer, 1, field.name, encoder));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 2, [&] { return write_optional_name(buffer, encoder, field.support); }));
  ZT_TRY_VOID(write_canonical_field(buffer, 3, [&] {
    return append_canonical_u16(buffer, static_cast<std::uint16_t>(field.role) + 1);
  }));
  ZT_TRY_VOID(type_field(buffer, 4, field.kind, encoder));
  ZT_TRY_VOID(write_canonical_field(buffer, 5, [&] {
    return write_tagged_optional_name(
        buffer, encoder,
        field.clock ? std::optional<std::string_view>(field.clock->name) : std::nullopt);
  }));
  // The regularity is written as its position, not plus one.
  return byte_field(buffer, 6, static_cast<std::uint8_t>(field.spatial_regularity));
}

EncodeResult encode_model_port(CanonicalSourceBuffer& buffer, const lang::AstPortDeclaration& port,
                               SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(name_field(buffer, 1, port.name, encoder));
  return write_canonical_field(
      buffer, 2, [&] { return encode_port_contract(buffer, port.interface, encoder); });
}

EncodeResult encode_named_expression(CanonicalSourceBuffer& buffer, std::string_view name,
                                     const lang::AstExpression& expression,
                                     SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(name_field(buffer, 1, name, encoder));
  return write_canonical_field(
      buffer, 2, [&] { return expression_source_identity(buffer, expression, encoder, 1); });
}

}  // namespace zentar::compiler
