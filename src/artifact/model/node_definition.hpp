#pragma once
// The definition of one kernel node on the wire: eighteen kinds tagged by
// "kind" (a FiniteSpace is written either with labels or as a product of two
// factors, a Port as one of three port kinds), the plain enumerations only
// node definitions use, and their writer and strict reader. The conversions
// to and from the kernel's definitions are in node_convert.hpp.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/variant.hpp"
#include "artifact/model/activation.hpp"
#include "artifact/model/domain_kind.hpp"
#include "artifact/model/expression.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/literal.hpp"
#include "artifact/model/relation_meaning.hpp"
#include "artifact/model/value_type.hpp"
#include "graph/kernel_definition.hpp"
#include "schema/kernel/typing/regularity.hpp"

namespace zentar::artifact {

// "abstract" (0), "continuum" (1).
enum class WireRepresentation : std::uint8_t { Abstract = 0, Continuum = 1 };
// "variable" (0), "state" (1).
enum class WireFieldRole : std::uint8_t { Variable = 0, State = 1 };

namespace wire_node {
struct Record {
  // [name, type] per member, in member order.
  std::vector<std::pair<std::string, WireValueType>> members;
  friend bool operator==(const Record&, const Record&) = default;
};
struct RecordInstance {
  WireId definition;  // kind "record"
  WireExpression expression;
  friend bool operator==(const RecordInstance&, const RecordInstance&) = default;
};
struct Observable {
  WireValueType value_type;
  WireExpression expression;
  WireObservableReduction reduction;
  friend bool operator==(const Observable&, const Observable&) = default;
};
struct Enum {
  std::vector<std::string> members;
  friend bool operator==(const Enum&, const Enum&) = default;
};
struct FiniteProduct {
  std::array<WireFiniteFactor, 2> factors;
  friend bool operator==(const FiniteProduct&, const FiniteProduct&) = default;
};
struct FiniteSpace {
  std::vector<std::string> labels;
  friend bool operator==(const FiniteSpace&, const FiniteSpace&) = default;
};
struct IndexSet {
  std::uint32_t extent = 0;
  friend bool operator==(const IndexSet&, const IndexSet&) = default;
};
struct Domain {
  WireDomainKind domain;
  friend bool operator==(const Domain&, const Domain&) = default;
};
struct Representation {
  WireRepresentation representation = WireRepresentation::Continuum;
  friend bool operator==(const Representation&, const Representation&) = default;
};
struct Field {
  WireValueType value_type;
  WireFieldRole role = WireFieldRole::Variable;
  schema::SpatialRegularity spatial_regularity = schema::SpatialRegularity::Unspecified;
  friend bool operator==(const Field&, const Field&) = default;
};
struct Parameter {
  WireValueLiteral value;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
struct SignalPort {
  graph::SignalDirection direction = graph::SignalDirection::Input;
  WireValueType value_type;
  friend bool operator==(const SignalPort&, const SignalPort&) = default;
};
struct ScalarPhysicalPort {
  WireId domain;  // kind "domain"
  friend bool operator==(const ScalarPhysicalPort&, const ScalarPhysicalPort&) = default;
};
struct BoundaryPhysicalPort {
  WireId connector;  // kind "domain"
  WireId boundary;   // kind "domain"
  friend bool operator==(const BoundaryPhysicalPort&, const BoundaryPhysicalPort&) = default;
};
struct Relation {
  bool initial = false;
  WireRelationMeaning meaning;
  WireExpression expression;
  friend bool operator==(const Relation&, const Relation&) = default;
};
struct Activation {
  WireActivationKind activation;
  friend bool operator==(const Activation&, const Activation&) = default;
};
struct Connection {
  WireConnectionKind connection;
  friend bool operator==(const Connection&, const Connection&) = default;
};
struct ClockDomain {
  WireClockKind clock;
  friend bool operator==(const ClockDomain&, const ClockDomain&) = default;
};
}  // namespace wire_node

// One node definition. The variant index is the wire's declaration order
// ("record" 0 ... "clock-domain" 17), which is also the order of the
// accepted kinds in the reader's messages.
struct WireNodeDefinition {
  core::Variant<wire_node::Record, wire_node::RecordInstance, wire_node::Observable,
                wire_node::Enum, wire_node::FiniteProduct, wire_node::FiniteSpace,
                wire_node::IndexSet, wire_node::Domain, wire_node::Representation, wire_node::Field,
                wire_node::Parameter, wire_node::SignalPort, wire_node::ScalarPhysicalPort,
                wire_node::BoundaryPhysicalPort, wire_node::Relation, wire_node::Activation,
                wire_node::Connection, wire_node::ClockDomain>
      kind;
  friend bool operator==(const WireNodeDefinition&, const WireNodeDefinition&) = default;
};

// The JSON string "unspecified", "l2", "h1", "hcurl", "hdiv" or "smooth".
void write_spatial_regularity(schema::SpatialRegularity regularity, std::string& out);

// The kind's spelling ("record", "finite-product", ...).
std::string_view wire_node_definition_spelling(const WireNodeDefinition& definition);

// Fails only when a nested writer does (none does today).
WriteResult write_wire(std::string& out, const WireNodeDefinition& definition);
ReadResult<WireNodeDefinition> read_wire_node_definition(const JsonValue& value);

// The expressions the definition carries, in writer order: the `expression`
// of a record instance, an Observable and a Relation, the guard of an event
// or guard Activation; none for the other kinds.
std::vector<const WireExpression*> wire_node_expressions(const WireNodeDefinition& definition);
std::vector<WireExpression*> wire_node_expressions(WireNodeDefinition& definition);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// node_definition.cpp.
namespace zentar {
extern template class core::Variant<
    artifact::wire_node::Record, artifact::wire_node::RecordInstance,
    artifact::wire_node::Observable, artifact::wire_node::Enum, artifact::wire_node::FiniteProduct,
    artifact::wire_node::FiniteSpace, artifact::wire_node::IndexSet, artifact::wire_node::Domain,
    artifact::wire_node::Representation, artifact::wire_node::Field, artifact::wire_node::Parameter,
    artifact::wire_node::SignalPort, artifact::wire_node::ScalarPhysicalPort,
    artifact::wire_node::BoundaryPhysicalPort, artifact::wire_node::Relation,
    artifact::wire_node::Activation, artifact::wire_node::Connection,
    artifact::wire_node::ClockDomain>;
}  // namespace zentar
