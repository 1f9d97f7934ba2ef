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
      auto wire_id = ZT_TRY(read_wire_id(s.id, WireIdKind::Field));
      return schema::ExprSymbol{sy::Derivative{std::move(wire_id), s.order}};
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
          auto value_literal = ZT_TRY(value_literal_to_wire(*n.value));
          return WireExpressionNode{wire_expr::Constant{std::move(value_literal)}};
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
    auto operator_definition = ZT_TRY(pure_operator_definition_to_wire(definition));
    wire.definitions.push_back(std::move(operator_definition));
  }
  wire.nodes.reserve(dag.nodes().size());
  for (const schema::ExprNode& node : dag.nodes()) {
    auto expression_node = ZT_TRY(expression_node_to_wire(node));
    wire.nodes.push_back(std::move(expression_node));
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
    auto operand_lookup = ZT_TRY(wire_operand_lookup(ids, root));
    roots.push_back(operand_lookup);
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

// --- writing ---------------------------------------------------------------------

namespace {

constexpr std::string_view kSymbolSpellings[] = {
    "field",  "derivative", "pre",        "next",      "parameter",  "observable", "port",
    "across", "through",    "port-trace", "port-flux", "coordinate", "time"};

}  // namespace

void write_wire_symbol(std::string& out, const WireSymbol& symbol) {
  RecordWriter record(out);
  record.write_tag("kind", kSymbolSpellings[symbol.index()]);
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, wire_symbol::Coordinate>) {
          record.write_field("support", s.support);
          record.write_field("factor", s.factor);
          record.write_field("axis", s.axis);
        } else if constexpr (std::is_same_v<S, wire_symbol::Derivative>) {
          record.write_field("id", s.id);
          record.write_field("order", s.order);
        } else if constexpr (!std::is_same_v<S, schema::symbol::Time>) {
          record.write_field("id", s.id);
        }
      },
      symbol);
  (void)record.finish();
}

WriteResult write_wire(std::string& out, const WireExpressionNode& node) {
  RecordWriter record(out);
  record.write_tag("op", wire_expression_op_name(node));
  WriteResult result;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ex::CoordinateMapFactorAction>) {
          record.write_field("value", n.value);
          record.write_field("parameter", n.parameter);
          record.write_field("directions", n.directions);
        } else if constexpr (std::is_same_v<T, ex::CoordinateMapFactor>) {
          record.write_field("factor", schema::coordinate_map_factor_kind_name(n.factor));
          record.write_field("source", n.source);
          record.write_field("at", n.at);
        } else if constexpr (std::is_same_v<T, ex::Pullback>) {
          record.write_field("value", n.value);
          record.write_field("source", n.source);
          record.write_field("at", n.at);
        } else if constexpr (std::is_same_v<T, ex::Evaluate>) {
          record.write_field("value", n.value);
          record.write_field("at", n.at);
          std::optional<std::string_view> side;
          if (n.side) side = schema::evaluation_side_name(*n.side);
          record.write_field("side", side);
        } else if constexpr (std::is_same_v<T, ex::Require>) {
          record.write_field("condition", n.condition);
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, ex::Select>) {
          record.write_field("condition", n.condition);
          record.write_field("then_value", n.then_value);
          record.write_field("else_value", n.else_value);
        } else if constexpr (std::is_same_v<T, ex::Compare>) {
          record.write_field("comparison", schema::comparison_name(n.comparison));
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else if constexpr (std::is_same_v<T, wire_expr::Constant>) {
          result = record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, wire_expr::Symbol>) {
          record.write_field_with("symbol",
                                  [&](std::string& o) { write_wire_symbol(o, n.symbol); });
        } else if constexpr (std::is_same_v<T, ex::Array>) {
          record.write_field("elements", n.elements);
        } else if constexpr (std::is_same_v<T, ex::Index>) {
          record.write_field("value", n.value);
          record.write_field("index", n.index);
        } else if constexpr (std::is_same_v<T, ex::Complex>) {
          record.write_field("real", n.real);
          record.write_field("imag", n.imag);
        } else if constexpr (std::is_same_v<T, wire_expr::Sample>) {
          record.write_field("value", n.value);
          record.write_field("clock", n.clock);
        } else if constexpr (std::is_same_v<T, ex::PowI>) {
          record.write_field("base", n.base);
          record.write_field("exponent", n.exponent);
        } else if constexpr (std::is_same_v<T, ex::UnaryMath>) {
          record.write_field("function", wire_unary_math_spelling(n.function));
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, ex::FiniteUnary>) {
          record.write_field("value", n.value);
          if (n.op.kind == schema::FiniteUnaryKind::Permutation)
            record.write_field("order", n.op.order);
        } else if constexpr (std::is_same_v<T, ex::CoordinatePartial>) {
          record.write_field("value", n.value);
          record.write_field("wrt", n.wrt);
        } else if constexpr (std::is_same_v<T, wire_expr::Trace> ||
                             std::is_same_v<T, wire_expr::NormalComponent>) {
          record.write_field("value", n.value);
          record.write_field("on", n.on);
        } else if constexpr (std::is_same_v<T, wire_expr::PureOperatorApplication>) {
          record.write_field("definition", n.definition);
          record.write_field("arguments", n.arguments);
        } else if constexpr (requires { n.left; }) {
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else {
          record.write_field("value", n.value);
        }
      },
      node.kind);
  ZT_TRY_VOID(std::move(result));
  return record.finish();
}

