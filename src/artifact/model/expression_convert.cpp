#include "artifact/model/expression.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

#include "artifact/model/json_names.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::artifact {

namespace {

namespace ex = schema::expr;

// The same kernel symbol kinds map to one wire kind each.
WireIdKind symbol_id_kind(std::size_t symbol_index) {
  static constexpr WireIdKind kKinds[] = {
      WireIdKind::Field,     WireIdKind::Field,      WireIdKind::Field, WireIdKind::Field,
      WireIdKind::Parameter, WireIdKind::Observable, WireIdKind::Port,  WireIdKind::Port,
      WireIdKind::Port,      WireIdKind::Port,       WireIdKind::Port};
  return kKinds[symbol_index];
}

}  // namespace

// --- symbols -----------------------------------------------------------------

WireSymbol symbol_to_wire(const schema::ExprSymbol& symbol) {
  return std::visit(
      [&](const auto& s) -> WireSymbol {
        using T = std::decay_t<decltype(s)>;
        namespace sy = schema::symbol;
        if constexpr (std::is_same_v<T, sy::Time>) {
          return s;
        } else if constexpr (std::is_same_v<T, sy::Coordinate>) {
          return wire_symbol::Coordinate{wire_id_of(s.support, WireIdKind::Domain),
                                         wire_id_of(s.factor, WireIdKind::Domain), s.axis};
        } else if constexpr (std::is_same_v<T, sy::Derivative>) {
          return wire_symbol::Derivative{wire_id_of(s.id, WireIdKind::Field), s.order};
        } else {
          WireSymbol out{std::in_place_index<0>};
          const WireId id = wire_id_of(s.id, symbol_id_kind(symbol.value.index()));
          // Same index in both variants: emplace the wire twin of T.
          [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((I == symbol.value.index()
                  ? (out.emplace<I>(std::variant_alternative_t<I, WireSymbol>{id}), true)
                  : false) ||
             ...);
          }
          (std::make_index_sequence<11>{});
          return out;
        }
      },
      symbol.value);
}

core::Expected<schema::ExprSymbol> symbol_from_wire(const WireSymbol& symbol) {
  namespace sy = schema::symbol;
  switch (symbol.index()) {
    case 1: {
      const auto& s = std::get<wire_symbol::Derivative>(symbol);
      auto field = ZT_TRY(read_wire_id(s.id, WireIdKind::Field));
      return schema::ExprSymbol{sy::Derivative{field, s.order}};
    }
    case 11: {
      const auto& s = std::get<wire_symbol::Coordinate>(symbol);
      const core::Ulid support = ZT_TRY(read_wire_id(s.support, WireIdKind::Domain));
      const core::Ulid factor = ZT_TRY(read_wire_id(s.factor, WireIdKind::Domain));
      return schema::ExprSymbol{sy::Coordinate{support, factor, s.axis}};
    }
    case 12:
      return schema::ExprSymbol{sy::Time{}};
    default:
      break;
  }
  schema::ExprSymbol out{sy::Time{}};
  core::Expected<void> status;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (I != 1) {
            if (I != symbol.index()) return;
            auto ulid = read_wire_id(std::get<I>(symbol).id, symbol_id_kind(I));
            if (!ulid) {
              status = std::unexpected(std::move(ulid).error());
              return;
            }
            out.value.template emplace<I>(
                std::variant_alternative_t<I, decltype(schema::ExprSymbol::value)>{*ulid});
          }
        }(),
        ...);
  }
  (std::make_index_sequence<11>{});
  ZT_TRY_VOID(std::move(status));
  return out;
}

// --- node names ----------------------------------------------------------------

