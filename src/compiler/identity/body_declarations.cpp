#include "compiler/identity/body_declarations.hpp"

#include <optional>
#include <span>
#include <vector>

#include "compiler/identity/connections.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/members.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {

namespace {

// The literal a value reduces to: a number or quantity, possibly negated.
struct LiteralValue {
  const lang::DecimalLiteral* number = nullptr;
  const lang::AstExpression* unit = nullptr;
  bool negate = false;
};

std::optional<LiteralValue> literal_value(const lang::AstExpression& value) {
  const lang::AstExpression* operand = &value;
  bool negate = false;
  if (const auto* unary = std::get_if<lang::expr::Unary>(&value.kind);
      unary != nullptr && unary->op == lang::AstUnaryOperator::Neg) {
    operand = &*unary->operand;
    negate = true;
  }
  if (const auto* number = std::get_if<lang::expr::Number>(&operand->kind)) {
    return LiteralValue{&number->value, nullptr, negate};
  }
  if (const auto* quantity = std::get_if<lang::expr::Quantity>(&operand->kind)) {
    return LiteralValue{&quantity->number, &*quantity->unit, negate};
  }
  return std::nullopt;
}

EncodeResult write_name_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                              std::string_view name, SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return write_source_name(buffer, encoder, name); });
}

EncodeResult write_type_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                              const lang::AstType& type, SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return encode_source_type(buffer, type, encoder, 1); });
}

EncodeResult write_expression_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                    const lang::AstExpression& value,
                                    SourceIdentityEncoder& encoder) {
  return write_canonical_field(
      buffer, tag, [&] { return expression_source_identity(buffer, value, encoder, 1); });
}

// So `2`, `-2` and `2 [m]` never take the expression field, and `1 + 1`
// differs from `2`.
EncodeResult write_value_fields(CanonicalSourceBuffer& buffer, const lang::AstExpression& value,
                                SourceIdentityEncoder& encoder) {
  const std::optional<LiteralValue> literal = literal_value(value);
  if (!literal) return write_expression_field(buffer, 5, value, encoder);
  ZT_TRY_VOID(write_canonical_field(
      buffer, 3, [&] { return write_decimal_literal(buffer, *literal->number, literal->negate); }));
  if (literal->unit == nullptr) return {};
  return write_expression_field(buffer, 4, *literal->unit, encoder);
}

EncodeResult write_members_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                 const lang::AstConnection& connection,
                                 SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag, [&]() -> EncodeResult {
    std::span<const lang::AstExpression> members = connection.endpoints;
    if (connection.kind == lang::AstConnectionKind::Signal) {
      // The output stays first; only the inputs form a set.
      if (members.empty()) {
        return std::unexpected(source_identity_error("signal Connection has no output member"));
      }
      ZT_TRY_VOID(write_canonical_field(buffer, 1, [&] {
        return expression_source_identity(buffer, members.front(), encoder, 0);
      }));
      const std::vector<CanonicalRecord> inputs =
          ZT_TRY(encode_sorted_expressions(members.subspan(1), encoder));
      return write_canonical_field(buffer, 2,
                                   [&] { return encode_canonical_records(buffer, inputs); });
    }
    const std::vector<CanonicalRecord> all = ZT_TRY(encode_sorted_expressions(members, encoder));
    return encode_canonical_records(buffer, all);
  });
}

}  // namespace

core::Expected<std::uint16_t> boundary_connection_tag(const lang::AstBoundaryConnection& connection,
                                                      std::uint16_t conserving,
                                                      std::uint16_t periodic) {
  switch (connection.kind) {
    case lang::AstConnectionKind::Conserving:
      return conserving;
    case lang::AstConnectionKind::SpatialPeriodic:
      return periodic;
    case lang::AstConnectionKind::Signal:
      break;
  }
  return std::unexpected(source_identity_error("boundary Connection cannot use signal semantics"));
}

core::Expected<CanonicalRecord> encode_body_declaration(const lang::AstModelItem& declaration,
                                                        SourceIdentityEncoder& encoder) {
  std::uint16_t tag = kBodyDeclarationTags[declaration.index()];
  if (const auto* boundary = std::get_if<lang::model_item::BoundaryConnection>(&declaration)) {
    tag = ZT_TRY(boundary_connection_tag(boundary->value, kConservingBoundaryConnectionTag,
                                         kPeriodicBoundaryConnectionTag));
  }
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(append_canonical_u16(buffer, tag));
    return encode_model_member_payload(buffer, declaration, encoder);
  });
}

EncodeResult encode_alias_declaration_fields(CanonicalSourceBuffer& buffer,
                                             const lang::AstLet& declaration,
                                             SourceIdentityEncoder& encoder) {
  // Finite spaces share this layout.
  return encode_value_declaration(buffer, declaration, encoder);
}

EncodeResult encode_parameter_fields(CanonicalSourceBuffer& buffer,
                                     const lang::AstModelParameter& parameter,
                                     SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_name_field(buffer, 1, parameter.name, encoder));
  ZT_TRY_VOID(write_type_field(buffer, 2, parameter.kind, encoder));
  return write_value_fields(buffer, parameter.value, encoder);
}

EncodeResult encode_observable_fields(CanonicalSourceBuffer& buffer,
                                      const lang::AstObservable& observable,
                                      SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_name_field(buffer, 1, observable.name, encoder));
  ZT_TRY_VOID(write_type_field(buffer, 2, observable.kind, encoder));
  // The domain field stands before the value: field numbers are not
  // ascending here.
  if (observable.domain) ZT_TRY_VOID(write_name_field(buffer, 6, *observable.domain, encoder));
  return write_value_fields(buffer, observable.value, encoder);
}

EncodeResult encode_directed_connection_fields(CanonicalSourceBuffer& buffer,
                                               const lang::AstConnection& connection,
                                               SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(check_member_count(encoder, connection.endpoints.size(), "Connection"));
  ZT_TRY_VOID(write_canonical_field(buffer, 1, [&] {
    return append_canonical_u8(buffer, static_cast<std::uint8_t>(connection.kind) + 1);
  }));
  ZT_TRY_VOID(write_members_field(buffer, 2, connection, encoder));
  if (!connection.binder) return {};
  return write_canonical_field(
      buffer, 3, [&] { return encode_index_binder(buffer, *connection.binder, encoder); });
}

}  // namespace zentar::compiler