WriteResult write_wire(std::string& out, const WireExpression& expression) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("definitions", expression.definitions));
  ZT_TRY_VOID(record.write_field("properties", expression.properties));
  ZT_TRY_VOID(record.write_field("nodes", expression.nodes));
  ZT_TRY_VOID(record.write_field("roots", expression.roots));
  return record.finish();
}

// --- reading ---------------------------------------------------------------------

namespace {

constexpr std::string_view kId[] = {"id"};
constexpr std::string_view kDerivative[] = {"id", "order"};
constexpr std::string_view kCoordinate[] = {"support", "factor", "axis"};
constexpr KindShape kSymbolKinds[] = {
    {"Field", "field", kId},
    {"Derivative", "derivative", kDerivative},
    {"Pre", "pre", kId},
    {"Next", "next", kId},
    {"Parameter", "parameter", kId},
    {"Observable", "observable", kId},
    {"Port", "port", kId},
    {"Across", "across", kId},
    {"Through", "through", kId},
    {"PortTrace", "port-trace", kId},
    {"PortFlux", "port-flux", kId},
    {"Coordinate", "coordinate", kCoordinate},
    {"Time", "time", {}},
};
constexpr TaggedShape kSymbolShape{"WireSymbol", "kind", kSymbolKinds};

constexpr std::string_view kValue[] = {"value"};
constexpr std::string_view kBinary[] = {"left", "right"};
constexpr std::string_view kSelect[] = {"condition", "then_value", "else_value"};
constexpr std::string_view kRequire[] = {"condition", "value"};
constexpr std::string_view kCompare[] = {"comparison", "left", "right"};
constexpr std::string_view kElements[] = {"elements"};
constexpr std::string_view kIndex[] = {"value", "index"};
constexpr std::string_view kComplex[] = {"real", "imag"};
constexpr std::string_view kSample[] = {"value", "clock"};
constexpr std::string_view kSymbol[] = {"symbol"};
constexpr std::string_view kPowI[] = {"base", "exponent"};
constexpr std::string_view kUnaryMath[] = {"function", "value"};
constexpr std::string_view kPermutation[] = {"value", "order"};
constexpr std::string_view kPartial[] = {"value", "wrt"};
constexpr std::string_view kAction[] = {"value", "parameter", "directions"};
constexpr std::string_view kFactor[] = {"factor", "source", "at"};
constexpr std::string_view kPullback[] = {"value", "source", "at"};
constexpr std::string_view kEvaluate[] = {"value", "at", "side"};
constexpr std::string_view kOn[] = {"value", "on"};
constexpr std::string_view kApplication[] = {"definition", "arguments"};

// Declaration order of the wire, which the unknown-variant message lists.
enum NodeOp : std::size_t {
  kSelectOp,
  kRequireOp,
  kCompareOp,
  kNotOp,
  kAndOp,
  kOrOp,
  kConstantOp,
  kArrayOp,
  kIndexOp,
  kComplexOp,
  kSampleOp,
  kHoldOp,
  kSymbolOp,
  kNegOp,
  kOrdinalOp,
  kToRealOp,
  kToIntegerOp,
  kQuotientOp,
  kRemainderOp,
  kAddOp,
  kSubOp,
  kMulOp,
  kDivOp,
  kPowIOp,
  kUnaryMathOp,
  kFinitePermutationOp,
  kFiniteTensorProductOp,
  kFiniteMatrixTraceOp,
  kFiniteDeterminantOp,
  kFiniteInverseOp,
  kFiniteTransposeOp,
  kFiniteAdjointOp,
  kFiniteApplyOp,
  kFiniteComposeOp,
  kFinitePairOp,
  kCoordinatePartialOp,
  kActionOp,
  kFactorOp,
  kPullbackOp,
  kEvaluateOp,
  kGradientOp,
  kDivergenceOp,
  kTraceOp,
  kNormalComponentOp,
  kSymmetricPartOp,
  kIsotropicLiftOp,
  kApplicationOp,
};

constexpr KindShape kNodeKinds[] = {
    {"Select", "select", kSelect},
    {"Require", "require", kRequire},
    {"Compare", "compare", kCompare},
    {"Not", "not", kValue},
    {"And", "and", kBinary},
    {"Or", "or", kBinary},
    {"Constant", "constant", kValue},
    {"Array", "array", kElements},
    {"Index", "index", kIndex},
    {"Complex", "complex", kComplex},
    {"Sample", "sample", kSample},
    {"Hold", "hold", kValue},
    {"Symbol", "symbol", kSymbol},
    {"Neg", "neg", kValue},
    {"Ordinal", "ordinal", kValue},
    {"ToReal", "to-real", kValue},
    {"ToInteger", "to-integer", kValue},
    {"Quotient", "quotient", kBinary},
    {"Remainder", "remainder", kBinary},
    {"Add", "add", kBinary},
    {"Sub", "sub", kBinary},
    {"Mul", "mul", kBinary},
    {"Div", "div", kBinary},
    {"PowI", "pow-i", kPowI},
    {"UnaryMath", "unary-math", kUnaryMath},
    {"FinitePermutation", "finite-permutation", kPermutation},
    {"FiniteTensorProduct", "finite-tensor-product", kBinary},
    {"FiniteMatrixTrace", "finite-matrix-trace", kValue},
    {"FiniteDeterminant", "finite-determinant", kValue},
    {"FiniteInverse", "finite-inverse", kValue},
    {"FiniteTranspose", "finite-transpose", kValue},
    {"FiniteAdjoint", "finite-adjoint", kValue},
    {"FiniteApply", "finite-apply", kBinary},
    {"FiniteCompose", "finite-compose", kBinary},
    {"FinitePair", "finite-pair", kBinary},
    {"CoordinatePartial", "coordinate-partial", kPartial},
    {"CoordinateMapFactorAction", "coordinate-map-factor-action", kAction},
    {"CoordinateMapFactor", "coordinate-map-factor", kFactor},
    {"Pullback", "pullback", kPullback},
    {"Evaluate", "evaluate", kEvaluate},
    {"Gradient", "gradient", kValue},
    {"Divergence", "divergence", kValue},
    {"Trace", "trace", kOn},
    {"NormalComponent", "normal-component", kOn},
    {"SymmetricPart", "symmetric-part", kValue},
    {"IsotropicLift", "isotropic-lift", kValue},
    {"PureOperatorApplication", "pure-operator-application", kApplication},
};
static_assert(std::size(kNodeKinds) == kApplicationOp + 1);
constexpr TaggedShape kNodeShape{"WireExpressionNode", "op", kNodeKinds};

constexpr std::string_view kExpressionMembers[] = {"definitions", "properties", "nodes", "roots"};
constexpr RecordShape kExpressionShape{"WireExpression", kExpressionMembers};

constexpr std::string_view kFactorSpellings[] = {"signed_jacobian", "volume_scale", "orientation"};
constexpr std::string_view kSideSpellings[] = {"lower", "upper"};

ReadResult<std::vector<schema::ExprId>> read_indexes(const JsonValue& value) {
  return read_vector(value, read_u32);
}

ReadResult<schema::ExprIdPair> read_binding(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  const schema::ExprId target = ZT_TRY(read_u32(pair[0]));
  const schema::ExprId assignment = ZT_TRY(read_u32(pair[1]));
  return schema::ExprIdPair{target, assignment};
}

ReadResult<std::vector<schema::ExprIdPair>> read_bindings(const JsonValue& value) {
  return read_vector(value, read_binding);
}

ReadResult<std::array<std::uint8_t, 2>> read_order(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  auto first = ZT_TRY(read_u8(pair[0]));
  auto second = ZT_TRY(read_u8(pair[1]));
  return std::array<std::uint8_t, 2>{first, second};
}

template <class E, std::size_t N>
auto spelling_reader(const std::string_view (&spellings)[N]) {
  return [&spellings](const JsonValue& value) -> ReadResult<E> {
    auto spelling = ZT_TRY(read_spelling(value, spellings));
    return static_cast<E>(spelling);
  };
}

}  // namespace

