#include "compiler/identity/source_unit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "compiler/identity/components.hpp"
#include "compiler/identity/connectors.hpp"
#include "compiler/identity/properties.hpp"
#include "compiler/identity/records.hpp"
#include "core/checked.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

// Record lists of the unit, in field-tag order.
struct UnitRecords {
  std::vector<CanonicalRecord> connectors;          // 1
  std::vector<CanonicalRecord> components;          // 2
  std::vector<CanonicalRecord> models;              // 3
  std::vector<CanonicalRecord> pure_operators;      // 4
  std::vector<CanonicalRecord> property_contracts;  // 5
  std::vector<CanonicalRecord> property_releases;   // 6
  std::vector<CanonicalRecord> dimension_aliases;   // 7
  std::vector<CanonicalRecord> materials;           // 8
  std::vector<CanonicalRecord> finite_spaces;       // 9
  std::vector<CanonicalRecord> enums;               // 10
  std::vector<CanonicalRecord> records;             // 11
};

core::Expected<std::uint64_t> top_level_declaration_count(const lang::AstDocument& unit) {
  // Finite spaces and imports are not counted.
  const std::array<std::uint64_t, 10> counts = {unit.dimension_aliases.size(),
                                                unit.property_contracts.size(),
                                                unit.property_releases.size(),
                                                unit.materials.size(),
                                                unit.connectors.size(),
                                                unit.operators.size(),
                                                unit.enums.size(),
                                                unit.records.size(),
                                                unit.components.size(),
                                                unit.models.size()};
  std::uint64_t total = 0;
  for (const std::uint64_t count : counts) {
    const auto sum = core::checked_add(total, count);
    if (!sum) return fail("top-level declaration count overflows usize");
    total = *sum;
  }
  return total;
}

}  // namespace

core::Expected<std::vector<std::uint8_t>> encode_source_unit(
    const lang::AstDocument& unit, const CanonicalEncodingLimits& limits,
    ModuleAliasTable module_aliases, OperatorFormalTable operator_formals,
    const PureOperatorResolver& resolve_operators) {
  const std::uint64_t declarations = ZT_TRY(top_level_declaration_count(unit));
  if (declarations > limits.top_level_declarations) {
    return fail(
        fmt::format("source unit has {} top-level declarations, exceeding the {} declaration limit",
                    declarations, limits.top_level_declarations));
  }

  SourceIdentityEncoder encoder(limits, std::move(module_aliases), std::move(operator_formals));
  try {
    // A later operator of the same name replaces an earlier entry.
    for (const lang::AstPureOperator& declaration : unit.operators) {
      std::vector<std::string> formals;
      formals.reserve(declaration.formals.size());
      for (const lang::AstOperatorFormal& formal : declaration.formals) {
        formals.push_back(formal.name);
      }
      encoder.operator_formals.insert_or_assign(declaration.name, std::move(formals));
    }
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve canonical source records");
  }

  // The running totals count across all lists, so this order decides which
  // failure is reported first.
  UnitRecords lists;
  lists.dimension_aliases = ZT_TRY(encode_dimension_aliases(unit.dimension_aliases, encoder));
  lists.connectors = ZT_TRY(
      encode_declaration_records(std::span(unit.connectors), encoder, encode_connector_record));
  lists.property_contracts = ZT_TRY(encode_property_contracts(unit.property_contracts, encoder));
  lists.property_releases = ZT_TRY(encode_property_releases(unit.property_releases, encoder));
  lists.materials = ZT_TRY(encode_material_compositions(unit.materials, encoder));
  lists.pure_operators =
      ZT_TRY(encode_pure_operator_declarations(unit, encoder, resolve_operators));
  lists.components = ZT_TRY(encode_component_declarations(unit.components, encoder));
  lists.models = ZT_TRY(encode_model_declarations(unit.models, encoder));
  lists.finite_spaces = ZT_TRY(encode_finite_space_declarations(unit.spaces, encoder));
  lists.enums = ZT_TRY(encode_enum_declarations(unit.enums, encoder));
  lists.records = ZT_TRY(encode_record_declarations(unit.records, encoder));

  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  ZT_TRY_VOID(append_canonical_bytes(
      buffer, std::span(reinterpret_cast<const std::uint8_t*>(kSourceUnitTag.data()),
                        kSourceUnitTag.size())));
  ZT_TRY_VOID(append_canonical_u16(buffer, kSourceUnitVersion));
  auto list_field = [&](std::uint8_t tag, const std::vector<CanonicalRecord>& records,
                        bool always) -> EncodeResult {
    if (!always && records.empty()) return {};
    return write_canonical_field(buffer, tag,
                                 [&] { return encode_canonical_records(buffer, records); });
  };
  ZT_TRY_VOID(list_field(1, lists.connectors, true));
  ZT_TRY_VOID(list_field(2, lists.components, true));
  ZT_TRY_VOID(list_field(3, lists.models, true));
  ZT_TRY_VOID(list_field(4, lists.pure_operators, false));
  ZT_TRY_VOID(list_field(5, lists.property_contracts, false));
  ZT_TRY_VOID(list_field(6, lists.property_releases, false));
  ZT_TRY_VOID(list_field(7, lists.dimension_aliases, false));
  ZT_TRY_VOID(list_field(8, lists.materials, false));
  ZT_TRY_VOID(list_field(9, lists.finite_spaces, false));
  ZT_TRY_VOID(list_field(10, lists.enums, false));
  ZT_TRY_VOID(list_field(11, lists.records, false));
  return finish_canonical_source(std::move(buffer));
}

core::Expected<core::Sha256Digest> source_unit_identity(
    const lang::AstDocument& unit, const PureOperatorResolver& resolve_operators) {
  const std::vector<std::uint8_t> bytes =
      ZT_TRY(encode_source_unit(unit, CanonicalEncodingLimits{}, {}, {}, resolve_operators));
  return core::sha256(bytes);
}

core::Expected<IdentityPath> local_source_namespace(const core::Sha256Digest& digest) {
  std::string hex;
  try {
    hex = core::hex_lower(digest);
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve source identity namespace");
  }
  const std::array<std::string, 2> segments = {fmt::format("local-source-v{}", kSourceUnitVersion),
                                               std::move(hex)};
  return bounded_identity_namespace(segments, IdentityPathLimits{});
}

core::Expected<std::uint64_t> module_input_byte_count(
    const lang::AstDocument& document, const PureOperatorResolver& resolve_operators) {
  auto source_unit =
      ZT_TRY(encode_source_unit(document, CanonicalEncodingLimits{}, {}, {}, resolve_operators));
  const std::uint64_t encoded = source_unit.size();
  std::uint64_t total = encoded;
  auto add = [&](std::uint64_t bytes) -> EncodeResult {
    const auto sum = core::checked_add(total, bytes);
    if (!sum) return fail("module input byte count overflows");
    total = *sum;
    return {};
  };
  for (const lang::DeclarationDocumentation& entry :
       lang::collect_declaration_documentation(document)) {
    ZT_TRY_VOID(add(entry.documentation->text.size()));
  }
  for (const lang::DeclarationNotation& entry : lang::collect_declaration_notations(document)) {
    ZT_TRY_VOID(add(lang::format_notation_island(*entry.notation).size()));
  }
  return total;
}

core::Expected<std::uint64_t> module_input_bytes(const ParsedSourceUnit& unit,
                                                 const PureOperatorResolver& resolve_operators) {
  const std::uint64_t count = ZT_TRY(module_input_byte_count(unit.document, resolve_operators));
  if (!unit.source_name) return count;
  return std::max(count, unit.source_byte_count);
}

}  // namespace zentar::compiler