std::string_view wire_expression_op_name(const WireExpressionNode& node) {
  // Indexed by the alternative; the finite-space kinds name their operation.
  static constexpr std::string_view kNames[] = {"coordinate-map-factor-action",
                                                "coordinate-map-factor",
                                                "pullback",
                                                "evaluate",
                                                "require",
                                                "select",
                                                "compare",
                                                "not",
                                                "and",
                                                "or",
                                                "constant",
                                                "symbol",
                                                "array",
                                                "index",
                                                "complex",
                                                "sample",
                                                "hold",
                                                "neg",
                                                "add",
                                                "sub",
                                                "mul",
                                                "div",
                                                "quotient",
                                                "remainder",
                                                "ordinal",
                                                "to-real",
                                                "to-integer",
                                                "pow-i",
                                                "unary-math",
                                                "",
                                                "",
                                                "gradient",
                                                "coordinate-partial",
                                                "divergence",
                                                "symmetric-part",
                                                "isotropic-lift",
                                                "trace",
                                                "normal-component",
                                                "pure-operator-application"};
  static_assert(std::size(kNames) == std::variant_size_v<decltype(WireExpressionNode::kind)>);
  if (const auto* unary = std::get_if<ex::FiniteUnary>(&node.kind)) {
    return schema::finite_unary_op_name(unary->op);
  }
  if (const auto* binary = std::get_if<ex::FiniteBinary>(&node.kind)) {
    return schema::finite_binary_op_name(binary->op);
  }
  return kNames[node.kind.index()];
}

core::Expected<schema::ExprId> wire_operand_lookup(std::span<const schema::ExprId> made,
                                                   std::uint64_t index) {
  if (index >= made.size()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", fmt::format("wire expression operand {} is not topologically prior", index)));
  }
  return made[index];
}

// --- writing ---------------------------------------------------------------------

core::Expected<WireExpressionNode> expression_node_to_wire(const schema::ExprNode& node) {
  return std::visit(
      [&](const auto& n) -> core::Expected<WireExpressionNode> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ex::Constant>) {
          auto value = ZT_TRY(value_literal_to_wire(*n.value));
          return WireExpressionNode{wire_expr::Constant{std::move(value)}};
        } else if constexpr (std::is_same_v<T, ex::Symbol>) {
          return WireExpressionNode{wire_expr::Symbol{symbol_to_wire(n.symbol)}};
        } else if constexpr (std::is_same_v<T, ex::Sample>) {
          return WireExpressionNode{
              wire_expr::Sample{n.value, wire_id_of(n.clock, WireIdKind::ClockDomain)}};
        } else if constexpr (std::is_same_v<T, ex::Trace>) {
          return WireExpressionNode{
              wire_expr::Trace{n.value, wire_id_of(n.on, WireIdKind::Domain)}};
        } else if constexpr (std::is_same_v<T, ex::NormalComponent>) {
          return WireExpressionNode{
              wire_expr::NormalComponent{n.value, wire_id_of(n.on, WireIdKind::Domain)}};
        } else if constexpr (std::is_same_v<T, ex::PureOperatorApplication>) {
          return WireExpressionNode{wire_expr::PureOperatorApplication{
              schema::fmt_definition_digest(n.definition), n.arguments}};
        } else {
          return WireExpressionNode{n};
        }
      },
      node.kind);
}

core::Expected<WireExpression> expression_to_wire(const schema::ExprDag& dag) {
  WireExpression wire;
  wire.properties.reserve(dag.properties().size());
  for (const auto& [occurrence, release] : dag.properties()) {
    auto property = ZT_TRY(property_to_wire(occurrence, release));
    wire.properties.push_back(std::move(property));
  }
  // Digest bytes and their lowercase hexadecimal text sort alike, so the
  // table's order is the order of the written digests.
  wire.definitions.reserve(dag.definitions().size());
  for (const auto& [digest, definition] : dag.definitions()) {
    auto written = ZT_TRY(pure_operator_definition_to_wire(definition));
    wire.definitions.push_back(std::move(written));
  }
  wire.nodes.reserve(dag.nodes().size());
  for (const schema::ExprNode& node : dag.nodes()) {
    auto written = ZT_TRY(expression_node_to_wire(node));
    wire.nodes.push_back(std::move(written));
  }
  wire.roots.assign(dag.roots().begin(), dag.roots().end());
  return wire;
}

// --- reading ---------------------------------------------------------------------

