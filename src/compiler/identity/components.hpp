#pragma once
// Records of Component and Model declarations (name, sorted body member
// records with conserving Connections merged into connection sets, public
// marker, sorted signature entry records), and the payloads of clock and
// event members.

#include <span>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

core::Expected<CanonicalRecord> encode_component_declaration(
    const lang::AstComponentDefinition& component, SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_model_declaration(const lang::AstModelDefinition& model,
                                                         SourceIdentityEncoder& encoder);

// The sorted record lists of the source unit.
core::Expected<std::vector<CanonicalRecord>> encode_component_declarations(
    std::span<const lang::AstComponentDefinition> components, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_model_declarations(
    std::span<const lang::AstModelDefinition> models, SourceIdentityEncoder& encoder);

// The plain Connection a body member holds, or null for any other member.
const lang::AstConnection* component_connection_member(const lang::AstDeclaration& member);
const lang::AstConnection* model_connection_member(const lang::AstModelItem& member);

// Field 1 the name, field 2 the period, field 3 the phase (both from depth 0).
EncodeResult encode_clock_member(CanonicalSourceBuffer& buffer, const lang::AstClockDomain& clock,
                                 SourceIdentityEncoder& encoder);
// Field 1 the name, field 2 the guard (from depth 0), field 3 the crossing
// direction as a 16-bit number, field 4 the priority as 8 bytes.
EncodeResult encode_event_member(CanonicalSourceBuffer& buffer, const lang::AstEvent& event,
                                 SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
