#pragma once
// The roles of a conservation Law once its graph is typed: a Law lives on an
// exact volume, its flux, source, storage and accumulation are real values
// on that volume (all but the flux invariant scalars), the accumulation is
// exactly the first time derivative of the storage, the storage reads only
// continuous state Fields, and it has the dimension of the accumulation
// times time.

#include <optional>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/expression/conservation_roots.hpp"
#include "schema/kernel/typing/semantic_symbols.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

// Appends one diagnostic per finding on `relation`; never fails by itself.
void admit_conservation_law(const core::RawId& relation, const schema::ConservationLawRoots& law,
                            const TypedExpression& typed, const std::optional<DomainSupport>& scope,
                            const schema::SemanticSymbolEnvironment& environment,
                            std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
