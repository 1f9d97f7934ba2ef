#include "artifact/model/node_convert.hpp"

#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

#include "artifact/model/activation.hpp"
#include "artifact/model/domain_kind.hpp"
#include "artifact/model/literal.hpp"
#include "artifact/model/relation_meaning.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "schema/kernel/nominal.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::artifact {
namespace {

using Node = core::Expected<graph::KernelDefinition>;

constexpr std::string_view kLabelsMessage =
    "finite space requires a nonempty ordered basis with unique nonempty labels";

// A kernel refusal re-coded as its whole rendered text: severity, code,
// message and graph path stay readable inside the ZT0901 message.
core::Diagnostic rendered(const core::Diagnostic& refusal) {
  return wire_decode_diagnostic(core::display_diagnostic(refusal));
}

// The atomic finite space over `labels` in basis order.
core::Expected<schema::FiniteSpaceDefinition> ordered_labels(
    core::FiniteSpaceId id, const std::vector<std::string>& labels) {
  auto refuse = [] {
    return std::unexpected(core::new_error_diagnostic("ZT0302", kLabelsMessage));
  };
  if (labels.empty() || labels.size() > std::numeric_limits<std::uint32_t>::max()) return refuse();
  std::unordered_set<std::string_view> seen;
  seen.reserve(labels.size());
  for (const std::string& label : labels) {
    if (!has_non_white_space(label) || !seen.insert(label).second) return refuse();
  }
  return schema::FiniteSpaceDefinition{id, labels, schema::finite_space::Atomic{}};
}

// A factor of a product space: its space id, then a non-zero extent.
core::Expected<core::FiniteBasis> product_factor(const WireFiniteFactor& factor) {
  const core::Ulid space = ZT_TRY(read_wire_id(factor.space, WireIdKind::FiniteSpace));
  if (factor.extent == 0) {
    return std::unexpected(
        wire_decode_diagnostic(core::value_type_error_text(core::ValueTypeError::ArrayExtent)));
  }
  return core::FiniteBasis{core::FiniteSpaceId{space}, factor.extent, false, std::nullopt};
}

void append(std::vector<const WireId*>& out, const std::vector<const WireId*>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// --- Kernel to wire ------------------------------------------------------------

using Definition = core::Expected<WireNodeDefinition>;

struct ToWire {
  Definition operator()(const schema::DomainDefinition& d) const {
    WireDomainKind kind = ZT_TRY(domain_kind_to_wire(d.kind));
    return WireNodeDefinition{wire_node::Domain{std::move(kind)}};
  }
  Definition operator()(const graph::RepresentationDefinition&) const {
    // Continuum is the kernel's only Representation.
    return WireNodeDefinition{wire_node::Representation{WireRepresentation::Continuum}};
  }
  Definition operator()(const graph::FieldDefinition& d) const {
    WireValueType type = ZT_TRY(value_type_to_wire(d.value_type));
    return WireNodeDefinition{
        wire_node::Field{std::move(type), d.state ? WireFieldRole::State : WireFieldRole::Variable,
                         d.regularity.value_or(schema::SpatialRegularity::Unspecified)}};
  }
  Definition operator()(const schema::ObservableDefinition& d) const {
    WireValueType type = ZT_TRY(value_type_to_wire(d.value_type));
    WireExpression expression = ZT_TRY(expression_to_wire(d.expression));
    return WireNodeDefinition{wire_node::Observable{std::move(type), std::move(expression),
                                                    observable_reduction_to_wire(d.reduction)}};
  }
  Definition operator()(const graph::ParameterDefinition& d) const {
    WireValueLiteral value = ZT_TRY(value_literal_to_wire(d.value));
    return WireNodeDefinition{wire_node::Parameter{std::move(value)}};
  }
  Definition operator()(const graph::PortDefinition& d) const {
    namespace payload = graph::port_payload;
    if (const auto* signal = std::get_if<payload::Signal>(&d.payload)) {
      WireValueType type = ZT_TRY(value_type_to_wire(signal->value_type));
      return WireNodeDefinition{wire_node::SignalPort{signal->direction, std::move(type)}};
    }
    if (const auto* scalar = std::get_if<payload::ScalarPhysical>(&d.payload)) {
      return WireNodeDefinition{
          wire_node::ScalarPhysicalPort{wire_id_of(scalar->domain, WireIdKind::Domain)}};
    }
    if (const auto* boundary = std::get_if<payload::BoundaryPhysical>(&d.payload)) {
      return WireNodeDefinition{
          wire_node::BoundaryPhysicalPort{wire_id_of(boundary->connector, WireIdKind::Domain),
                                          wire_id_of(boundary->boundary, WireIdKind::Domain)}};
    }
    // A payload of a newer producer is carried by the store but has no
    // record here; writing it would lose it silently.
    return std::unexpected(wire_decode_diagnostic("unrecognized Port payload has no wire form"));
  }
  Definition operator()(const graph::RelationDefinition& d) const {
    WireExpression expression = ZT_TRY(expression_to_wire(d.dag));
    return WireNodeDefinition{
        wire_node::Relation{d.initial, relation_meaning_to_wire(d.meaning), std::move(expression)}};
  }
  Definition operator()(const schema::ActivationDefinition& d) const {
    WireActivationKind kind = ZT_TRY(activation_kind_to_wire(d.kind));
    return WireNodeDefinition{wire_node::Activation{std::move(kind)}};
  }
  Definition operator()(const graph::ConnectionDefinition& d) const {
    return WireNodeDefinition{wire_node::Connection{connection_kind_to_wire(d.semantics)}};
  }
  Definition operator()(const schema::FiniteSpaceDefinition& d) const {
    if (const auto* product = std::get_if<schema::finite_space::Product>(&d.kind)) {
      return WireNodeDefinition{wire_node::FiniteProduct{
          {WireFiniteFactor{wire_id_of(product->left.space.ulid, WireIdKind::FiniteSpace),
                            product->left.extent},
           WireFiniteFactor{wire_id_of(product->right.space.ulid, WireIdKind::FiniteSpace),
                            product->right.extent}}}};
    }
    return WireNodeDefinition{wire_node::FiniteSpace{d.labels}};
  }
  Definition operator()(const schema::IndexSetDefinition& d) const {
    return WireNodeDefinition{wire_node::IndexSet{d.extent}};
  }
  Definition operator()(const schema::EnumDefinition& d) const {
    return WireNodeDefinition{wire_node::Enum{d.members}};
  }
  Definition operator()(const graph::RecordDefinition& d) const {
    // The two lists are built together; a record whose lists differ was not
    // built by the kernel and has no faithful wire form.
    if (d.members.size() != d.member_types.size()) {
      return std::unexpected(
          wire_decode_diagnostic("Record member types do not match its members"));
    }
    wire_node::Record record;
    record.members.reserve(d.members.size());
    for (std::size_t i = 0; i < d.members.size(); ++i) {
      WireValueType type = ZT_TRY(value_type_to_wire(d.member_types[i]));
      record.members.emplace_back(d.members[i], std::move(type));
    }
    return WireNodeDefinition{std::move(record)};
  }
  Definition operator()(const schema::RecordInstanceDefinition& d) const {
    WireId definition = wire_id_of(d.record.ulid, WireIdKind::Record);
    WireExpression expression = ZT_TRY(expression_to_wire(d.members));
    return WireNodeDefinition{
        wire_node::RecordInstance{std::move(definition), std::move(expression)}};
  }
  Definition operator()(const schema::ClockDomainDefinition& d) const {
    return WireNodeDefinition{wire_node::ClockDomain{clock_kind_to_wire(d.kind)}};
  }
};

// --- Wire to kernel ----------------------------------------------------------------

struct FromWire {
  const WireId& id;

  core::Expected<core::Ulid> own(WireIdKind kind) const { return read_wire_id(id, kind); }

  Node operator()(const wire_node::Record& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Record));
    std::vector<std::string> names;
    std::vector<core::ValueType> types;
    names.reserve(k.members.size());
    types.reserve(k.members.size());
    for (const auto& [name, type] : k.members) {
      names.push_back(name);
      auto value_type = ZT_TRY(value_type_from_wire(type));
      types.push_back(std::move(value_type));
    }
    schema::RecordDefinition record = ZT_TRY(kept_kernel_message(
        schema::new_record_definition(schema::RecordId{ulid}, std::move(names))));
    return graph::RecordDefinition{std::move(record), std::move(types)};
  }
  Node operator()(const wire_node::RecordInstance& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::RecordInstance));
    const core::Ulid record = ZT_TRY(read_wire_id(k.definition, WireIdKind::Record));
    schema::ExprDag expression = ZT_TRY(expression_from_wire(k.expression));
    return ZT_TRY(kept_kernel_message(schema::new_record_instance(
        schema::RecordInstanceId{ulid}, schema::RecordId{record}, std::move(expression))));
  }
  Node operator()(const wire_node::Observable& k) const {
    // The expression comes first: the reduction's limits are checked
    // against it.
    schema::ExprDag expression = ZT_TRY(expression_from_wire(k.expression));
    auto reduction = ZT_TRY(observable_reduction_from_wire(k.reduction, expression));
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Observable));
    core::ValueType type = ZT_TRY(value_type_from_wire(k.value_type));
    // The kernel's ZT0302 refusals reach the caller as they are.
    return ZT_TRY(schema::new_observable_definition(schema::ObservableId{ulid}, std::move(type),
                                                    std::move(expression), std::move(reduction)));
  }
  Node operator()(const wire_node::Enum& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Enum));
    auto definition = schema::build_enumeration(core::EnumId{ulid}, k.members);
    if (!definition) return std::unexpected(rendered(definition.error()));
    return std::move(*definition);
  }
  Node operator()(const wire_node::FiniteProduct& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::FiniteSpace));
    const core::FiniteBasis left = ZT_TRY(product_factor(k.factors[0]));
    const core::FiniteBasis right = ZT_TRY(product_factor(k.factors[1]));
    auto space = schema::new_product_finite_space(core::FiniteSpaceId{ulid}, left, right);
    if (!space) return std::unexpected(rendered(space.error()));
    return std::move(*space);
  }
  Node operator()(const wire_node::FiniteSpace& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::FiniteSpace));
    auto space = ordered_labels(core::FiniteSpaceId{ulid}, k.labels);
    if (!space) return std::unexpected(rendered(space.error()));
    return std::move(*space);
  }
  Node operator()(const wire_node::IndexSet& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::IndexSet));
    auto set = schema::new_index_set(core::IndexSetId{ulid}, k.extent);
    if (!set) return std::unexpected(rendered(set.error()));
    return std::move(*set);
  }
  Node operator()(const wire_node::Domain& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Domain));
    return ZT_TRY(domain_kind_from_wire(k.domain, ulid));
  }
  Node operator()(const wire_node::Representation& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Representation));
    // The kernel knows continuum Representations only; an abstract one
    // would otherwise come back as a continuum.
    if (k.representation != WireRepresentation::Continuum) {
      return std::unexpected(
          wire_decode_diagnostic("abstract Representation has no kernel definition"));
    }
    return graph::RepresentationDefinition{graph::RepresentationId{ulid},
                                           graph::RepresentationKind::Continuum};
  }
  Node operator()(const wire_node::Field& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Field));
    core::ValueType type = ZT_TRY(value_type_from_wire(k.value_type));
    // "unspecified" is the absence of an authored regularity.
    std::optional<schema::SpatialRegularity> regularity;
    if (k.spatial_regularity != schema::SpatialRegularity::Unspecified) {
      regularity = k.spatial_regularity;
    }
    return graph::FieldDefinition{graph::FieldId{ulid}, std::move(type),
                                  k.role == WireFieldRole::State, regularity};
  }
  Node operator()(const wire_node::Parameter& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Parameter));
    core::ValueLiteral value = ZT_TRY(value_literal_from_wire(k.value));
    return graph::ParameterDefinition{graph::ParameterId{ulid}, std::move(value)};
  }
  Node operator()(const wire_node::SignalPort& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Port));
    core::ValueType type = ZT_TRY(value_type_from_wire(k.value_type));
    return graph::PortDefinition{graph::PortId{ulid},
                                 graph::port_payload::Signal{k.direction, std::move(type)}};
  }
  Node operator()(const wire_node::ScalarPhysicalPort& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Port));
    const core::Ulid domain = ZT_TRY(read_wire_id(k.domain, WireIdKind::Domain));
    return graph::PortDefinition{graph::PortId{ulid}, graph::port_payload::ScalarPhysical{domain}};
  }
  Node operator()(const wire_node::BoundaryPhysicalPort& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Port));
    const core::Ulid connector = ZT_TRY(read_wire_id(k.connector, WireIdKind::Domain));
    const core::Ulid boundary = ZT_TRY(read_wire_id(k.boundary, WireIdKind::Domain));
    return graph::PortDefinition{graph::PortId{ulid},
                                 graph::port_payload::BoundaryPhysical{connector, boundary}};
  }
  Node operator()(const wire_node::Relation& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Relation));
    schema::ExprDag expression = ZT_TRY(expression_from_wire(k.expression));
    return ZT_TRY(relation_meaning_from_wire(schema::RelationId{ulid}, k.meaning, k.initial,
                                             std::move(expression)));
  }
  Node operator()(const wire_node::Activation& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Activation));
    schema::ActivationKind kind = ZT_TRY(activation_kind_from_wire(k.activation));
    return ZT_TRY(
        kept_kernel_message(schema::check_activation(schema::ActivationId{ulid}, std::move(kind))));
  }
  Node operator()(const wire_node::Connection& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::Connection));
    graph::ConnectionSemantics semantics = ZT_TRY(connection_kind_from_wire(k.connection));
    return graph::ConnectionDefinition{graph::ConnectionId{ulid}, std::move(semantics)};
  }
  Node operator()(const wire_node::ClockDomain& k) const {
    const core::Ulid ulid = ZT_TRY(own(WireIdKind::ClockDomain));
    schema::ClockDomainKind kind = ZT_TRY(clock_kind_from_wire(k.clock, ulid));
    return schema::ClockDomainDefinition{schema::ClockDomainId{ulid}, std::move(kind)};
  }
};

