#pragma once
// The source identity of signature entries and of the member payloads that
// signatures and bodies share: Parameters, Ports (with or without a family
// binder), Port contracts and Field declarations.

#include <span>
#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Where a Parameter or Port was declared, as its placement byte writes it.
enum class MemberPlacement : std::uint8_t { Body = 1, Signature = 2 };

// One record per entry (its kind, then its payload), sorted.
core::Expected<std::vector<CanonicalRecord>> encode_signature_entries(
    std::span<const lang::AstSignatureEntry> entries, SourceIdentityEncoder& encoder);

EncodeResult encode_parameter(CanonicalSourceBuffer& buffer,
                              const lang::AstParameterDeclaration& parameter,
                              MemberPlacement placement, SourceIdentityEncoder& encoder);
EncodeResult encode_port(CanonicalSourceBuffer& buffer, const lang::AstPortDeclaration& port,
                         MemberPlacement placement, SourceIdentityEncoder& encoder);
EncodeResult encode_family_port(CanonicalSourceBuffer& buffer, const lang::AstPortFamily& family,
                                MemberPlacement placement, SourceIdentityEncoder& encoder);
EncodeResult encode_field_declaration(CanonicalSourceBuffer& buffer,
                                      const lang::AstFieldDeclaration& field,
                                      SourceIdentityEncoder& encoder);
// A Port of a model body: no placement byte.
EncodeResult encode_model_port(CanonicalSourceBuffer& buffer, const lang::AstPortDeclaration& port,
                               SourceIdentityEncoder& encoder);
EncodeResult encode_port_contract(CanonicalSourceBuffer& buffer,
                                  const lang::AstPortInterface& contract,
                                  SourceIdentityEncoder& encoder);
// Field 1 the name, field 2 the expression from depth 1.
EncodeResult encode_named_expression(CanonicalSourceBuffer& buffer, std::string_view name,
                                     const lang::AstExpression& expression,
                                     SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