namespace {

// Appends one wire node (not an application) whose operands were checked.
core::Expected<schema::ExprId> append_wire_node(schema::ExprDagBuilder& builder,
                                                const WireExpressionNode& node) {
  return std::visit(
      [&](const auto& n) -> core::Expected<schema::ExprId> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, wire_expr::Constant>) {
          core::ValueLiteral literal = ZT_TRY(value_literal_from_wire(n.value));
          return recode_kernel_refusal(schema::push_expr_node(
              builder,
              schema::ExprNode{ex::Constant{core::Box<core::ValueLiteral>(std::move(literal))}}));
        } else if constexpr (std::is_same_v<T, wire_expr::Symbol>) {
          schema::ExprSymbol symbol = ZT_TRY(symbol_from_wire(n.symbol));
          return recode_kernel_refusal(
              schema::push_expr_node(builder, schema::ExprNode{ex::Symbol{std::move(symbol)}}));
        } else if constexpr (std::is_same_v<T, wire_expr::Sample>) {
          const core::Ulid clock = ZT_TRY(read_wire_id(n.clock, WireIdKind::ClockDomain));
          return recode_kernel_refusal(
              schema::push_expr_node(builder, schema::ExprNode{ex::Sample{n.value, clock}}));
        } else if constexpr (std::is_same_v<T, wire_expr::Trace>) {
          const core::Ulid on = ZT_TRY(read_wire_id(n.on, WireIdKind::Domain));
          return recode_kernel_refusal(
              schema::push_expr_node(builder, schema::ExprNode{ex::Trace{n.value, on}}));
        } else if constexpr (std::is_same_v<T, wire_expr::NormalComponent>) {
          const core::Ulid on = ZT_TRY(read_wire_id(n.on, WireIdKind::Domain));
          return recode_kernel_refusal(
              schema::push_expr_node(builder, schema::ExprNode{ex::NormalComponent{n.value, on}}));
        } else if constexpr (std::is_same_v<T, wire_expr::PureOperatorApplication>) {
          return std::unexpected(
              core::new_error_diagnostic("ZT0002", "application appended as a node"));
        } else if constexpr (std::is_same_v<T, ex::CoordinateMapFactor>) {
          return recode_kernel_refusal(
              schema::push_coordinate_map_factor(builder, n.factor, n.source, n.at));
        } else if constexpr (std::is_same_v<T, ex::Pullback>) {
          return recode_kernel_refusal(
              schema::push_coordinate_pullback(builder, n.value, n.source, n.at));
        } else if constexpr (std::is_same_v<T, ex::Evaluate>) {
          return recode_kernel_refusal(
              schema::push_point_evaluation(builder, n.value, n.at, n.side));
        } else if constexpr (std::is_same_v<T, ex::CoordinateMapFactorAction>) {
          return recode_kernel_refusal(schema::push_coordinate_map_factor_action(
              builder, n.value, n.parameter, n.directions));
        } else {
          return recode_kernel_refusal(schema::push_expr_node(builder, schema::ExprNode{n}));
        }
      },
      node.kind);
}

// The first node index held by `node` (in writer order) that is not below
// `made`; numbers that are not indexes (index, exponent, order) are skipped.
std::optional<std::uint64_t> first_late_operand(const WireExpressionNode& node,
                                                std::uint64_t made) {
  return std::visit(
      [&](const auto& n) -> std::optional<std::uint64_t> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, wire_expr::Constant> ||
                      std::is_same_v<T, wire_expr::Symbol>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, wire_expr::Sample> ||
                             std::is_same_v<T, wire_expr::Trace> ||
                             std::is_same_v<T, wire_expr::NormalComponent>) {
          if (n.value >= made) return n.value;
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, wire_expr::PureOperatorApplication>) {
          for (const schema::ExprId argument : n.arguments) {
            if (argument >= made) return argument;
          }
          return std::nullopt;
        } else {
          // The graph's own operand order is the wire's writer order.
          return schema::first_operand_not_below(schema::ExprNode{n}, made);
        }
      },
      node.kind);
}

}  // namespace

