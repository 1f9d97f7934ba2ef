#include "compiler/identity/relations.hpp"

#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "lang/ast/relation.hpp"

namespace zentar::compiler {

namespace {

// Body forms of field 4.
constexpr std::uint16_t kEquationBody = 1;
constexpr std::uint16_t kLawBody = 2;

EncodeResult expression_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                              const lang::AstExpression& expression,
                              SourceIdentityEncoder& encoder) {
  return write_canonical_field(
      buffer, tag, [&] { return expression_source_identity(buffer, expression, encoder, 1); });
}

EncodeResult write_body(CanonicalSourceBuffer& buffer, const lang::relation_body::Law& law,
                        SourceIdentityEncoder& encoder) {
  const lang::AstLawTerms& terms = *law.terms;
  ZT_TRY_VOID(append_canonical_u16(buffer, kLawBody));
  const auto storage = [&]() -> EncodeResult {
    if (!terms.storage) return append_canonical_u16(buffer, 0);
    ZT_TRY_VOID(append_canonical_u16(buffer, 1));
    return expression_source_identity(buffer, *terms.storage, encoder, 1);
  };
  ZT_TRY_VOID(write_canonical_field(buffer, 1, storage));
  ZT_TRY_VOID(expression_field(buffer, 2, terms.flux, encoder));
  return expression_field(buffer, 3, terms.source, encoder);
}

EncodeResult write_body(CanonicalSourceBuffer& buffer, const lang::relation_body::Equations& body,
                        SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kEquationBody));
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(body.equations.size(), "Relation residual count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  // Equations keep their source order; their inner fields stand 1, 3, 2.
  for (const lang::AstEquation& equation : body.equations) {
    const auto sides = [&]() -> EncodeResult {
      const auto kind = [&] {
        return append_canonical_u16(buffer, static_cast<std::uint16_t>(equation.kind) + 1);
      };
      ZT_TRY_VOID(expression_field(buffer, 1, equation.lhs, encoder));
      ZT_TRY_VOID(write_canonical_field(buffer, 3, kind));
      return expression_field(buffer, 2, equation.rhs, encoder);
    };
    ZT_TRY_VOID(write_canonical_field(buffer, 1, sides));
  }
  return {};
}

std::uint64_t residual_count(const lang::AstRelationBody& body) {
  if (const auto* equations = std::get_if<lang::relation_body::Equations>(&body)) {
    return equations->equations.size();
  }
  return 1;
}

}  // namespace

EncodeResult relation_source_identity(CanonicalSourceBuffer& buffer,
                                      const lang::AstRelation& relation,
                                      SourceIdentityEncoder& encoder) {
  if (residual_count(relation.body) > encoder.limits.equations_per_block) {
    return std::unexpected(source_identity_error("Relation exceeds residual limit"));
  }
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, relation.name); }));
  const auto activation = [&]() -> EncodeResult {
    if (!relation.clock) return append_canonical_u16(buffer, 1);
    ZT_TRY_VOID(append_canonical_u16(buffer, 2));
    return write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, relation.clock->name); });
  };
  ZT_TRY_VOID(write_canonical_field(buffer, 2, activation));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 3, [&] { return write_optional_name(buffer, encoder, relation.support); }));
  return write_canonical_field(buffer, 4, [&] {
    return std::visit([&](const auto& body) { return write_body(buffer, body, encoder); },
                      relation.body);
  });
}

EncodeResult boundary_relation_source_identity(CanonicalSourceBuffer& buffer,
                                               const lang::AstRelationFamily& family,
                                               SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return relation_source_identity(buffer, family.relation, encoder); }));
  return write_canonical_field(buffer, 2,
                               [&] { return encode_index_binder(buffer, family.binder, encoder); });
}

}  // namespace zentar::compiler