struct LimitsVisitor {
  const DecoderLimits& limits;
  using Result = core::Expected<void>;

  Result members(std::string_view label, std::size_t count) const {
    return check_decoder_count(label, count, limits.value_shape_component_limit);
  }
  Result operator()(const wire_node::Record& k) const {
    ZT_TRY_VOID(members("record members", k.members.size()));
    for (const auto& member : k.members) ZT_TRY_VOID(check_wire_value_shape(member.second, limits));
    return {};
  }
  Result operator()(const wire_node::RecordInstance& k) const {
    return check_expression_literal_payloads(k.expression, limits);
  }
  Result operator()(const wire_node::Relation& k) const {
    return check_expression_literal_payloads(k.expression, limits);
  }
  Result operator()(const wire_node::Observable& k) const {
    ZT_TRY_VOID(check_wire_value_shape(k.value_type, limits));
    return check_expression_literal_payloads(k.expression, limits);
  }
  Result operator()(const wire_node::Enum& k) const {
    return members("nominal declaration members", k.members.size());
  }
  Result operator()(const wire_node::FiniteSpace& k) const {
    return members("nominal declaration members", k.labels.size());
  }
  Result operator()(const wire_node::Domain& k) const {
    if (const auto* product = std::get_if<wire_domain_kind::CoordinateProduct>(&k.domain)) {
      return check_decoder_count("coordinate factors", product->factors.size(), limits.node_limit);
    }
    if (const auto* scalar = std::get_if<wire_domain_kind::ScalarPhysical>(&k.domain)) {
      ZT_TRY_VOID(check_wire_value_shape(scalar->across_type, limits));
      return check_wire_value_shape(scalar->through_type, limits);
    }
    if (const auto* boundary = std::get_if<wire_domain_kind::BoundaryPhysical>(&k.domain)) {
      ZT_TRY_VOID(check_wire_value_shape(boundary->trace_type, limits));
      return check_wire_value_shape(boundary->flux_type, limits);
    }
    return {};
  }
  Result operator()(const wire_node::Field& k) const {
    return check_wire_value_shape(k.value_type, limits);
  }
  Result operator()(const wire_node::SignalPort& k) const {
    return check_wire_value_shape(k.value_type, limits);
  }
  Result operator()(const wire_node::Parameter& k) const {
    return check_wire_literal_limits(k.value, limits);
  }
  Result operator()(const wire_node::Activation& k) const {
    return check_expression_literal_payloads(k.activation, limits);
  }
  Result operator()(const auto&) const { return {}; }
};

