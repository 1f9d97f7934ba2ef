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

// Component member kinds by the position of the member's alternative in the
// body item variant. A boundary Connection's kind depends on its semantics
// (below). Model body declarations have tags of their own.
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
    0,   // BoundaryConnection: by its semantics (below)
    7,   // Instance
};
constexpr std::uint16_t kComponentConservingKind = 13;
constexpr std::uint16_t kComponentPeriodicKind = 14;

// ---- payloads after the kind, one per member declaration type ----

using Buffer = CanonicalSourceBuffer;
using Encoder = SourceIdentityEncoder;

EncodeResult payload(Buffer& b, const lang::AstLet& value, Encoder& e, Body) {
  return encode_alias_declaration_fields(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstDomain& value, Encoder& e, Body) {
  return encode_domain_member(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstParameterDeclaration& value, Encoder& e, Body) {
  return encode_parameter(b, value, MemberPlacement::Body, e);
}
EncodeResult payload(Buffer& b, const lang::AstModelParameter& value, Encoder& e, Body) {
  return encode_parameter_fields(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstObservable& value, Encoder& e, Body) {
  return encode_observable_fields(b, value, e);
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
  return encode_directed_connection_fields(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstBoundaryConnection& value, Encoder& e, Body) {
  return encode_boundary_connection(b, value, e);
}
EncodeResult payload(Buffer& b, const lang::AstInstance& value, Encoder& e, Body) {
  return encode_instance(b, value, e);
}

}  // namespace

core::Expected<CanonicalRecord> encode_component_member(const lang::AstDeclaration& member,
                                                        SourceIdentityEncoder& encoder) {
  return std::visit(
      [&](const auto& item) -> core::Expected<CanonicalRecord> {
        const auto& value = item.value;
        std::uint16_t kind = kComponentKinds[member.index()];
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, lang::AstBoundaryConnection>) {
          kind = ZT_TRY(
              boundary_connection_tag(value, kComponentConservingKind, kComponentPeriodicKind));
        }
        return encode_canonical_record(encoder, [&](Buffer& buffer) -> EncodeResult {
          ZT_TRY_VOID(append_canonical_u16(buffer, kind));
          return payload(buffer, value, encoder, Body::Component);
        });
      },
      member);
}

EncodeResult encode_model_member_payload(CanonicalSourceBuffer& buffer,
                                         const lang::AstModelItem& member,
                                         SourceIdentityEncoder& encoder) {
  return std::visit(
      [&](const auto& item) { return payload(buffer, item.value, encoder, Body::Model); }, member);
}

}  // namespace zentar::compiler
