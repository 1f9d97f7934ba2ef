#pragma once
// Records of property contracts, property releases and material
// compositions, and the sorted property binding records of a composition.

#include <span>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::compiler {

core::Expected<CanonicalRecord> encode_property_contract(const lang::AstPropertyContract& contract,
                                                         SourceIdentityEncoder& encoder);
core::Expected<CanonicalRecord> encode_property_release(const lang::AstPropertyRelease& release,
                                                        SourceIdentityEncoder& encoder);
// Refuses a composition with more bindings than `bindings_per_declaration`
// before anything is written.
core::Expected<CanonicalRecord> encode_material_composition(const lang::AstMaterial& composition,
                                                            SourceIdentityEncoder& encoder);

// Sorted record lists of the source unit.
core::Expected<std::vector<CanonicalRecord>> encode_property_contracts(
    std::span<const lang::AstPropertyContract> contracts, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_property_releases(
    std::span<const lang::AstPropertyRelease> releases, SourceIdentityEncoder& encoder);
core::Expected<std::vector<CanonicalRecord>> encode_material_compositions(
    std::span<const lang::AstMaterial> compositions, SourceIdentityEncoder& encoder);

// One record per binding (property name, target path), sorted, so the order
// of the `property` lines does not matter; equal bindings both stay.
core::Expected<std::vector<CanonicalRecord>> encode_property_binding_records(
    std::span<const lang::AstMaterialBinding> bindings, SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
