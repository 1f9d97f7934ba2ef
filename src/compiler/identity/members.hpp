#pragma once
// The body member records of components (a two-byte member kind, then the
// member's payload), and the payload dispatch that Model body declarations
// share with them.

#include "compiler/identity/body_declarations.hpp"
#include "compiler/identity/encoder.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Finished records of one body member each; the Connection records of
// merged conserving Connections are written by the member-list encoding
// instead.
core::Expected<CanonicalRecord> encode_component_member(const lang::AstDeclaration& member,
                                                        SourceIdentityEncoder& encoder);
// What follows the tag of a Model body declaration.
EncodeResult encode_model_member_payload(CanonicalSourceBuffer& buffer,
                                         const lang::AstModelItem& member,
                                         SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
