#include "sem/program/activations.hpp"

#include <fmt/format.h>

#include <variant>

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

void admit_activations(const AdmissionContext& context,
                       std::vector<core::Diagnostic>& diagnostics) {
  for (const auto& [id, definition] : context.definitions) {
    const auto* activation = std::get_if<schema::ActivationDefinition>(definition.get());
    if (activation == nullptr) continue;
    if (edge_targets(context.edges, id, graph::EdgeKind::Activates).empty()) {
      diagnostics.push_back(
          semantic_node_error(id, "Activation must activate at least one Relation"));
    }
    const graph::RawIdSet clocks = edge_targets(context.edges, id, graph::EdgeKind::ClockedBy);
    const auto condition = [&](std::string_view word, const schema::ExprDag& guard) {
      reject_clocked_activation(id, clocks, word, diagnostics);
      admit_typed_expression(guard, id, context, std::nullopt,
                             schema::RootContract::ScopedRealScalarResiduals, diagnostics);
    };
    std::visit(
        [&](const auto& kind) {
          using Kind = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, schema::activation::Continuous>) {
            reject_clocked_activation(id, clocks, "continuous", diagnostics);
          } else if constexpr (std::is_same_v<Kind, schema::activation::Periodic>) {
            if (clocks.size() != 1) {
              diagnostics.push_back(node_activation_error(
                  id.ulid, id.kind,
                  fmt::format("periodic Activation requires exactly one ClockDomain, found {}",
                              clocks.size())));
            } else if (!is_periodic_clock(context.definitions, *clocks.begin())) {
              diagnostics.push_back(node_activation_error(
                  id.ulid, id.kind,
                  "periodic Activation must be ClockedBy a periodic ClockDomain"));
            }
          } else if constexpr (std::is_same_v<Kind, schema::activation::Event>) {
            condition("event", kind.guard);
          } else {
            condition("guard", kind.guard);
          }
        },
        activation->kind);
  }
}

}  // namespace zentar::sem
