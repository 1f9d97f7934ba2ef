#include "compiler/identity/members.hpp"

#include <array>
#include <optional>
#include <variant>

#include "compiler/identity/components.hpp"
#include "compiler/identity/connections.hpp"
#include "compiler/identity/domains.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/instances.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/identity/relations.hpp"
#include "compiler/identity/signatures.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {

namespace {

// Which body a member stands in: the kinds differ, and so do the Parameter
// and Port payloads.
enum class Body : std::uint8_t { Component, Model };

// Member kinds by the position of the member's alternative in the body item
// variant. A boundary Connection's kind depends on its semantics (below).
// The let, index-set and coordinate members of a component take numbers no
// other component member uses.
constexpr std::array<std::uint16_t, std::variant_size_v<lang::AstDeclaration>> kComponentKinds = {
    31,  // Domain
    9,   // IndexSet
    8,   // Let
    10,  // Coordinate
    1,   // Parameter
    30,  // Observable
    2,   // Port
    11,  // PortFamily
    3,   // Field
    15,  // Initial
    4,   // Clock
    16,  // Event
    5,   // Relation
    12,  // RelationFamily
    6,   // Connection
    0,   // BoundaryConnection: 13 conserving, 14 spatial-periodic
    7,   // Instance
};
constexpr std::array<std::uint16_t, std::variant_size_v<lang::AstModelItem>> kModelKinds = {
    15,  // IndexSet
    1,   // Domain
    3,   // Field
    14,  // Initial
    4,   // Parameter
    30,  // Observable
    13,  // Let
    40,  // Coordinate
    5,   // Port
    6,   // Clock
    17,  // Event
    7,   // Relation
    16,  // RelationFamily
    8,   // Connection
    0,   // BoundaryConnection: 11 conserving, 12 spatial-periodic
    10,  // Instance
};

struct BoundaryConnectionKinds {
  std::uint16_t conserving = 0;
  std::uint16_t periodic = 0;
};
constexpr BoundaryConnectionKinds kComponentBoundaryKinds{13, 14};
constexpr BoundaryConnectionKinds kModelBoundaryKinds{11, 12};

// The kind of a boundary Connection record, refusing signal semantics before
// anything is written.
core::Expected<std::uint16_t> boundary_connection_kind(
    const lang::AstBoundaryConnection& connection, BoundaryConnectionKinds kinds) {
  switch (connection.kind) {
    case lang::AstConnectionKind::Conserving:
      return kinds.conserving;
    case lang::AstConnectionKind::SpatialPeriodic:
      return kinds.periodic;
    case lang::AstConnectionKind::Signal:
      break;
  }
  return std::unexpected(source_identity_error("boundary Connection cannot use signal semantics"));
}

// ---- payloads after the kind, one per member declaration type ----

using Buffer = CanonicalSourceBuffer;
using Encoder = SourceIdentityEncoder;

EncodeResult payload(Buffer& b, const lang::AstLet& value, Encoder& e, Body) {
  return encode_value_declaration(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstDomain& value, Encoder& e, Body) {
  return encode_domain_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstParameterDeclaration& value, Encoder& e, Body) {
  return encode_parameter(b, value, MemberPlacement::Body, e);
}
EncodeResult payload(Buffer& b, const lang::AstModelParameter& value, Encoder& e, Body) {
  return encode_parameter_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstObservable& value, Encoder& e, Body) {
  return encode_observable_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstPortDeclaration& value, Encoder& e, Body body) {
  // A model has no signature, so its Ports carry no placement.
  if (body == Body::Model) return encode_model_port(b, value, e);
  return encode_port(b, value, MemberPlacement::Body, e);
}
EncodeResult payload(Buffer& b, const lang::AstPortFamily& value, Encoder& e, Body) {
  return encode_family_port(b, value, MemberPlacement::Body, e);
}
EncodeResult payload(Buffer& b, const lang::AstFieldDeclaration& value, Encoder& e, Body) {
  return encode_field_declaration(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstInitial& value, Encoder& e, Body) {
  return encode_initial_equations(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstClockDomain& value, Encoder& e, Body) {
  return encode_clock_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstEvent& value, Encoder& e, Body) {
  return encode_event_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstRelation& value, Encoder& e, Body) {
  return relation_source_identity(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstRelationFamily& value, Encoder& e, Body) {
  return boundary_relation_source_identity(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstConnection& value, Encoder& e, Body) {
  return encode_connection(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstBoundaryConnection& value, Encoder& e, Body) {
  return encode_boundary_connection(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstInstance& value, Encoder& e, Body) {
  return encode_instance(b, value, e);
}

// One member record: its kind, then its payload, in a buffer of its own.
template <class Member, std::size_t N>
core::Expected<CanonicalRecord> encode_body_member(const Member& member, Encoder& encoder,
                                                   const std::array<std::uint16_t, N>& kinds,
                                                   BoundaryConnectionKinds boundary_kinds,
                                                   Body body) {
  return std::visit(
      [&](const auto& item) -> core::Expected<CanonicalRecord> {
        const auto& value = item.value;
        std::uint16_t kind = kinds[member.index()];
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, lang::AstBoundaryConnection>) {
          kind = ZT_TRY(boundary_connection_kind(value, boundary_kinds));
        }
        return encode_canonical_record(encoder, [&](Buffer& buffer) -> EncodeResult {
          ZT_TRY_VOID(append_canonical_u16(buffer, kind));
          return payload(buffer, value, encoder, body);
        });
      },
      member);
}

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

}  // namespace

core::Expected<CanonicalRecord> encode_component_member(const lang::AstDeclaration& member,
                                                        SourceIdentityEncoder& encoder) {
  return encode_body_member(member, encoder, kComponentKinds, kComponentBoundaryKinds,
                            Body::Component);
}

core::Expected<CanonicalRecord> encode_model_member(const lang::AstModelItem& member,
                                                    SourceIdentityEncoder& encoder) {
  return encode_body_member(member, encoder, kModelKinds, kModelBoundaryKinds, Body::Model);
}

EncodeResult write_member_name_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                     std::string_view name, SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return write_source_name(buffer, encoder, name); });
}

EncodeResult write_member_type_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                     const lang::AstType& type, SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return encode_source_type(buffer, type, encoder, 1); });
}