struct ReferencesVisitor {
  std::vector<const WireId*>& out;

  void operator()(const wire_node::Record& k) const {
    for (const auto& member : k.members) append(out, wire_value_type_references(member.second));
  }
  void operator()(const wire_node::RecordInstance& k) const {
    out.push_back(&k.definition);
    append(out, expression_wire_references(k.expression));
  }
  void operator()(const wire_node::Observable& k) const {
    append(out, expression_wire_references(k.expression));
    append(out, wire_value_type_references(k.value_type));
    append(out, observable_reduction_references(k.reduction));
  }
  void operator()(const wire_node::FiniteProduct& k) const {
    out.push_back(&k.factors[0].space);
    out.push_back(&k.factors[1].space);
  }
  void operator()(const wire_node::Domain& k) const {
    append(out, domain_kind_references(k.domain));
  }
  void operator()(const wire_node::Field& k) const {
    append(out, wire_value_type_references(k.value_type));
  }
  void operator()(const wire_node::SignalPort& k) const {
    append(out, wire_value_type_references(k.value_type));
  }
  void operator()(const wire_node::Parameter& k) const {
    append(out, wire_value_type_references(k.value.value_type));
  }
  void operator()(const wire_node::ScalarPhysicalPort& k) const { out.push_back(&k.domain); }
  void operator()(const wire_node::BoundaryPhysicalPort& k) const {
    out.push_back(&k.connector);
    out.push_back(&k.boundary);
  }
  void operator()(const wire_node::Relation& k) const {
    append(out, expression_wire_references(k.expression));
  }
  void operator()(const wire_node::Activation& k) const {
    append(out, expression_wire_references(k.activation));
  }
  void operator()(const auto&) const {}
};

}  // namespace

