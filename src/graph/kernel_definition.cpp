#include "graph/kernel_definition.hpp"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace zentar::graph {

namespace {

// The kernel's definitions name their identity `id` or `node`; a Domain
// definition carries its bare ULID.
template <class Definition>
core::Ulid defined_ulid(const Definition& definition) {
  if constexpr (std::is_same_v<Definition, schema::DomainDefinition>) {
    return definition.ulid;
  } else if constexpr (requires { definition.node.ulid; }) {
    return definition.node.ulid;
  } else {
    return definition.id.ulid;
  }
}

template <class Definition>
constexpr core::OntologyKind defined_kind() {
  if constexpr (std::is_same_v<Definition, schema::DomainDefinition>) {
    return core::OntologyKind::Domain;
  } else if constexpr (requires { Definition::node; }) {
    return decltype(Definition::node)::kind;
  } else {
    return decltype(Definition::id)::kind;
  }
}

template <std::size_t... I>
constexpr bool variants_define_their_kinds(std::index_sequence<I...>) {
  // Alternatives 0-8 define kinds 0-8, 9-13 kinds 10-14, and 14 ClockDomain (9).
  constexpr auto expected = [](std::size_t i) {
    return static_cast<core::OntologyKind>(i < 9 ? i : (i < 14 ? i + 1 : 9));
  };
  return ((defined_kind<std::variant_alternative_t<I, KernelDefinition>>() == expected(I)) && ...);
}
static_assert(
    variants_define_their_kinds(std::make_index_sequence<std::variant_size_v<KernelDefinition>>{}));

}  // namespace

core::RawId kernel_definition_id(const KernelDefinition& definition) {
  return std::visit(
      [](const auto& d) {
        using Definition = std::remove_cvref_t<decltype(d)>;
        return core::RawId{defined_kind<Definition>(), defined_ulid(d)};
      },
      definition);
}

const core::ValueLiteral* kernel_definition_declared_value(const KernelDefinition& definition) {
  const auto* parameter = std::get_if<ParameterDefinition>(&definition);
  return parameter != nullptr ? &parameter->value : nullptr;
}

}  // namespace zentar::graph

namespace zentar {
template class core::Variant<graph::port_payload::Signal, graph::port_payload::ScalarPhysical,
                             graph::port_payload::BoundaryPhysical,
                             graph::port_payload::Unrecognized>;
template class core::Variant<
    schema::DomainDefinition, graph::RepresentationDefinition, graph::FieldDefinition,
    schema::ObservableDefinition, graph::ParameterDefinition, graph::PortDefinition,
    graph::RelationDefinition, schema::ActivationDefinition, graph::ConnectionDefinition,
    schema::FiniteSpaceDefinition, schema::IndexSetDefinition, schema::EnumDefinition,
    graph::RecordDefinition, schema::RecordInstanceDefinition, schema::ClockDomainDefinition>;
}  // namespace zentar
