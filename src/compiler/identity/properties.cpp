#include "compiler/identity/properties.hpp"

#include <fmt/format.h>

#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/records.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {
namespace {

EncodeResult write_expression_payload(CanonicalSourceBuffer& buffer,
                                      const lang::AstExpression& expression,
                                      SourceIdentityEncoder& encoder) {
  return expression_source_identity(buffer, expression, encoder, 1);
}

// One byte 1 and the expression when present, one byte 0 when absent.
EncodeResult write_optional_expression(CanonicalSourceBuffer& buffer,
                                       const std::optional<lang::AstExpression>& expression,
                                       SourceIdentityEncoder& encoder) {
  if (!expression) return append_canonical_u8(buffer, 0);
  ZT_TRY_VOID(append_canonical_u8(buffer, 1));
  return write_expression_payload(buffer, *expression, encoder);
}

EncodeResult write_contract_inputs(CanonicalSourceBuffer& buffer,
                                   const lang::AstPropertyContract& contract,
                                   SourceIdentityEncoder& encoder) {
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(contract.inputs.size(), "property input count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  for (const lang::AstPropertyInput& input : contract.inputs) {
    ZT_TRY_VOID(write_source_name(buffer, encoder, input.name));
    ZT_TRY_VOID(encode_source_type(buffer, input.type, encoder, 1));
  }
  return {};
}

EncodeResult write_release_source(CanonicalSourceBuffer& buffer,
                                  const lang::AstPropertyRelease& release,
                                  SourceIdentityEncoder& encoder) {
  if (const auto* analytic = std::get_if<lang::release_source::Analytic>(&release.source)) {
    ZT_TRY_VOID(append_canonical_u8(buffer, 0));
    return write_expression_payload(buffer, analytic->value, encoder);
  }
  const lang::AstPropertyTable& table =
      *std::get<lang::release_source::Table>(release.source).table;
  ZT_TRY_VOID(append_canonical_u8(buffer, 1));
  ZT_TRY_VOID(encode_type_path(buffer, encoder, table.asset));
  ZT_TRY_VOID(write_source_name(buffer, encoder, table.axis_name));
  ZT_TRY_VOID(write_expression_payload(buffer, table.axis, encoder));
  ZT_TRY_VOID(write_source_name(buffer, encoder, table.value_name));
  ZT_TRY_VOID(write_expression_payload(buffer, table.value, encoder));
  ZT_TRY_VOID(write_expression_payload(buffer, table.validity.first, encoder));
  return write_expression_payload(buffer, table.validity.second, encoder);
}

}  // namespace

core::Expected<CanonicalRecord> encode_property_contract(const lang::AstPropertyContract& contract,
                                                         SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, contract.name); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 2, [&] { return encode_source_type(buffer, contract.result, encoder, 1); }));
    ZT_TRY_VOID(write_public_marker_field(buffer, 3, contract.is_public));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 4, [&] { return write_contract_inputs(buffer, contract, encoder); }));
    ZT_TRY_VOID(write_canonical_field(buffer, 5, [&] {
      return append_canonical_u8(buffer, static_cast<std::uint8_t>(contract.derivatives));
    }));
    if (!contract.branch) return {};
    return write_canonical_field(
        buffer, 6, [&] { return encode_type_path(buffer, encoder, *contract.branch); });
  });
}

core::Expected<CanonicalRecord> encode_property_release(const lang::AstPropertyRelease& release,
                                                        SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, release.name); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 2, [&] { return encode_type_path(buffer, encoder, release.contract); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 3, [&] { return write_release_source(buffer, release, encoder); }));
    ZT_TRY_VOID(write_canonical_field(buffer, 4, [&] {
      return write_optional_expression(buffer, release.source_unit, encoder);
    }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 5, [&] { return write_expression_payload(buffer, release.scale, encoder); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 6, [&] { return encode_type_path(buffer, encoder, release.citation); }));
    ZT_TRY_VOID(write_canonical_field(
        buffer, 7, [&] { return encode_type_path(buffer, encoder, release.license); }));
    ZT_TRY_VOID(write_public_marker_field(buffer, 8, release.is_public));
    // A table keeps its validity range inside the table, never here.
    const bool analytic = std::holds_alternative<lang::release_source::Analytic>(release.source);
    if (analytic && release.validity) {
      ZT_TRY_VOID(write_canonical_field(
          buffer, 9, [&] { return write_expression_payload(buffer, *release.validity, encoder); }));
    }
    if (!release.branch) return {};
    return write_canonical_field(
        buffer, 10, [&] { return encode_type_path(buffer, encoder, *release.branch); });
  });
}

core::Expected<CanonicalRecord> encode_material_composition(const lang::AstMaterial& composition,
                                                            SourceIdentityEncoder& encoder) {
  const std::uint64_t count = composition.bindings.size();
  if (count > encoder.limits.bindings_per_declaration) {
    return std::unexpected(source_identity_error(
        fmt::format("material composition `{}` has {} properties, exceeding the {} binding limit",
                    composition.name, count, encoder.limits.bindings_per_declaration)));
  }
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, composition.name); }));
    const std::vector<CanonicalRecord> bindings =
        ZT_TRY(encode_property_binding_records(composition.bindings, encoder));
    ZT_TRY_VOID(write_canonical_field(buffer, 2,
                                      [&] { return encode_canonical_records(buffer, bindings); }));
    return write_public_marker_field(buffer, 3, composition.is_public);
  });
}

core::Expected<std::vector<CanonicalRecord>> encode_property_binding_records(
    std::span<const lang::AstMaterialBinding> bindings, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(
      bindings, encoder, [](const lang::AstMaterialBinding& binding, SourceIdentityEncoder& pass) {
        return encode_canonical_record(pass, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
          ZT_TRY_VOID(write_canonical_field(
              buffer, 1, [&] { return write_source_name(buffer, pass, binding.name); }));
          return write_canonical_field(
              buffer, 2, [&] { return encode_type_path(buffer, pass, binding.release); });
        });
      });
}

core::Expected<std::vector<CanonicalRecord>> encode_property_contracts(
    std::span<const lang::AstPropertyContract> contracts, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(contracts, encoder, encode_property_contract);
}

core::Expected<std::vector<CanonicalRecord>> encode_property_releases(
    std::span<const lang::AstPropertyRelease> releases, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(releases, encoder, encode_property_release);
}

core::Expected<std::vector<CanonicalRecord>> encode_material_compositions(
    std::span<const lang::AstMaterial> compositions, SourceIdentityEncoder& encoder) {
  return encode_declaration_records(compositions, encoder, encode_material_composition);
}

}  // namespace zentar::compiler
