#pragma once
// Records of the pure operators of a source unit. An operator is identified
// by what it means: its record holds the digest of its resolved kernel
// definition, so two bodies written differently that resolve alike give the
// same record, and an operator that does not resolve fails the unit.

#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/operators/operator_table.hpp"
#include "lang/ast/document.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::compiler {

// The label the identity pass hands to the resolver.
inline constexpr std::string_view kSourceIdentityLabel = "<source-identity>";

// Field 1 the name, field 2 the definition's 32-byte digest, field 3 (public
// only) the byte 2.
core::Expected<CanonicalRecord> encode_pure_operator_declaration(
    const lang::AstPureOperator& declaration, const schema::PureOperatorDefinition& definition,
    SourceIdentityEncoder& encoder);

// The sorted records of the document's operators. A document without
// operators gives an empty list without calling the resolver; without a
// resolver the operators are compiled by build_pure_operator_table; a
// resolution diagnostic is returned unchanged.
core::Expected<std::vector<CanonicalRecord>> encode_pure_operator_declarations(
    const lang::AstDocument& document, SourceIdentityEncoder& encoder,
    const PureOperatorResolver& resolve);

}  // namespace zentar::compiler
