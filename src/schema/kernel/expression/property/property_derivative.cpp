#include "schema/kernel/expression/property/property_derivative.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "schema/kernel/expression/property/property_release.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/composition.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"

namespace zentar::schema {
namespace {

constexpr std::string_view kOpenIntervalRefusal =
    "first_open_intervals requires one input and a closed interval validity guard";

PureResult<PureOperatorDefinition> build_first_partial(const PureOperatorDefinition& definition,
                                                       std::uint16_t formal,
                                                       const core::DimExponents& dimension) {
  PureValueClass result = definition.result();
  result.dimension = dimension;
  PureCalculusBuilder builder = ZT_TRY(new_pure_operator_builder(definition.formals(), result));
  std::vector<CalculusNodeId> arguments;
  arguments.reserve(definition.formals().size());
  for (std::size_t k = 0; k < definition.formals().size(); ++k) {
    // At most 64 formals, so every index fits 16 bits.
    const auto index = static_cast<std::uint16_t>(k);
    auto calculus_node = ZT_TRY(push_calculus_node(builder, calculus::FormalComponent{index, {}}));
    arguments.push_back(calculus_node);
  }
  const CalculusNodeId value = ZT_TRY(inline_pure_operator(builder, definition, arguments));
  const CalculusNodeId derivative = ZT_TRY(differentiate_pure_operator(builder, value, formal));
  return finish_pure_operator_definition(std::move(builder), derivative);
}

template <class T>
const T* node_as(const PureOperatorDefinition& definition, CalculusNodeId id) {
  if (id >= definition.nodes().size()) return nullptr;
  return std::get_if<T>(&definition.nodes()[id]);
}

// The ids of the x >= lower and x <= upper comparisons of a closed guard.
struct ClosedGuard {
  CalculusNodeId lower = 0;
  CalculusNodeId upper = 0;
};

std::optional<ClosedGuard> closed_guard(const PureOperatorDefinition& definition) {
  if (definition.formals().size() != 1) return std::nullopt;
  const auto* require = node_as<calculus::Require>(definition, definition.root());
  if (require == nullptr) return std::nullopt;
  const auto* both = node_as<calculus::And>(definition, require->condition);
  if (both == nullptr) return std::nullopt;
  const auto* lower = node_as<calculus::Compare>(definition, both->left);
  const auto* upper = node_as<calculus::Compare>(definition, both->right);
  if (lower == nullptr || lower->comparison != Comparison::GreaterEqual || upper == nullptr ||
      upper->comparison != Comparison::LessEqual) {
    return std::nullopt;
  }
  // Equal content is enough: two distinct nodes reading the formal agree.
  const auto& nodes = definition.nodes();
  if (lower->left >= nodes.size() || upper->left >= nodes.size() ||
      !(nodes[lower->left] == nodes[upper->left])) {
    return std::nullopt;
  }
  const auto* x = node_as<calculus::FormalComponent>(definition, lower->left);
  if (x == nullptr || x->formal != 0 || !x->axes.empty()) return std::nullopt;
  return ClosedGuard{both->left, both->right};
}

PureResult<PureOperatorDefinition> rebuild_open(const PureOperatorDefinition& definition,
                                                const ClosedGuard& guard) {
  PureCalculusBuilder builder =
      ZT_TRY(new_pure_operator_builder(definition.formals(), definition.result()));
  const auto& nodes = definition.nodes();
  for (CalculusNodeId id = 0; id < nodes.size(); ++id) {
    CalculusNode node = nodes[id];
    if (id == guard.lower) std::get<calculus::Compare>(node).comparison = Comparison::Greater;
    if (id == guard.upper) std::get<calculus::Compare>(node).comparison = Comparison::Less;
    ZT_TRY_VOID(push_calculus_node(builder, std::move(node)));
  }
  return finish_pure_operator_definition(std::move(builder), definition.root());
}

}  // namespace

core::Expected<PureOperatorDefinition> property_first_partial(
    const PureOperatorDefinition& definition, std::uint16_t formal) {
  if (formal >= definition.formals().size()) {
    return std::unexpected(property_diagnostic("invalid property formal"));
  }
  const auto& result_dimension = definition.result().dimension;
  const auto& formal_dimension = definition.formals()[formal].dimension;
  const std::optional<core::DimExponents> quotient =
      result_dimension && formal_dimension
          ? core::dim_exponents_quotient(*result_dimension, *formal_dimension)
          : std::nullopt;
  if (!quotient) {
    return std::unexpected(
        property_diagnostic("property partial requires exact input/output dimensions"));
  }
  auto partial = build_first_partial(definition, formal, *quotient);
  if (!partial) {
    std::string message = "property first partial is unavailable: ";
    fmt_pure_calculus_error(partial.error(), message);
    return std::unexpected(property_diagnostic(message));
  }
  return std::move(*partial);
}

core::Expected<PureOperatorDefinition> open_property_validity_interval(
    const PureOperatorDefinition& definition) {
  const std::optional<ClosedGuard> guard = closed_guard(definition);
  if (!guard) return std::unexpected(property_diagnostic(kOpenIntervalRefusal));
  auto opened = rebuild_open(definition, *guard);
  if (!opened) return std::unexpected(property_diagnostic(kOpenIntervalRefusal));
  return std::move(*opened);
}

}  // namespace zentar::schema
