#pragma once
// Kernel definitions of the ontology kinds that carry expressions or clocks:
// Relations (condition pairs or a conservation Law), Record instances,
// Activations and clock domains, with their structural checks.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/expression/conservation_roots.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/kernel_diagnostic.hpp"
#include "schema/kernel/record.hpp"
#include "schema/kernel/time.hpp"

namespace zentar::schema {

using RelationId = core::Id<core::OntologyKind::Relation>;
using ActivationId = core::Id<core::OntologyKind::Activation>;
using ClockDomainId = core::Id<core::OntologyKind::ClockDomain>;

struct RecordInstanceDefinition {
  RecordInstanceId id;  // supplied by the caller
  RecordId record;      // supplied by the caller
  ExprDag members;      // one root per member, in member order
  friend bool operator==(const RecordInstanceDefinition&,
                         const RecordInstanceDefinition&) = default;
};

// ZT0302 refusal: a root count outside 1..65536.
core::Expected<RecordInstanceDefinition> new_record_instance(RecordInstanceId id, RecordId record,
                                                             ExprDag members);

// One condition per consecutive left/right root pair. The value is the
// stored byte.
enum class ConditionKind : std::uint8_t {
  Equality = 0,
  Inequality = 1,
  Complementarity = 2,
};

// "equality", "inequality", "complementarity".
std::string_view condition_kind_name(ConditionKind kind);

namespace relation_meaning {
// Root 2k is the left side and root 2k + 1 the right side of condition k.
struct Conditions {
  std::vector<ConditionKind> conditions;
  friend bool operator==(const Conditions&, const Conditions&) = default;
};
struct Conservation {
  ConservationLawRoots law;
  friend bool operator==(const Conservation&, const Conservation&) = default;
};
}  // namespace relation_meaning

using RelationMeaning = std::variant<relation_meaning::Conditions, relation_meaning::Conservation>;

// "conditions", "conservation".
std::string_view relation_meaning_name(const RelationMeaning& meaning);

struct RelationDefinition {
  RelationId node;
  ExprDag dag;
  RelationMeaning meaning;
  friend bool operator==(const RelationDefinition&, const RelationDefinition&) = default;
};

// ZT0302 unless the dag has exactly two roots per descriptor.
core::Expected<RelationDefinition> new_condition_relation(RelationId node, ExprDag dag,
                                                          std::vector<ConditionKind> descriptors);
// One Equality per root pair; an odd root count is refused.
core::Expected<RelationDefinition> new_equation_relation(RelationId node, ExprDag dag);
// The conservation-law root check's refusal is returned unchanged.
core::Expected<RelationDefinition> new_conservation_relation(RelationId node, ExprDag dag,
                                                             ConservationLawRoots law);

enum class EventDirection : std::uint8_t { Any = 0, Rising = 1, Falling = 2 };

// "any", "rising", "falling".
std::string_view event_direction_name(EventDirection direction);

namespace activation {
struct Continuous {
  friend bool operator==(const Continuous&, const Continuous&) = default;
};
struct Periodic {
  friend bool operator==(const Periodic&, const Periodic&) = default;
};
struct Event {
  ExprDag guard;  // exactly one root
  EventDirection direction = EventDirection::Any;
  std::int64_t priority = 0;
  friend bool operator==(const Event&, const Event&) = default;
};
struct Guard {
  ExprDag guard;  // exactly one root
  friend bool operator==(const Guard&, const Guard&) = default;
};
}  // namespace activation

using ActivationKind = std::variant<activation::Continuous, activation::Periodic, activation::Event,
                                    activation::Guard>;

// "continuous", "periodic", "event", "guard".
std::string_view activation_kind_name(const ActivationKind& kind);

struct ActivationDefinition {
  ActivationId node;
  ActivationKind kind;
  friend bool operator==(const ActivationDefinition&, const ActivationDefinition&) = default;
};

// Event and Guard activations need exactly one guard root (ZT0302 at the
// Activation's graph path); the others are accepted unchanged.
core::Expected<ActivationDefinition> check_activation(ActivationId node, ActivationKind kind);

namespace clock {
struct Continuous {
  friend bool operator==(const Continuous&, const Continuous&) = default;
};
struct Periodic {
  ModelTime period;  // strictly positive
  ModelTime phase;
  friend bool operator==(const Periodic&, const Periodic&) = default;
};
struct Aperiodic {
  friend bool operator==(const Aperiodic&, const Aperiodic&) = default;
};
struct Inherited {
  friend bool operator==(const Inherited&, const Inherited&) = default;
};
}  // namespace clock

using ClockDomainKind =
    std::variant<clock::Continuous, clock::Periodic, clock::Aperiodic, clock::Inherited>;

// "continuous", "periodic", "aperiodic", "inherited".
std::string_view clock_domain_kind_name(const ClockDomainKind& kind);

struct ClockDomainDefinition {
  ClockDomainId node;
  ClockDomainKind kind;
  friend bool operator==(const ClockDomainDefinition&, const ClockDomainDefinition&) = default;
};

// ZT0305 at the ClockDomain's graph path for a zero period. The phase needs
// no check: a ModelTime is never negative.
core::Expected<ClockDomainDefinition> new_periodic_clock(ClockDomainId node, ModelTime period,
                                                         ModelTime phase);

}  // namespace zentar::schema
