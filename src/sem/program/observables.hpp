#pragma once
// Observables: derived quantities read pointwise or integrated over a
// Domain. Admission checks each definition against its edges and the
// admitted supports; selection types one Observable of an admitted program
// again with the same steps, since the program keeps no typed form.

#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "sem/program/program_typing.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Appends every fault of the program's Observables. `program` is the one
// being admitted: its definitions, edges and Domain supports are complete.
void admit_observables(const SemanticProgram& program, std::vector<core::Diagnostic>& diagnostics);

// The Observable's expression typed on its scope (the integrand's input
// Domain, or its output Domain), its integral checked.
core::ExpectedMany<TypedExpression> select_typed_observable(const SemanticProgram& program,
                                                            const core::Ulid& observable);

}  // namespace zentar::sem