ReadResult<WireSymbol> read_wire_symbol(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kSymbolShape));
  const RecordFields& f = tagged.fields;
  switch (tagged.kind) {
    case 1: {
      wire_symbol::Derivative s;
      s.id = ZT_TRY(f.read("id", read_wire_id_record));
      s.order = ZT_TRY(f.read("order", read_u32));
      return s;
    }
    case 11: {
      wire_symbol::Coordinate s;
      s.support = ZT_TRY(f.read("support", read_wire_id_record));
      s.factor = ZT_TRY(f.read("factor", read_wire_id_record));
      s.axis = ZT_TRY(f.read("axis", read_u64));
      return s;
    }
    case 12:
      return schema::symbol::Time{};
    default:
      break;
  }
  WireId id = ZT_TRY(f.read("id", read_wire_id_record));
  WireSymbol out{std::in_place_index<0>};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == tagged.kind
          ? (out.emplace<I>(std::variant_alternative_t<I, WireSymbol>{std::move(id)}), true)
          : false) ||
     ...);
  }
  (std::make_index_sequence<11>{});
  return out;
}

ReadResult<WireExpressionNode> read_wire_expression_node(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kNodeShape));
  const RecordFields& f = tagged.fields;
  const auto idx = [&f](std::string_view name) { return f.read(name, read_u32); };
  const auto value_of = [&]() { return idx("value"); };
  const std::size_t op = tagged.kind;
  switch (op) {
    case kSelectOp: {
      ex::Select n;
      n.condition = ZT_TRY(idx("condition"));
      n.then_value = ZT_TRY(idx("then_value"));
      n.else_value = ZT_TRY(idx("else_value"));
      return WireExpressionNode{n};
    }
    case kRequireOp: {
      ex::Require n;
      n.condition = ZT_TRY(idx("condition"));
      n.value = ZT_TRY(value_of());
      return WireExpressionNode{n};
    }
    case kCompareOp: {
      ex::Compare n;
      n.comparison = ZT_TRY(f.read("comparison", read_wire_comparison));
      n.left = ZT_TRY(idx("left"));
      n.right = ZT_TRY(idx("right"));
      return WireExpressionNode{n};
    }
    case kConstantOp: {
      auto value_literal = ZT_TRY(f.read("value", read_wire_value_literal));
      return WireExpressionNode{wire_expr::Constant{std::move(value_literal)}};
    }
    case kArrayOp: {
      auto elements = ZT_TRY(f.read("elements", read_indexes));
      return WireExpressionNode{ex::Array{std::move(elements)}};
    }
    case kIndexOp: {
      ex::Index n;
      n.value = ZT_TRY(value_of());
      n.index = ZT_TRY(f.read("index", read_u32));
      return WireExpressionNode{n};
    }
    case kComplexOp: {
      ex::Complex n;
      n.real = ZT_TRY(idx("real"));
      n.imag = ZT_TRY(idx("imag"));
      return WireExpressionNode{n};
    }
    case kSampleOp: {
      wire_expr::Sample n;
      n.value = ZT_TRY(value_of());
      n.clock = ZT_TRY(f.read("clock", read_wire_id_record));
      return WireExpressionNode{std::move(n)};
    }
    case kSymbolOp: {
      auto symbol = ZT_TRY(f.read("symbol", read_wire_symbol));
      return WireExpressionNode{wire_expr::Symbol{std::move(symbol)}};
    }
    case kPowIOp: {
      ex::PowI n;
      n.base = ZT_TRY(idx("base"));
      n.exponent = ZT_TRY(f.read("exponent", read_i32));
      return WireExpressionNode{n};
    }
    case kUnaryMathOp: {
      ex::UnaryMath n;
      n.function = ZT_TRY(f.read("function", read_wire_unary_math));
      n.value = ZT_TRY(value_of());
      return WireExpressionNode{n};
    }
    case kFinitePermutationOp: {
      ex::FiniteUnary n;
      n.value = ZT_TRY(value_of());
      n.op.kind = schema::FiniteUnaryKind::Permutation;
      n.op.order = ZT_TRY(f.read("order", read_order));
      return WireExpressionNode{n};
    }
    case kFiniteMatrixTraceOp:
    case kFiniteDeterminantOp:
    case kFiniteInverseOp:
    case kFiniteTransposeOp:
    case kFiniteAdjointOp: {
      ex::FiniteUnary n;
      n.value = ZT_TRY(value_of());
      n.op.kind = op == kFiniteMatrixTraceOp   ? schema::FiniteUnaryKind::MatrixTrace
                  : op == kFiniteDeterminantOp ? schema::FiniteUnaryKind::Determinant
                  : op == kFiniteInverseOp     ? schema::FiniteUnaryKind::Inverse
                  : op == kFiniteTransposeOp   ? schema::FiniteUnaryKind::Transpose
                                               : schema::FiniteUnaryKind::Adjoint;
      return WireExpressionNode{n};
    }
    case kCoordinatePartialOp: {
      ex::CoordinatePartial n;
      n.value = ZT_TRY(value_of());
      n.wrt = ZT_TRY(idx("wrt"));
      return WireExpressionNode{n};
    }
    case kActionOp: {
      ex::CoordinateMapFactorAction n;
      n.value = ZT_TRY(value_of());
      n.parameter = ZT_TRY(idx("parameter"));
      n.directions = ZT_TRY(f.read("directions", read_indexes));
      return WireExpressionNode{std::move(n)};
    }
    case kFactorOp: {
      ex::CoordinateMapFactor n;
      n.factor = ZT_TRY(
          f.read("factor", spelling_reader<schema::CoordinateMapFactorKind>(kFactorSpellings)));
      n.source = ZT_TRY(f.read("source", read_indexes));
      n.at = ZT_TRY(f.read("at", read_bindings));
      return WireExpressionNode{std::move(n)};
    }
    case kPullbackOp: {
      ex::Pullback n;
      n.value = ZT_TRY(value_of());
      n.source = ZT_TRY(f.read("source", read_indexes));
      n.at = ZT_TRY(f.read("at", read_bindings));
      return WireExpressionNode{std::move(n)};
    }
    case kEvaluateOp: {
      ex::Evaluate n;
      n.value = ZT_TRY(value_of());
      n.at = ZT_TRY(f.read("at", read_bindings));
      n.side =
          ZT_TRY(f.read_optional("side", spelling_reader<schema::EvaluationSide>(kSideSpellings)));
      return WireExpressionNode{std::move(n)};
    }
    case kTraceOp:
    case kNormalComponentOp: {
      const schema::ExprId operand = ZT_TRY(value_of());
      WireId on = ZT_TRY(f.read("on", read_wire_id_record));
      if (op == kTraceOp) return WireExpressionNode{wire_expr::Trace{operand, std::move(on)}};
      return WireExpressionNode{wire_expr::NormalComponent{operand, std::move(on)}};
    }
    case kApplicationOp: {
      wire_expr::PureOperatorApplication n;
      n.definition = ZT_TRY(f.read("definition", read_string));
      n.arguments = ZT_TRY(f.read("arguments", read_indexes));
      return WireExpressionNode{std::move(n)};
    }
    case kAndOp:
    case kOrOp:
    case kQuotientOp:
    case kRemainderOp:
    case kAddOp:
    case kSubOp:
    case kMulOp:
    case kDivOp:
    case kFiniteTensorProductOp:
    case kFiniteApplyOp:
    case kFiniteComposeOp:
    case kFinitePairOp: {
      const schema::ExprId left = ZT_TRY(idx("left"));
      const schema::ExprId right = ZT_TRY(idx("right"));
      switch (op) {
        case kAndOp:
          return WireExpressionNode{ex::And{left, right}};
        case kOrOp:
          return WireExpressionNode{ex::Or{left, right}};
        case kQuotientOp:
          return WireExpressionNode{ex::Quotient{left, right}};
        case kRemainderOp:
          return WireExpressionNode{ex::Remainder{left, right}};
        case kAddOp:
          return WireExpressionNode{ex::Add{left, right}};
        case kSubOp:
          return WireExpressionNode{ex::Sub{left, right}};
        case kMulOp:
          return WireExpressionNode{ex::Mul{left, right}};
        case kDivOp:
          return WireExpressionNode{ex::Div{left, right}};
        case kFiniteTensorProductOp:
          return WireExpressionNode{
              ex::FiniteBinary{left, right, schema::FiniteBinaryOp::TensorProduct}};
        case kFiniteApplyOp:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Apply}};
        case kFiniteComposeOp:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Compose}};
        default:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Pair}};
      }
    }
    default: {
      const schema::ExprId operand = ZT_TRY(value_of());
      switch (op) {
        case kNotOp:
          return WireExpressionNode{ex::Not{operand}};
        case kHoldOp:
          return WireExpressionNode{ex::Hold{operand}};
        case kNegOp:
          return WireExpressionNode{ex::Neg{operand}};
        case kOrdinalOp:
          return WireExpressionNode{ex::Ordinal{operand}};
        case kToRealOp:
          return WireExpressionNode{ex::ToReal{operand}};
        case kToIntegerOp:
          return WireExpressionNode{ex::ToInteger{operand}};
        case kGradientOp:
          return WireExpressionNode{ex::Gradient{operand}};
        case kDivergenceOp:
          return WireExpressionNode{ex::Divergence{operand}};
        case kSymmetricPartOp:
          return WireExpressionNode{ex::SymmetricPart{operand}};
        default:
          return WireExpressionNode{ex::IsotropicLift{operand}};
      }
    }
  }
}

