#pragma once
// How Fields, boundary-physical Ports and Relations use the admitted spatial
// Domains: geometry Domains only through admitted geometry, an authored
// spatial regularity only on a physical volume with a fitting value type,
// and a spatial Field on exactly one supported Domain and one continuum
// Representation, with at most one ClockDomain and extents that match its
// Domain.

#include <vector>

#include "core/diagnostic.hpp"
#include "sem/program/geometry_admission.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

// `geometry` holds the facts of geometry admission, or null when admission
// runs without a geometry bundle.
void admit_field_rules(const AdmissionContext& context, const GeometryFacts* geometry,
                       std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
