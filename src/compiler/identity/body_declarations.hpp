#pragma once
// Model body declarations in the source-unit encoding: one record each, a
// two-byte tag naming the kind of declaration, then the kind's fields. The
// tags and field numbers are part of the identity format: changing one
// changes every digest of a unit that uses it.

#include <array>
#include <cstdint>
#include <variant>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Tags by the position of the declaration's alternative in the Model body
// item variant. A boundary Connection's tag depends on its semantics.
inline constexpr std::array<std::uint16_t, std::variant_size_v<lang::AstModelItem>>
    kBodyDeclarationTags = {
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
        0,   // BoundaryConnection: see below
        10,  // Instance
};
inline constexpr std::uint16_t kConservingBoundaryConnectionTag = 11;
inline constexpr std::uint16_t kPeriodicBoundaryConnectionTag = 12;

// The tag of a boundary Connection record by its semantics; signal
// semantics cannot be encoded.
core::Expected<std::uint16_t> boundary_connection_tag(const lang::AstBoundaryConnection& connection,
                                                      std::uint16_t conserving,
                                                      std::uint16_t periodic);

// The finished record of one Model body declaration. A boundary Connection
// with signal semantics is refused before anything is written.
core::Expected<CanonicalRecord> encode_body_declaration(const lang::AstModelItem& declaration,
                                                        SourceIdentityEncoder& encoder);

// Fields after the tag. Absent optional parts write no field.
// Let aliases, index sets and coordinates: 1 name, 2 type, 3 value,
// 4 support, 5 activation.
EncodeResult encode_alias_declaration_fields(CanonicalSourceBuffer& buffer,
                                             const lang::AstLet& declaration,
                                             SourceIdentityEncoder& encoder);
// 1 name, 2 type, then the value: a literal (a number or quantity, or one
// negated) as 3 decimal and 4 unit, any other expression as 5.
EncodeResult encode_parameter_fields(CanonicalSourceBuffer& buffer,
                                     const lang::AstModelParameter& parameter,
                                     SourceIdentityEncoder& encoder);
// As a Parameter, with 6 the domain written before the value.
EncodeResult encode_observable_fields(CanonicalSourceBuffer& buffer,
                                      const lang::AstObservable& observable,
                                      SourceIdentityEncoder& encoder);
// 1 the semantics plus one, 2 the members, 3 the index binder; the member
// count is bounded by the encoder's per-Connection limit.
EncodeResult encode_directed_connection_fields(CanonicalSourceBuffer& buffer,
                                               const lang::AstConnection& connection,
                                               SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
