#pragma once
// The source identity of Relations, laws and boundary-family Relations: the
// payload a body member record holds after its kind.

#include "compiler/identity/encoder.hpp"

namespace zentar::lang {
struct AstRelation;
struct AstRelationFamily;
}  // namespace zentar::lang

namespace zentar::compiler {

// Field 1 the name, field 2 the activation, field 3 the support, field 4 the
// law terms or the equations in source order.
EncodeResult relation_source_identity(CanonicalSourceBuffer& buffer,
                                      const lang::AstRelation& relation,
                                      SourceIdentityEncoder& encoder);
// Field 1 the Relation's own encoding, field 2 its boundary binder.
EncodeResult boundary_relation_source_identity(CanonicalSourceBuffer& buffer,
                                               const lang::AstRelationFamily& family,
                                               SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