ReadResult<WireExpression> read_wire_expression(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kExpressionShape));
  WireExpression out;
  out.definitions = ZT_TRY(fields.read("definitions", [](const JsonValue& v) {
    return read_vector(v, read_wire_pure_operator_definition);
  }));
  out.properties = ZT_TRY(fields.read(
      "properties", [](const JsonValue& v) { return read_vector(v, read_wire_property); }));
  out.nodes = ZT_TRY(fields.read(
      "nodes", [](const JsonValue& v) { return read_vector(v, read_wire_expression_node); }));
  out.roots = ZT_TRY(fields.read("roots", read_indexes));
  return out;
}

}  // namespace zentar::artifact

namespace zentar {
template class core::Variant<
    schema::expr::CoordinateMapFactorAction, schema::expr::CoordinateMapFactor,
    schema::expr::Pullback, schema::expr::Evaluate, schema::expr::Require, schema::expr::Select,
    schema::expr::Compare, schema::expr::Not, schema::expr::And, schema::expr::Or,
    artifact::wire_expr::Constant, artifact::wire_expr::Symbol, schema::expr::Array,
    schema::expr::Index, schema::expr::Complex, artifact::wire_expr::Sample, schema::expr::Hold,
    schema::expr::Neg, schema::expr::Add, schema::expr::Sub, schema::expr::Mul, schema::expr::Div,
    schema::expr::Quotient, schema::expr::Remainder, schema::expr::Ordinal, schema::expr::ToReal,
    schema::expr::ToInteger, schema::expr::PowI, schema::expr::UnaryMath, schema::expr::FiniteUnary,
    schema::expr::FiniteBinary, schema::expr::Gradient, schema::expr::CoordinatePartial,
    schema::expr::Divergence, schema::expr::SymmetricPart, schema::expr::IsotropicLift,
    artifact::wire_expr::Trace, artifact::wire_expr::NormalComponent,
    artifact::wire_expr::PureOperatorApplication>;
template class core::Variant<
    artifact::wire_symbol::Field, artifact::wire_symbol::Derivative, artifact::wire_symbol::Pre,
    artifact::wire_symbol::Next, artifact::wire_symbol::Parameter,
    artifact::wire_symbol::Observable, artifact::wire_symbol::Port, artifact::wire_symbol::Across,
    artifact::wire_symbol::Through, artifact::wire_symbol::PortTrace,
    artifact::wire_symbol::PortFlux, artifact::wire_symbol::Coordinate, schema::symbol::Time>;
}  // namespace zentar
