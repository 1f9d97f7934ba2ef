#pragma once
// The resource limits of one compilation. Every compilation starts from these
// defaults and no caller can pass others; the record is handed by reference
// to the byte-limit check and to preflight, and each later pass reads its
// own fields. Groups travel together: the identity-path limits alone to path
// building and identity staging, the exposure limits to the exposure cuts,
// the connection limits to the occurrence-level connection closure, the
// complete-exterior limits (with a running total) to the exterior binding
// checks, and the provenance limits to flattening.
//
// Every check that reads a field fails only when a count or size exceeds it:
// a value equal to the limit passes.

#include <cstdint>

#include "compiler/paths/paths.hpp"

namespace zentar::compiler {

struct CompileLimits {
  // Identity namespaces, instance and declaration paths, elaboration keys
  // and staged identities.
  IdentityPathLimits identity_paths;

  // Physical exposure cuts of the expansion.
  std::uint64_t exposure_projections = 1'000'000;
  std::uint64_t exposure_cut_members = 65'536;
  std::uint64_t exposure_cut_memberships = 4'000'000;
  std::uint64_t exposure_traversal_memberships = 16'000'000;

  // The occurrence-level physical connection closure.
  std::uint64_t connection_fragments = 1'000'000;
  std::uint64_t connection_fragment_memberships = 4'000'000;
  std::uint64_t physical_endpoints = 4'000'000;
  std::uint64_t normalized_connection_sets = 1'000'000;
  std::uint64_t fragment_members = 4'096;
  std::uint64_t connection_set_members = 4'096;

  // Complete-exterior bindings: one binding, then all bindings of one check.
  std::uint64_t complete_exterior_members = 65'536;
  std::uint64_t complete_exterior_memberships = 4'000'000;

  // The resolved hierarchy and its definitions.
  std::uint64_t hierarchy_source_bytes = 16'777'216;
  std::uint64_t instance_depth = 64;
  std::uint64_t component_instances = 1'000'000;
  std::uint64_t declarations = 4'000'000;
  std::uint64_t connections = 1'000'000;
  std::uint64_t identifier_bytes = 1'024;
  std::uint64_t definitions = 1'000'000;
  std::uint64_t definition_edges = 1'000'000;
  std::uint64_t symbolic_parameter_terms = 4'000'000;
  std::uint64_t diagnostic_capacity = 4'096;
  std::uint64_t reachability_pairs = 4'000'000;

  // Elaboration provenance of flattening.
  std::uint64_t provenance_entries = 1'000'000;
  std::uint64_t provenance_origins = 4'096;
  std::uint64_t provenance_binding_spans = 4'096;
  std::uint64_t provenance_path_bytes = 4'096;
  std::uint64_t provenance_total_path_bytes = 67'108'864;

  friend bool operator==(const CompileLimits&, const CompileLimits&) = default;
};

// Thirty-six limits, all held as plain 64-bit fields.
static_assert(sizeof(CompileLimits) == 36 * sizeof(std::uint64_t));

}  // namespace zentar::compiler
