#pragma once
// The body member records of components and models (a two-byte member kind,
// then the member's payload), and the fields of Parameter, Observable and
// plain Connection members.

#include <cstdint>
#include <string_view>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Finished records of one body member each; the Connection records of
// merged conserving Connections are written by the member-list encoding
// instead.
core::Expected<CanonicalRecord> encode_component_member(const lang::AstDeclaration& member,
                                                        SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_model_member(const lang::AstModelItem& member,
                                                    SourceIdentityEncoder& encoder);

// Payloads after the member kind.
EncodeResult encode_parameter_member(CanonicalSourceBuffer& buffer,
                                     const lang::AstModelParameter& parameter,
                                     SourceIdentityEncoder& encoder);
EncodeResult encode_observable_member(CanonicalSourceBuffer& buffer,
                                      const lang::AstObservable& observable,
                                      SourceIdentityEncoder& encoder);
// A plain Connection that is not merged into a connection set.
EncodeResult encode_connection(CanonicalSourceBuffer& buffer, const lang::AstConnection& connection,
                               SourceIdentityEncoder& encoder);

// ---- field writers ---------------------------------------------------------------

EncodeResult write_member_name_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                     std::string_view name, SourceIdentityEncoder& encoder);
EncodeResult write_member_type_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                     const lang::AstType& type, SourceIdentityEncoder& encoder);
EncodeResult write_member_value_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                      const lang::AstExpression& value,
                                      SourceIdentityEncoder& encoder);
// A literal value (a number or quantity, or one negated) as fields 3 and 4,
// any other value as field 5.
EncodeResult write_member_value_fields(CanonicalSourceBuffer& buffer,
                                       const lang::AstExpression& value,
                                       SourceIdentityEncoder& encoder);
EncodeResult write_connection_kind_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                         lang::AstConnectionKind kind);
EncodeResult write_connection_ports_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                          const lang::AstConnection& connection,
                                          SourceIdentityEncoder& encoder);
EncodeResult write_connection_binder_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                           const lang::AstFamilyBinder& binder,
                                           SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