core::Expected<WireNode> kernel_node_to_wire(const graph::KernelDefinition& node) {
  WireNodeDefinition definition = ZT_TRY(std::visit(ToWire{}, node));
  WireId id = ZT_TRY(wire_id_of(graph::kernel_definition_id(node)));
  return WireNode{std::move(id), std::move(definition)};
}

core::Expected<void> check_wire_node_limits(const WireNode& node, const DecoderLimits& limits) {
  return std::visit(LimitsVisitor{limits}, node.definition.kind);
}

std::vector<const WireId*> wire_node_references(const WireNode& node) {
  std::vector<const WireId*> out;
  std::visit(ReferencesVisitor{out}, node.definition.kind);
  return out;
}

core::Expected<graph::KernelDefinition> kernel_node_from_wire(const WireNode& node) {
  return std::visit(FromWire{node.id}, node.definition.kind);
}

core::Expected<std::size_t> expression_literal_component_total(
    const WireNodeDefinition& definition) {
  if (const auto* parameter = std::get_if<wire_node::Parameter>(&definition.kind)) {
    return wire_literal_component_count(parameter->value);
  }
  std::size_t total = 0;
  for (const WireExpression* expression : wire_node_expressions(definition)) {
    const std::size_t count = ZT_TRY(expression_literal_component_total(*expression));
    total = ZT_TRY(add_decoder_count("literal component payload", total, count));
  }
  return total;
}

core::Expected<PureOperatorCounts> expression_pure_operator_counts(
    const WireNodeDefinition& definition) {
  PureOperatorCounts total;
  for (const WireExpression* expression : wire_node_expressions(definition)) {
    const PureOperatorCounts counts = ZT_TRY(expression_pure_operator_counts(*expression));
    total = ZT_TRY(add_pure_operator_counts(total, counts));
  }
  return total;
}

core::Expected<void> check_expression_definition_features(const WireNodeDefinition& definition) {
  for (const WireExpression* expression : wire_node_expressions(definition)) {
    ZT_TRY_VOID(check_expression_definition_features(*expression));
  }
  return {};
}

core::Expected<void> check_expression_definition_digests(WireNodeDefinition& definition) {
  for (WireExpression* expression : wire_node_expressions(definition)) {
    ZT_TRY_VOID(check_expression_definition_digests(*expression));
  }
  return {};
}

}  // namespace zentar::artifact
