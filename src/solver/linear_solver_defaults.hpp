#pragma once
// What a linear-solver provider answers for the optional operations it does
// not implement, and the ids of the two providers.

#include <string_view>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"

namespace zentar::solver {

inline constexpr std::string_view kReferenceLinearProviderId = "zentar.reference";
inline constexpr std::string_view kQlinLinearProviderId = "zentar.qlin";

// ZT0807 "this provider does not support dense Hermitian eigenproblems".
core::Expected<void> default_hermitian_eigen_support();

// The eigenpair solve of a provider without its own: the failure of its
// support check, or, when the provider claims support but has no solve,
// ZT0807 "this provider has no Hermitian eigenpair implementation".
core::Diagnostic default_hermitian_eigen_solve(const core::Expected<void>& support);

}  // namespace zentar::solver