EncodeResult write_member_value_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                      const lang::AstExpression& value,
                                      SourceIdentityEncoder& encoder) {
  return write_canonical_field(
      buffer, tag, [&] { return expression_source_identity(buffer, value, encoder, 1); });
}

EncodeResult write_member_value_fields(CanonicalSourceBuffer& buffer,
                                       const lang::AstExpression& value,
                                       SourceIdentityEncoder& encoder) {
  const std::optional<LiteralValue> literal = literal_value(value);
  if (!literal) return write_member_value_field(buffer, 5, value, encoder);
  ZT_TRY_VOID(write_canonical_field(
      buffer, 3, [&] { return write_decimal_literal(buffer, *literal->number, literal->negate); }));
  if (literal->unit == nullptr) return {};
  return write_member_value_field(buffer, 4, *literal->unit, encoder);
}

EncodeResult encode_parameter_member(CanonicalSourceBuffer& buffer,
                                     const lang::AstModelParameter& parameter,
                                     SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_member_name_field(buffer, 1, parameter.name, encoder));
  ZT_TRY_VOID(write_member_type_field(buffer, 2, parameter.kind, encoder));
  return write_member_value_fields(buffer, parameter.value, encoder);
}

EncodeResult encode_observable_member(CanonicalSourceBuffer& buffer,
                                      const lang::AstObservable& observable,
                                      SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_member_name_field(buffer, 1, observable.name, encoder));
  ZT_TRY_VOID(write_member_type_field(buffer, 2, observable.kind, encoder));
  // The support field stands before the value: tags are not ascending here.
  if (observable.domain) {
    ZT_TRY_VOID(write_member_name_field(buffer, 6, *observable.domain, encoder));
  }
  return write_member_value_fields(buffer, observable.value, encoder);
}

EncodeResult encode_connection(CanonicalSourceBuffer& buffer, const lang::AstConnection& connection,
                               SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(check_member_count(encoder, connection.endpoints.size(), "Connection"));
  ZT_TRY_VOID(write_connection_kind_field(buffer, 1, connection.kind));
  ZT_TRY_VOID(write_connection_ports_field(buffer, 2, connection, encoder));
  if (!connection.binder) return {};
  return write_connection_binder_field(buffer, 3, *connection.binder, encoder);
}

EncodeResult write_connection_kind_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                         lang::AstConnectionKind kind) {
  return write_canonical_field(buffer, tag, [&] {
    return append_canonical_u8(buffer, static_cast<std::uint8_t>(kind) + 1);
  });
}

EncodeResult write_connection_ports_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                          const lang::AstConnection& connection,
                                          SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag, [&]() -> EncodeResult {
    std::span<const lang::AstExpression> ports = connection.endpoints;
    if (connection.kind == lang::AstConnectionKind::Signal) {
      // The output stays first; only the inputs form a set.
      if (ports.empty()) {
        return std::unexpected(source_identity_error("signal Connection has no output member"));
      }
      ZT_TRY_VOID(write_canonical_field(buffer, 1, [&] {
        return expression_source_identity(buffer, ports.front(), encoder, 0);
      }));
      const std::vector<CanonicalRecord> inputs =
          ZT_TRY(encode_sorted_expressions(ports.subspan(1), encoder));
      return write_canonical_field(buffer, 2,
                                   [&] { return encode_canonical_records(buffer, inputs); });
    }
    const std::vector<CanonicalRecord> all = ZT_TRY(encode_sorted_expressions(ports, encoder));
    return encode_canonical_records(buffer, all);
  });
}

EncodeResult write_connection_binder_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                           const lang::AstFamilyBinder& binder,
                                           SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return encode_index_binder(buffer, binder, encoder); });
}

}  // namespace zentar::compiler