core::Expected<schema::ExprDag> expression_from_wire(const WireExpression& wire) {
  if (wire.nodes.empty() || wire.roots.empty()) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0901", "wire expression requires non-empty nodes and roots"));
  }
  bool ordered = wire.properties.size() <= wire.nodes.size();
  for (std::size_t i = 1; ordered && i < wire.properties.size(); ++i) {
    ordered = wire.properties[i - 1].root < wire.properties[i].root;
  }
  if (!ordered) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "property occurrences must be unique, ordered, and bounded by expression nodes"));
  }
  WireDefinitionTable definitions;
  for (const WirePureOperatorDefinition& record : wire.definitions) {
    schema::PureOperatorDefinition definition = ZT_TRY(pure_operator_definition_from_wire(record));
    if (!definitions.emplace(record.digest, std::move(definition)).second) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901", "wire expression contains a duplicate pure-operator definition digest"));
    }
  }

  schema::ExprDagBuilder builder;
  std::vector<schema::ExprId> ids;
  ids.reserve(wire.nodes.size());
  std::set<std::string_view> applied;
  for (const WireExpressionNode& node : wire.nodes) {
    const auto* application = std::get_if<wire_expr::PureOperatorApplication>(&node.kind);
    // An application's digest is looked at before its arguments.
    const WireDefinitionTable::const_iterator found =
        application ? definitions.find(application->definition) : definitions.end();
    if (application) {
      ZT_TRY_VOID(check_pure_operator_digest_text(application->definition));
      if (found == definitions.end()) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0901", "pure-operator application references a missing local definition"));
      }
    }
    if (auto late = first_late_operand(node, ids.size())) {
      return std::unexpected(wire_operand_lookup(ids, *late).error());
    }
    schema::ExprId id = 0;
    if (application) {
      applied.insert(found->first);
      id = ZT_TRY(recode_kernel_refusal(
          schema::add_pure_operator_application(builder, found->second, application->arguments)));
    } else {
      id = ZT_TRY(append_wire_node(builder, node));
    }
    ids.push_back(id);
  }
  for (const WireProperty& property : wire.properties) {
    ZT_TRY_VOID(property_from_wire(property, builder, ids, definitions));
  }
  // Both sides are sorted by digest text, so this is a merge comparison.
  if (!std::ranges::equal(applied, definitions, {}, {},
                          [](const auto& entry) { return std::string_view(entry.first); })) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "wire expression must supply exactly its referenced pure-operator definitions"));
  }
  std::vector<schema::ExprId> roots;
  roots.reserve(wire.roots.size());
  for (const std::uint32_t root : wire.roots) {
    const schema::ExprId id = ZT_TRY(wire_operand_lookup(ids, root));
    roots.push_back(id);
  }
  return recode_kernel_refusal(schema::finish_expr_dag(std::move(builder), roots));
}

// --- per-expression services ----------------------------------------------------

core::Expected<PureOperatorCounts> expression_pure_operator_counts(const WireExpression& wire) {
  PureOperatorCounts counts;
  counts.definitions = wire.definitions.size();
  for (const WirePureOperatorDefinition& definition : wire.definitions) {
    counts.formals = ZT_TRY(
        add_decoder_count("pure-operator formal count", counts.formals, definition.formals.size()));
  }
  for (const WirePureOperatorDefinition& definition : wire.definitions) {
    counts.calculus_nodes = ZT_TRY(add_decoder_count(
        "pure-operator calculus-node count", counts.calculus_nodes, definition.nodes.size()));
  }
  for (const WireExpressionNode& node : wire.nodes) {
    if (const auto* application = std::get_if<wire_expr::PureOperatorApplication>(&node.kind)) {
      counts.application_arguments =
          ZT_TRY(add_decoder_count("pure-operator application-argument count",
                                   counts.application_arguments, application->arguments.size()));
    }
  }
  return counts;
}

core::Expected<PureOperatorCounts> add_pure_operator_counts(const PureOperatorCounts& a,
                                                            const PureOperatorCounts& b) {
  PureOperatorCounts sum;
  sum.definitions =
      ZT_TRY(add_decoder_count("pure-operator definition count", a.definitions, b.definitions));
  sum.formals = ZT_TRY(add_decoder_count("pure-operator formal count", a.formals, b.formals));
  sum.calculus_nodes = ZT_TRY(
      add_decoder_count("pure-operator calculus-node count", a.calculus_nodes, b.calculus_nodes));
  sum.application_arguments =
      ZT_TRY(add_decoder_count("pure-operator application-argument count", a.application_arguments,
                               b.application_arguments));
  return sum;
}

