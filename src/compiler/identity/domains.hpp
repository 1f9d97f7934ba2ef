#pragma once
// The Domain field of a Domain body member: a small number naming the
// Domain's form (box, boundary, scalar physical, interface, coordinate
// product) followed by the form's data; and the Domain member record built
// on it.

#include <cstdint>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/component_items.hpp"

namespace zentar::compiler {

// One canonical field with `tag` whose payload is the Domain's form and data.
// A box writes plain binary64 bounds while all of them are fixed, and tagged
// bounds for every axis as soon as one bound names a Parameter.
EncodeResult write_domain_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                const lang::AstDomain& domain, SourceIdentityEncoder& encoder);

// One tagged box bound: 01 and the binary64 value of a fixed coordinate, or
// 02 and the name of a Parameter.
EncodeResult encode_cartesian_bound(CanonicalSourceBuffer& buffer,
                                    const lang::AstCartesianBound& bound,
                                    SourceIdentityEncoder& encoder);

// The payload of a Domain body member after its kind: field 1 the member's
// name, field 2 the Domain field.
EncodeResult encode_domain_member(CanonicalSourceBuffer& buffer, const lang::AstDomain& domain,
                                  SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
