#pragma once
// The closed list of ontology node kinds and the identities built on them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ulid.hpp"

namespace zentar::core {

enum class OntologyKind : std::uint8_t {
  Domain = 0, Representation, Field, Observable, Parameter, Port, Relation, Activation,
  Connection, ClockDomain, FiniteSpace, IndexSet, Enum, Record, RecordInstance, Space,
  Discretization, SolverPlan, Partition, Target, ExecutionSchedule, Experiment,
  Observation, Dataset, Run, Artifact, ValidityDomain, Evidence, Transaction, Actor,
  Action, Review, Approval, Policy,
};

inline constexpr std::size_t kOntologyKindCount = 34;

std::string_view display_ontology_kind(OntologyKind kind);

// The node identity whose kind is known only at run time.
struct RawId {
  OntologyKind kind = OntologyKind::Domain;
  Ulid ulid;
  friend constexpr bool operator==(const RawId&, const RawId&) = default;
};

// The identity of a node whose kind is fixed by the type.
template <OntologyKind K>
struct Id {
  static constexpr OntologyKind kind = K;
  Ulid ulid;
  friend constexpr auto operator<=>(const Id&, const Id&) = default;
};

// "Kind:ULID".
std::string display_raw_id(const RawId& id);
// "Id<Kind>(ULID)".
std::string debug_id(OntologyKind kind, const Ulid& ulid);
template <OntologyKind K>
std::string debug_id(const Id<K>& id) { return debug_id(K, id.ulid); }

// The identity of one ontology view (a model view).
struct OntologyViewId {
  std::string schema;  // never empty
  Ulid ulid;
  friend bool operator==(const OntologyViewId&, const OntologyViewId&) = default;
};

// "schema:ULID"; splits at the last colon.
std::string display_ontology_view_id(const OntologyViewId& id);

}  // namespace zentar::core