core::Expected<void> check_pure_operator_count_limits(const PureOperatorCounts& counts,
                                                      const DecoderLimits& limits,
                                                      std::string_view subject) {
  ZT_TRY_VOID(check_decoder_count(fmt::format("{} pure-operator definitions", subject),
                                  counts.definitions, limits.pure_operator_definition_limit));
  ZT_TRY_VOID(check_decoder_count(fmt::format("{} pure-operator formals", subject), counts.formals,
                                  limits.pure_operator_formal_limit));
  ZT_TRY_VOID(check_decoder_count(fmt::format("{} pure-operator calculus nodes", subject),
                                  counts.calculus_nodes, limits.pure_operator_calculus_node_limit));
  ZT_TRY_VOID(check_decoder_count(fmt::format("{} pure-operator application arguments", subject),
                                  counts.application_arguments,
                                  limits.pure_operator_argument_limit));
  return {};
}

core::Expected<std::size_t> expression_literal_component_total(const WireExpression& wire) {
  std::size_t total = 0;
  for (const WireExpressionNode& node : wire.nodes) {
    if (const auto* constant = std::get_if<wire_expr::Constant>(&node.kind)) {
      total = ZT_TRY(add_decoder_count("literal component payload", total,
                                       wire_literal_component_count(constant->value)));
    }
  }
  for (const WireProperty& property : wire.properties) {
    total = ZT_TRY(add_decoder_count("literal component payload", total,
                                     property_literal_component_count(property)));
  }
  return total;
}

core::Expected<void> check_expression_literal_payloads(const WireExpression& wire,
                                                       const DecoderLimits& limits) {
  for (const WireProperty& property : wire.properties) {
    if (const auto* constant = std::get_if<wire_property_meaning::Constant>(&property.meaning)) {
      ZT_TRY_VOID(check_wire_literal_limits(constant->value, limits));
    }
  }
  for (const WireExpressionNode& node : wire.nodes) {
    if (const auto* constant = std::get_if<wire_expr::Constant>(&node.kind)) {
      ZT_TRY_VOID(check_wire_literal_limits(constant->value, limits));
    }
  }
  return {};
}

std::vector<const WireId*> expression_wire_references(const WireExpression& wire) {
  std::vector<const WireId*> out;
  for (const WireExpressionNode& node : wire.nodes) {
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, wire_expr::Constant>) {
            for (const WireId* id : wire_value_type_references(n.value.value_type))
              out.push_back(id);
          } else if constexpr (std::is_same_v<T, wire_expr::Sample>) {
            out.push_back(&n.clock);
          } else if constexpr (std::is_same_v<T, wire_expr::Trace> ||
                               std::is_same_v<T, wire_expr::NormalComponent>) {
            out.push_back(&n.on);
          } else if constexpr (std::is_same_v<T, wire_expr::Symbol>) {
            std::visit(
                [&](const auto& s) {
                  using S = std::decay_t<decltype(s)>;
                  if constexpr (std::is_same_v<S, wire_symbol::Coordinate>) {
                    out.push_back(&s.support);
                    out.push_back(&s.factor);
                  } else if constexpr (!std::is_same_v<S, schema::symbol::Time>) {
                    out.push_back(&s.id);
                  }
                },
                n.symbol);
          }
        },
        node.kind);
  }
  return out;
}

core::Expected<void> check_expression_definition_features(const WireExpression& wire) {
  for (const WirePureOperatorDefinition& definition : wire.definitions) {
    ZT_TRY_VOID(check_definition_features(definition));
  }
  return {};
}

core::Expected<void> check_expression_definition_digests(WireExpression& wire) {
  for (const WirePureOperatorDefinition& definition : wire.definitions) {
    ZT_TRY_VOID(pure_operator_definition_from_wire(definition));
  }
  std::ranges::stable_sort(wire.definitions, {}, &WirePureOperatorDefinition::digest);
  const auto repeat =
      std::ranges::adjacent_find(wire.definitions, {}, &WirePureOperatorDefinition::digest);
  if (repeat != wire.definitions.end()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "wire expression contains a duplicate pure-operator definition digest"));
  }
  return {};
}

}  // namespace zentar::artifact
