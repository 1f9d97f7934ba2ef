#pragma once
// Connection admission: every Port belongs to at most one Connection (a
// signal driver may feed several), the Ports of a Connection form one family
// (signal, scalar physical, or boundary-physical on one coincident face or
// one periodic pair), the semantics fits the family, and every physical Port
// is connected. Also the two face classifications that geometry admission
// shares: coincident faces and periodic pairs.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "graph/records.hpp"
#include "sem/program/geometry_admission.hpp"
#include "sem/program/geometry_document.hpp"
#include "sem/program/periodic_pair.hpp"
#include "sem/program/port_admission.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The refusal of a conserving boundary-physical family, or nothing when all
// Ports share the first one's Connector and lie on its face.
std::optional<std::string> classify_coincident_ports(std::span<const AdmittedBoundaryPort> ports);

// The refusal of a spatial-periodic pair (ZT0302, without details: the
// caller places it on its Connection), or its chart.
core::Expected<PeriodicPair> analyze_periodic_pair(
    std::span<const AdmittedBoundaryPort> ports);

// What Connection admission reads of the earlier phases.
struct ConnectionInputs {
  const DefinitionMap& definitions;
  std::span<const graph::GraphEdge> edges;
  const CartesianBounds& bounds;
  const GeometryBoundaryTable& geometry_boundaries;  // empty without a bundle
};

void admit_connections(const ConnectionInputs& inputs, std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
