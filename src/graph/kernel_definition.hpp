#pragma once
// The complete definition of one Semantic Kernel node, as the store keeps
// it: one of fifteen kinds, each carrying the ULID of the node it defines.
//
// Representation, Field, Parameter, Port and Connection have no kernel
// definition type of their own yet; until they do, the records below hold
// what the store reads of them: the identity and, for a Parameter, its
// declared value.

#include <variant>

#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "schema/kernel/nominal.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::graph {

using DomainId = core::Id<core::OntologyKind::Domain>;
using RepresentationId = core::Id<core::OntologyKind::Representation>;
using FieldId = core::Id<core::OntologyKind::Field>;
using ParameterId = core::Id<core::OntologyKind::Parameter>;
using PortId = core::Id<core::OntologyKind::Port>;
using ConnectionId = core::Id<core::OntologyKind::Connection>;

struct RepresentationDefinition {
  RepresentationId id;
  friend bool operator==(const RepresentationDefinition&,
                         const RepresentationDefinition&) = default;
};
struct FieldDefinition {
  FieldId id;
  friend bool operator==(const FieldDefinition&, const FieldDefinition&) = default;
};
// The declared value is the Parameter's type and its first current value.
struct ParameterDefinition {
  ParameterId id;
  core::ValueLiteral value;
  friend bool operator==(const ParameterDefinition&, const ParameterDefinition&) = default;
};
struct PortDefinition {
  PortId id;
  friend bool operator==(const PortDefinition&, const PortDefinition&) = default;
};
struct ConnectionDefinition {
  ConnectionId id;
  friend bool operator==(const ConnectionDefinition&, const ConnectionDefinition&) = default;
};

// Variant order is the definition order of the kernel; ClockDomain comes
// last although its node kind (9) precedes FiniteSpace (10).
using KernelDefinition =
    std::variant<schema::DomainDefinition, RepresentationDefinition, FieldDefinition,
                 schema::ObservableDefinition, ParameterDefinition, PortDefinition,
                 schema::RelationDefinition, schema::ActivationDefinition, ConnectionDefinition,
                 schema::FiniteSpaceDefinition, schema::IndexSetDefinition, schema::EnumDefinition,
                 schema::RecordDefinition, schema::RecordInstanceDefinition,
                 schema::ClockDomainDefinition>;

// The identity of the defined node: the carried ULID under the kind of the
// variant.
core::RawId kernel_definition_id(const KernelDefinition& definition);

// The declared value of a Parameter definition; null for every other kind.
const core::ValueLiteral* kernel_definition_declared_value(const KernelDefinition& definition);

}  // namespace zentar::graph
