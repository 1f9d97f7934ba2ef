#include "compiler/identity/operators.hpp"

#include "compiler/identity/primitives.hpp"
#include "compiler/identity/records.hpp"
#include "compiler/operators/pure_operators.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::compiler {

core::Expected<CanonicalRecord> encode_pure_operator_declaration(
    const lang::AstPureOperator& declaration, const schema::PureOperatorDefinition& definition,
    SourceIdentityEncoder& encoder) {
  const schema::PureOperatorDigest digest =
      ZT_TRY(schema::pure_operator_definition_digest(definition));
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, declaration.name); }));
    ZT_TRY_VOID(
        write_canonical_field(buffer, 2, [&] { return append_canonical_bytes(buffer, digest); }));
    return write_public_marker_field(buffer, 3, declaration.is_public);
  });
}

core::Expected<std::vector<CanonicalRecord>> encode_pure_operator_declarations(
    const lang::AstDocument& document, SourceIdentityEncoder& encoder,
    const PureOperatorResolver& resolve) {
  if (document.operators.empty()) return std::vector<CanonicalRecord>{};
  const PureOperatorTable table =
      ZT_TRY(resolve ? resolve(kSourceIdentityLabel, document)
                     : build_pure_operator_table(kSourceIdentityLabel, document));
  return encode_declaration_records(
      std::span<const lang::AstPureOperator>(document.operators), encoder,
      [&](const lang::AstPureOperator& declaration,
          SourceIdentityEncoder& pass) -> core::Expected<CanonicalRecord> {
        const auto entry = table.find(declaration.name);
        // A resolver that resolved the document holds every declared name;
        // one that does not is refused rather than trusted.
        if (entry == table.end()) {
          return std::unexpected(
              source_identity_error("pure operator resolution omitted a declared operator"));
        }
        return encode_pure_operator_declaration(declaration, entry->second, pass);
      });
}

}  // namespace zentar::compiler
