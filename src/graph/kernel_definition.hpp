#pragma once
// The complete definition of one Semantic Kernel node, as the store keeps
// it: one of fifteen kinds, each carrying the ULID of the node it defines.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "core/variant.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "schema/kernel/nominal.hpp"
#include "schema/kernel/record.hpp"
#include "schema/kernel/typing/regularity.hpp"

namespace zentar::graph {

using RepresentationId = core::Id<core::OntologyKind::Representation>;
using FieldId = core::Id<core::OntologyKind::Field>;
using ParameterId = core::Id<core::OntologyKind::Parameter>;
using PortId = core::Id<core::OntologyKind::Port>;
using ConnectionId = core::Id<core::OntologyKind::Connection>;

enum class RepresentationKind : std::uint8_t { Continuum = 0 };

struct RepresentationDefinition {
  RepresentationId id;
  RepresentationKind kind = RepresentationKind::Continuum;
  friend bool operator==(const RepresentationDefinition&,
                         const RepresentationDefinition&) = default;
};

// A state Field owns a time derivative (or, when clocked, a memory across
// ticks); a Field without the flag is algebraic. Without an authored
// regularity the Field admits no trace that needs one.
struct FieldDefinition {
  FieldId id;
  core::ValueType value_type;
  bool state = false;
  std::optional<schema::SpatialRegularity> regularity;
  friend bool operator==(const FieldDefinition&, const FieldDefinition&) = default;
};

// The declared value is the Parameter's type and its first current value.
struct ParameterDefinition {
  ParameterId id;
  core::ValueLiteral value;
  friend bool operator==(const ParameterDefinition&, const ParameterDefinition&) = default;
};

// Relations are the kernel's definitions plus the flag that marks the
// equations holding only at the initial instant.
struct RelationDefinition : schema::RelationDefinition {
  bool initial = false;
  friend bool operator==(const RelationDefinition&, const RelationDefinition&) = default;
};

// Records are the kernel's member names plus the declared type of each
// member, in member order.
struct RecordDefinition : schema::RecordDefinition {
  std::vector<core::ValueType> member_types;
  friend bool operator==(const RecordDefinition&, const RecordDefinition&) = default;
};

enum class SignalDirection : std::uint8_t { Input = 0, Output = 1 };

namespace port_payload {
struct Signal {
  SignalDirection direction = SignalDirection::Input;
  core::ValueType value_type;
  friend bool operator==(const Signal&, const Signal&) = default;
};
struct ScalarPhysical {
  core::Ulid domain;  // its scalar physical Domain
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
struct BoundaryPhysical {
  core::Ulid connector;  // its Connector (boundary-physical) Domain
  core::Ulid boundary;   // the boundary Domain it sits on
  friend bool operator==(const BoundaryPhysical&, const BoundaryPhysical&) = default;
};
// A payload kind written by a newer producer: stored and carried as it came,
// refused by every rule that needs to know what the Port is.
struct Unrecognized {
  std::uint8_t tag = 0;
  friend bool operator==(const Unrecognized&, const Unrecognized&) = default;
};
}  // namespace port_payload

using PortPayload = core::Variant<port_payload::Signal, port_payload::ScalarPhysical,
                                  port_payload::BoundaryPhysical, port_payload::Unrecognized>;

struct PortDefinition {
  PortId id;
  PortPayload payload;
  friend bool operator==(const PortDefinition&, const PortDefinition&) = default;
};

namespace connection_semantics {
struct Signal {
  PortId driver;
  friend bool operator==(const Signal&, const Signal&) = default;
};
struct Conserving {
  friend bool operator==(const Conserving&, const Conserving&) = default;
};
struct SpatialPeriodic {
  friend bool operator==(const SpatialPeriodic&, const SpatialPeriodic&) = default;
};
}  // namespace connection_semantics

using ConnectionSemantics =
    std::variant<connection_semantics::Signal, connection_semantics::Conserving,
                 connection_semantics::SpatialPeriodic>;

struct ConnectionDefinition {
  ConnectionId id;
  ConnectionSemantics semantics;
  friend bool operator==(const ConnectionDefinition&, const ConnectionDefinition&) = default;
};

// Variant order is the definition order of the kernel; ClockDomain comes
// last although its node kind (9) precedes FiniteSpace (10).
using KernelDefinition =
    core::Variant<schema::DomainDefinition, RepresentationDefinition, FieldDefinition,
                  schema::ObservableDefinition, ParameterDefinition, PortDefinition,
                  RelationDefinition, schema::ActivationDefinition, ConnectionDefinition,
                  schema::FiniteSpaceDefinition, schema::IndexSetDefinition, schema::EnumDefinition,
                  RecordDefinition, schema::RecordInstanceDefinition,
                  schema::ClockDomainDefinition>;

// The identity of the defined node: the carried ULID under the kind of the
// variant.
core::RawId kernel_definition_id(const KernelDefinition& definition);

// The declared value of a Parameter definition; null for every other kind.
const core::ValueLiteral* kernel_definition_declared_value(const KernelDefinition& definition);

}  // namespace zentar::graph

// Copy, move, destruction and == of these kinds are compiled once, in
// kernel_definition.cpp.
namespace zentar {
extern template class core::Variant<
    graph::port_payload::Signal, graph::port_payload::ScalarPhysical,
    graph::port_payload::BoundaryPhysical, graph::port_payload::Unrecognized>;
extern template class core::Variant<
    schema::DomainDefinition, graph::RepresentationDefinition, graph::FieldDefinition,
    schema::ObservableDefinition, graph::ParameterDefinition, graph::PortDefinition,
    graph::RelationDefinition, schema::ActivationDefinition, graph::ConnectionDefinition,
    schema::FiniteSpaceDefinition, schema::IndexSetDefinition, schema::EnumDefinition,
    graph::RecordDefinition, schema::RecordInstanceDefinition, schema::ClockDomainDefinition>;
}  // namespace zentar
