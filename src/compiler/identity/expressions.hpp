#pragma once
// The position-free canonical encoding of one expression tree. Text ranges
// and comments are never written; the spelling of a reduction's member, the
// order of `holding` paths and of named call arguments, and writing a
// negative literal as a negated positive one leave the bytes unchanged.

#include <cstdint>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/types.hpp"
#include "lang/ast/expression.hpp"

namespace zentar::lang {
struct AstLet;
}  // namespace zentar::lang

namespace zentar::compiler {

// Appends the expression whose root stands at `depth`; children sit one
// level deeper. Leaves the encoder's binder stack as it found it.
EncodeResult expression_source_identity(CanonicalSourceBuffer& buffer,
                                        const lang::AstExpression& expression,
                                        SourceIdentityEncoder& encoder, std::uint64_t depth);

// The literal's text "[-]COEFFICIENTeEXPONENT" as a canonical string; the
// sign is flipped when `negate` is set and never written for a zero.
EncodeResult write_decimal_literal(CanonicalSourceBuffer& buffer,
                                   const lang::DecimalLiteral& literal, bool negate);

// Field 1 the name, field 2 the declared type when there is one, field 3 the
// value, fields 4 and 5 the support and activation assertions when present.
EncodeResult encode_value_declaration(CanonicalSourceBuffer& buffer,
                                      const lang::AstLet& declaration,
                                      SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
