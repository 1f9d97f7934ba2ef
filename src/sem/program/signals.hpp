#pragma once
// The discrete, directed side of a Model. Signal Connections carry one
// driver Port's value to its receivers: every receiver has exactly one
// driver, boundary Inputs are driven only from outside, every internal Input
// is driven, and every relay chain ends at a real driver. Relations read
// signals, Fields and clocked variables only under the right activation, and
// cross from continuous to clocked time only through an explicit Sample.

#include <map>
#include <span>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "graph/records.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Each driven signal Port's effective driver (an Output, or a boundary Port).
using EffectiveDrivers = std::map<core::RawId, core::RawId, graph::RawIdOrder>;

core::ExpectedMany<EffectiveDrivers> admit_signal_connections(
    const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
    const graph::RawIdSet& boundary);

// Signal Port clocks and Domains, then every Relation's reads; appends.
void admit_signal_activation(const DefinitionMap& definitions,
                             std::span<const graph::GraphEdge> edges,
                             std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
