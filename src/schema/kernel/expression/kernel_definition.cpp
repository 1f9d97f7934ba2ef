#include "schema/kernel/expression/kernel_definition.hpp"

#include <array>
#include <utility>

namespace zentar::schema {

namespace {

core::Diagnostic with_node_details(core::Diagnostic diagnostic, const core::Ulid& node,
                                   core::OntologyKind kind) {
  diagnostic.details = std::make_unique<core::Details>(kernel_node_details(node, kind));
  return diagnostic;
}

template <std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& names, std::size_t index) {
  return index < N ? names[index] : std::string_view{};
}

}  // namespace

core::Expected<RecordInstanceDefinition> new_record_instance(RecordInstanceId id, RecordId record,
                                                             ExprDag members) {
  const std::size_t roots = members.roots().size();
  if (roots == 0 || roots > kMaxRecordMembers) {
    return std::unexpected(
        definition_diagnostic("record instance requires between 1 and 65536 member roots"));
  }
  return RecordInstanceDefinition{id, record, std::move(members)};
}

std::string_view condition_kind_name(ConditionKind kind) {
  static constexpr std::array<std::string_view, 3> kNames = {"equality", "inequality",
                                                             "complementarity"};
  return name_at(kNames, static_cast<std::size_t>(kind));
}

std::string_view relation_meaning_name(const RelationMeaning& meaning) {
  static constexpr std::array<std::string_view, 2> kNames = {"conditions", "conservation"};
  return name_at(kNames, meaning.index());
}

core::Expected<RelationDefinition> new_condition_relation(RelationId node, ExprDag dag,
                                                          std::vector<ConditionKind> descriptors) {
  const std::size_t roots = dag.roots().size();
  if (roots % 2 != 0 || roots / 2 != descriptors.size()) {
    return std::unexpected(definition_diagnostic(
        "Relation conditions require one descriptor per consecutive left/right root pair"));
  }
  return RelationDefinition{node, std::move(dag),
                            relation_meaning::Conditions{std::move(descriptors)}};
}

core::Expected<RelationDefinition> new_equation_relation(RelationId node, ExprDag dag) {
  std::vector<ConditionKind> descriptors(dag.roots().size() / 2, ConditionKind::Equality);
  return new_condition_relation(node, std::move(dag), std::move(descriptors));
}

core::Expected<RelationDefinition> new_conservation_relation(RelationId node, ExprDag dag,
                                                             ConservationLawRoots law) {
  ZT_TRY_VOID(check_conservation_law_roots(law, dag));
  return RelationDefinition{node, std::move(dag), relation_meaning::Conservation{law}};
}

std::string_view event_direction_name(EventDirection direction) {
  static constexpr std::array<std::string_view, 3> kNames = {"any", "rising", "falling"};
  return name_at(kNames, static_cast<std::size_t>(direction));
}

std::string_view activation_kind_name(const ActivationKind& kind) {
  static constexpr std::array<std::string_view, 4> kNames = {"continuous", "periodic", "event",
                                                             "guard"};
  return name_at(kNames, kind.index());
}

core::Expected<ActivationDefinition> check_activation(ActivationId node, ActivationKind kind) {
  const ExprDag* guard = nullptr;
  if (const auto* event = std::get_if<activation::Event>(&kind)) guard = &event->guard;
  if (const auto* plain = std::get_if<activation::Guard>(&kind)) guard = &plain->guard;
  if (guard != nullptr && guard->roots().size() != 1) {
    return std::unexpected(with_node_details(
        definition_diagnostic("event and guard Activations require exactly one guard root"),
        node.ulid, core::OntologyKind::Activation));
  }
  return ActivationDefinition{node, std::move(kind)};
}

std::string_view clock_domain_kind_name(const ClockDomainKind& kind) {
  static constexpr std::array<std::string_view, 4> kNames = {"continuous", "periodic", "aperiodic",
                                                             "inherited"};
  return name_at(kNames, kind.index());
}

core::Expected<ClockDomainDefinition> new_periodic_clock(ClockDomainId node, ModelTime period,
                                                         ModelTime phase) {
  if (period.numerator == 0) {
    return std::unexpected(
        with_node_details(core::new_error_diagnostic(
                              "ZT0305", "periodic ClockDomain requires a strictly positive period"),
                          node.ulid, core::OntologyKind::ClockDomain));
  }
  return ClockDomainDefinition{node, clock::Periodic{period, phase}};
}

}  // namespace zentar::schema
