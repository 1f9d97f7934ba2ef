#pragma once
// Property releases: one concrete, checked implementation of a property
// contract. check_property_contract is the only way to make a release; the
// two additions set the material composition that owns it and the component
// requirement that consumes it, keeping every invariant.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "schema/kernel/property_table.hpp"

namespace zentar::schema {

// Identity texts: 1 to 4096 bytes of UTF-8 without control characters.
inline constexpr std::size_t kMaxPropertyIdentityBytes = 4096;
// Input names: identifiers of 1 to 256 bytes.
inline constexpr std::size_t kMaxPropertyInputBytes = 256;
// Partials are taken per formal with a 16-bit index.
inline constexpr std::size_t kMaxPropertyFormalIndex = 65535;

// Valid UTF-8 of 1 to 4096 bytes with no code point below U+0020 and none
// from U+007F to U+009F.
bool is_bounded_identity_text(std::string_view text);

// An error with code ZT0301, an owned copy of `message` and no details.
core::Diagnostic property_diagnostic(std::string_view message);

// Checks, stopping at the first failure: the identity texts (contract,
// release, citation, license, then a present branch); the input names; the
// calculus's value classes (concrete real scalars); then the rules of the
// meaning and the derivative profile, proving promised derivatives. The
// derivatives built to prove a promise are dropped. ZT0301 refusals.
core::Expected<PropertyRelease> check_property_contract(std::string contract, std::string release,
                                                        std::vector<std::string> inputs,
                                                        std::optional<std::string> branch,
                                                        PropertyDerivativeProfile derivatives,
                                                        std::string citation, std::string license,
                                                        PropertyMeaning meaning);

// Replaces the composition (an absent argument clears it).
core::Expected<PropertyRelease> with_property_composition(PropertyRelease release,
                                                          std::optional<std::string> composition);

// Sets the consuming component and requirement, replacing an earlier pair.
core::Expected<PropertyRelease> with_property_consumer(PropertyRelease release,
                                                       std::string component,
                                                       std::string requirement);

// Whether the release's calculus is guarded by a validity requirement (its
// root is a Require node); never for a constant.
bool property_validity_is_checked(const PropertyMeaning& meaning);

}  // namespace zentar::schema
