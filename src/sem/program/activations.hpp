#pragma once
// Activations: each activates at least one Relation; continuous, event and
// guard Activations name no clock, a periodic one exactly one periodic
// ClockDomain; event and guard conditions are typed as real scalar guards.

#include <vector>

#include "core/diagnostic.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

void admit_activations(const AdmissionContext& context, std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
