#pragma once
// The source identity of the authored Formulations of a Model or Component:
// SHA-256 of the key "ZENTARFM" version 9, holding the owner's name and one
// sorted record per authored form. Positions, comments and layout never
// enter it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "core/sha256.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

inline constexpr std::string_view kFormulationKeyTag = "ZENTARFM";
inline constexpr std::uint16_t kFormulationKeyVersion = 9;

// The sorted authored-form records of `forms`; every count is charged to the
// pass's member budgets under the label of its list.
core::Expected<std::vector<CanonicalRecord>> encode_authored_form_records(
    std::span<const lang::AstFormulation> forms, SourceIdentityEncoder& encoder);

// The key bytes of an owner named `owner_name` with `forms`, under the
// default limits.
core::Expected<CanonicalRecord> formulation_key(std::string_view owner_name,
                                                std::span<const lang::AstFormulation> forms);

// SHA-256 of formulation_key of the owner's name and forms.
core::Expected<core::Sha256Digest> formulation_source_identity(
    const lang::AstComponentDefinition& owner);
core::Expected<core::Sha256Digest> formulation_source_identity(
    const lang::AstModelDefinition& owner);

}  // namespace zentar::compiler
