#include "sem/interpreter/spatial_values.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/reserve.hpp"
#include "core/value_literal_construct.hpp"
#include "core/value_type.hpp"
#include "graph/records.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"
#include "schema/kernel/typing/root_contract.hpp"
#include "sem/interpreter/finite_values.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
using core::ValueLiteral;
using schema::CalculusNode;
using schema::CalculusNodeId;
using schema::ExprId;
using ComponentIndex = std::vector<std::uint32_t>;

// Compile calls recurse on the C++ stack; graphs are acyclic but may be
// deep, so the nesting is bounded independently of the step budget.
constexpr std::uint32_t kMaxCompileNesting = 2048;

Diagnostic calculus_error(const schema::PureCalculusError& error) {
  return spatial_expression_error(schema::fmt_pure_calculus_error(error));
}

template <class T>
core::Expected<T> calculus(schema::PureResult<T> result) {
  if (!result) return std::unexpected(calculus_error(result.error()));
  return std::move(*result);
}

schema::PureValueClass real_scalar_class(const core::DimExponents& dimension) {
  return schema::PureValueClass{std::nullopt, std::nullopt, dimension, core::ScalarDomain::Real};
}

core::Expected<ValueLiteral> real_input(double value, const core::DimExponents& dimension) {
  auto literal = core::value_literal_from_real(core::plain_real_type(dimension), value);
  if (!literal) return std::unexpected(spatial_expression_error(literal.error()));
  return std::move(*literal);
}

// The row-major position of an index already checked against `extents`.
std::uint64_t flat_position(std::span<const std::uint32_t> extents, const ComponentIndex& index) {
  std::uint64_t position = 0;
  for (std::size_t k = 0; k < extents.size(); ++k) position = position * extents[k] + index[k];
  return position;
}

// (Domain, axis) in identity order, then axis order.
struct CoordinateKeyOrder {
  bool operator()(const std::pair<RawId, std::uint64_t>& a,
                  const std::pair<RawId, std::uint64_t>& b) const {
    if (graph::RawIdOrder{}(a.first, b.first)) return true;
    if (graph::RawIdOrder{}(b.first, a.first)) return false;
    return a.second < b.second;
  }
};

// What one evaluation shares across its result components.
struct PolynomialInputs {
  std::vector<ValueLiteral> values;
  std::vector<schema::PureValueClass> classes;
  std::map<std::pair<RawId, std::uint64_t>, std::uint16_t, CoordinateKeyOrder> coordinates;
  std::map<std::pair<ExprId, std::uint64_t>, std::uint16_t> leaves;
};

struct PointSupport {
  RawId domain;                 // the support's own Domain
  std::optional<RawId> parent;  // the Volume of a Boundary support
  bool accepts(const RawId& candidate) const {
    return candidate == domain || (parent && candidate == *parent);
  }
};

class PolynomialCompiler {
 public:
  PolynomialCompiler(const SemanticProgram& program, const schema::ExprDag& graph,
                     const std::vector<ProgramType>& types, const EvaluationPoint& point,
                     const PolynomialInputs& inputs, schema::PureCalculusBuilder builder)
      : program_(program),
        graph_(graph),
        types_(types),
        point_(point),
        inputs_(inputs),
        builder_(std::move(builder)) {}

  core::Expected<CalculusNodeId> compile(ExprId node, const ComponentIndex& index,
                                         std::uint32_t depth) {
    if (depth > kMaxPolynomialDepth || steps_ == 0 || nesting_ >= kMaxCompileNesting) {
      return std::unexpected(expression_budget_error());
    }
    --steps_;
    const auto key = std::make_pair(node, index);
    if (const auto found = memo_.find(key); found != memo_.end()) return found->second;
    ++nesting_;
    auto compiled = compile_node(node, index, depth);
    --nesting_;
    if (!compiled) return compiled;
    memo_.emplace(key, *compiled);
    return compiled;
  }

  schema::PureCalculusBuilder take_builder() && { return std::move(builder_); }

 private:
  core::Expected<CalculusNodeId> emit(CalculusNode node) {
    return calculus(schema::push_calculus_node(builder_, std::move(node)));
  }
  core::Expected<CalculusNodeId> formal(std::uint16_t index) {
    return emit(schema::calculus::FormalComponent{index, {}});
  }
  core::Expected<CalculusNodeId> rational(std::int64_t value) {
    return emit(schema::calculus::Rational{schema::ExactRational{value, 1}, {}});
  }

  const std::vector<std::uint32_t>& extents_of(ExprId node) const {
    return types_[node].value_type.extents();
  }

  // A scalar operand of Add, Sub or Mul is read at the empty index.
  ComponentIndex operand_component_index(ExprId operand, const ComponentIndex& index) const {
    return operand < types_.size() && types_[operand].value_type.is_scalar() ? ComponentIndex{}
                                                                             : index;
  }

  core::Expected<CalculusNodeId> compile_node(ExprId node, const ComponentIndex& index,
                                              std::uint32_t depth) {
    if (node >= graph_.nodes().size()) {
      return std::unexpected(spatial_expression_error("missing component node"));
    }
    if (node >= types_.size()) {
      return std::unexpected(spatial_expression_error("missing component type"));
    }
    const auto& extents = extents_of(node);
    bool fits = index.size() == extents.size();
    for (std::size_t k = 0; fits && k < index.size(); ++k) fits = index[k] < extents[k];
    if (!fits) {
      return std::unexpected(spatial_expression_error("component differs from exact tensor shape"));
    }
    namespace e = schema::expr;
    const auto binary = [&](ExprId left, ExprId right,
                            auto combine) -> core::Expected<CalculusNodeId> {
      const CalculusNodeId a = ZT_TRY(compile(left, operand_component_index(left, index), depth));
      const CalculusNodeId b = ZT_TRY(compile(right, operand_component_index(right, index), depth));
      return combine(a, b);
    };
    return std::visit(
        [&](const auto& kind) -> core::Expected<CalculusNodeId> {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, e::Constant>) {
            return leaf(node, index);
          } else if constexpr (std::is_same_v<K, e::Symbol>) {
            if (std::holds_alternative<schema::symbol::Parameter>(kind.symbol.value)) {
              return leaf(node, index);
            }
            if (const auto* c = std::get_if<schema::symbol::Coordinate>(&kind.symbol.value)) {
              const auto bound =
                  inputs_.coordinates.find({RawId{OntologyKind::Domain, c->factor}, c->axis});
              if (bound == inputs_.coordinates.end()) {
                return std::unexpected(spatial_expression_error("missing coordinate binding"));
              }
              return formal(bound->second);
            }
            return unsupported();
          } else if constexpr (std::is_same_v<K, e::Neg>) {
            const CalculusNodeId operand = ZT_TRY(compile(kind.value, index, depth));
            return emit(schema::calculus::Neg{operand});
          } else if constexpr (std::is_same_v<K, e::Add>) {
            return binary(kind.left, kind.right, [&](CalculusNodeId a, CalculusNodeId b) {
              return emit(schema::calculus::Add{a, b});
            });
          } else if constexpr (std::is_same_v<K, e::Mul>) {
            return binary(kind.left, kind.right, [&](CalculusNodeId a, CalculusNodeId b) {
              return emit(schema::calculus::Mul{a, b});
            });
          } else if constexpr (std::is_same_v<K, e::Sub>) {
            return binary(
                kind.left, kind.right,
                [&](CalculusNodeId a, CalculusNodeId b) -> core::Expected<CalculusNodeId> {
                  const CalculusNodeId negated = ZT_TRY(emit(schema::calculus::Neg{b}));
                  return emit(schema::calculus::Add{a, negated});
                });
          } else if constexpr (std::is_same_v<K, e::PowI>) {
            return power(kind, depth);
          } else if constexpr (std::is_same_v<K, e::Gradient>) {
            if (index.empty()) {
              return std::unexpected(spatial_expression_error("gradient lacks a derivative axis"));
            }
            const ComponentIndex inner(index.begin(), index.end() - 1);
            const CalculusNodeId operand = ZT_TRY(compile(kind.value, inner, depth));
            return differentiate_along_axis(operand, kind.value, index.back());
          } else if constexpr (std::is_same_v<K, e::Divergence>) {
            return divergence(kind.value, index, depth);
          } else if constexpr (std::is_same_v<K, e::Trace>) {
            if (kind.on != point_.support) {
              return std::unexpected(
                  spatial_expression_error("trace evaluation requires its exact boundary"));
            }
            return compile(kind.value, index, depth);
          } else if constexpr (std::is_same_v<K, e::NormalComponent>) {
            return normal_component(kind, index, depth);
          } else if constexpr (std::is_same_v<K, e::PureOperatorApplication>) {
            const auto found = graph_.definitions().find(kind.definition);
            if (found == graph_.definitions().end()) {
              return std::unexpected(spatial_expression_error("missing pure definition"));
            }
            return inline_pure_definition(found->second, kind.arguments, index, depth);
          } else {
            return unsupported();
          }
        },
        graph_.nodes()[node].kind);
  }

  static core::Expected<CalculusNodeId> unsupported() {
    return std::unexpected(spatial_expression_error("unsupported analytic polynomial operation"));
  }

  core::Expected<CalculusNodeId> leaf(ExprId node, const ComponentIndex& index) {
    const auto bound = inputs_.leaves.find({node, flat_position(extents_of(node), index)});
    if (bound == inputs_.leaves.end()) {
      return std::unexpected(spatial_expression_error("missing leaf binding"));
    }
    return formal(bound->second);
  }

  core::Expected<CalculusNodeId> power(const schema::expr::PowI& kind, std::uint32_t depth) {
    if (kind.exponent < 0) return unsupported();
    const auto exponent = static_cast<std::uint64_t>(kind.exponent);
    if (exponent > steps_) return std::unexpected(expression_budget_error());
    steps_ -= exponent;
    const CalculusNodeId base = ZT_TRY(compile(kind.base, {}, depth));
    CalculusNodeId product = ZT_TRY(rational(1));
    for (std::uint64_t i = 0; i < exponent; ++i) {
      product = ZT_TRY(emit(schema::calculus::Mul{product, base}));
    }
    return product;
  }

  core::Expected<CalculusNodeId> differentiate_along_axis(CalculusNodeId value, ExprId operand,
                                                          std::uint64_t axis) {
    const auto& support = types_[operand].support;
    const auto* volume =
        support ? std::get_if<schema::support::Volume<RawId>>(&support->value) : nullptr;
    if (volume == nullptr) {
      return std::unexpected(spatial_expression_error("physical partial requires an exact volume"));
    }
    const auto bound = inputs_.coordinates.find({volume->domain, axis});
    if (bound == inputs_.coordinates.end()) {
      return std::unexpected(spatial_expression_error("gradient axis is absent from this point"));
    }
    return calculus(schema::differentiate_pure_operator(builder_, value, bound->second));
  }

  core::Expected<CalculusNodeId> divergence(ExprId operand, const ComponentIndex& index,
                                            std::uint32_t depth) {
    if (operand >= types_.size() || extents_of(operand).empty()) {
      return std::unexpected(spatial_expression_error("component differs from exact tensor shape"));
    }
    const std::uint32_t terms = extents_of(operand).back();
    std::optional<CalculusNodeId> sum;
    ComponentIndex inner = index;
    inner.push_back(0);
    for (std::uint32_t j = 0; j < terms; ++j) {
      inner.back() = j;
      const CalculusNodeId component = ZT_TRY(compile(operand, inner, depth));
      const CalculusNodeId term = ZT_TRY(differentiate_along_axis(component, operand, j));
      if (sum) {
        sum = ZT_TRY(emit(schema::calculus::Add{*sum, term}));
      } else {
        sum = term;
      }
    }
    if (!sum) return unsupported();
    return *sum;
  }

  core::Expected<CalculusNodeId> normal_component(const schema::expr::NormalComponent& kind,
                                                  const ComponentIndex& index,
                                                  std::uint32_t depth) {
    if (kind.on != point_.support) {
      return std::unexpected(
          spatial_expression_error("normal evaluation requires its exact boundary"));
    }
    const auto* boundary = find_domain(program_.definitions, kind.on);
    if (boundary == nullptr) return std::unexpected(spatial_expression_error("missing boundary"));
    const auto* face = std::get_if<schema::domain_kind::CartesianBoundary>(&boundary->kind);
    if (face == nullptr || face->axis > UINT32_MAX) {
      return std::unexpected(
          spatial_expression_error("normal requires an exact Cartesian boundary"));
    }
    ComponentIndex inner = index;
    inner.push_back(static_cast<std::uint32_t>(face->axis));
    const CalculusNodeId component = ZT_TRY(compile(kind.value, inner, depth));
    if (face->side == schema::BoundarySide::Lower) return emit(schema::calculus::Neg{component});
    return component;
  }

  core::Expected<std::uint32_t> resolve_axis(const schema::CalculusAxis& axis,
                                             const ComponentIndex& index) const {
    if (const auto* fixed = std::get_if<schema::FixedAxis>(&axis)) return fixed->index;
    const std::uint16_t k = std::get<schema::ResultAxis>(axis).axis;
    if (k >= index.size()) {
      return std::unexpected(calculus_error(schema::PureCalculusErrorKind::ResultAxisOutOfRange));
    }
    return index[k];
  }

  core::Expected<CalculusNodeId> inline_pure_definition(
      const schema::PureOperatorDefinition& definition, std::span<const ExprId> arguments,
      const ComponentIndex& index, std::uint32_t depth) {
    const std::uint64_t count = definition.nodes().size();
    if (count > steps_) return std::unexpected(expression_budget_error());
    steps_ -= count;
    std::vector<CalculusNodeId> mapped;
    ZT_TRY_VOID(core::try_reserve(mapped, count, "inlined calculus nodes"));
    for (const CalculusNode& node : definition.nodes()) {
      auto inlined = ZT_TRY(inline_calculus_node(node, mapped, arguments, index, depth));
      mapped.push_back(std::move(inlined));
    }
    return mapped[definition.root()];
  }

  // One node of an inlined definition; its operands are already mapped.
  core::Expected<CalculusNodeId> inline_calculus_node(const CalculusNode& node,
                                                      const std::vector<CalculusNodeId>& mapped,
                                                      std::span<const ExprId> arguments,
                                                      const ComponentIndex& index,
                                                      std::uint32_t depth) {
    namespace c = schema::calculus;
    if (const auto* rational_node = std::get_if<c::Rational>(&node)) return emit(*rational_node);
    if (const auto* component = std::get_if<c::FormalComponent>(&node)) {
      ComponentIndex argument_index;
      for (const schema::CalculusAxis& axis : component->axes) {
        auto axis_index = ZT_TRY(resolve_axis(axis, index));
        argument_index.push_back(axis_index);
      }
      if (component->formal >= arguments.size()) {
        return std::unexpected(
            calculus_error(schema::PureCalculusError::invalid_formal(component->formal)));
      }
      return compile(arguments[component->formal], argument_index, depth + 1);
    }
    if (const auto* delta = std::get_if<c::KroneckerDelta>(&node)) {
      const std::uint32_t first = ZT_TRY(resolve_axis(delta->first, index));
      const std::uint32_t second = ZT_TRY(resolve_axis(delta->second, index));
      return rational(first == second ? 1 : 0);
    }
    if (const auto* bound = std::get_if<c::BoundInput>(&node)) return mapped[bound->operand];
    if (const auto* derived = std::get_if<c::Differentiated>(&node)) return mapped[derived->value];
    if (const auto* neg = std::get_if<c::Neg>(&node)) return emit(c::Neg{mapped[neg->operand]});
    if (const auto* add = std::get_if<c::Add>(&node)) {
      return emit(c::Add{mapped[add->left], mapped[add->right]});
    }
    if (const auto* mul = std::get_if<c::Mul>(&node)) {
      return emit(c::Mul{mapped[mul->left], mapped[mul->right]});
    }
    return std::unexpected(
        spatial_expression_error("pure spatial expression is outside the polynomial profile"));
  }

  const SemanticProgram& program_;
  const schema::ExprDag& graph_;
  const std::vector<ProgramType>& types_;
  const EvaluationPoint& point_;
  const PolynomialInputs& inputs_;
  schema::PureCalculusBuilder builder_;
  std::map<std::pair<ExprId, ComponentIndex>, CalculusNodeId> memo_;
  std::uint64_t steps_ = kPolynomialStepBudget;
  std::uint32_t nesting_ = 0;
};

// Appends a real scalar input and returns its formal index.
core::Expected<std::uint16_t> add_input(PolynomialInputs& inputs, double value,
                                        const core::DimExponents& dimension) {
  const auto formal = static_cast<std::uint16_t>(inputs.values.size());
  auto input = ZT_TRY(real_input(value, dimension));
  inputs.values.push_back(std::move(input));
  inputs.classes.push_back(real_scalar_class(dimension));
  return formal;
}

// Binds every component of a Constant or Parameter leaf as an input.
core::Expected<void> bind_leaf(PolynomialInputs& inputs, ExprId node, const ValueLiteral& value,
                               const ProgramType& type) {
  if (!core::value_types_equal(value.value_type, type.value_type)) {
    return std::unexpected(
        spatial_expression_error("bound Parameter differs from its exact declared type"));
  }
  if (value.value_type.scalar_domain != core::ScalarDomain::Real) {
    return std::unexpected(spatial_expression_error("polynomial leaves require real components"));
  }
  const auto count = core::detail::literal_component_count(value.value_type);
  if (!count) return std::unexpected(spatial_expression_error("component count overflows"));
  if (*count > schema::kMaxPureFormals -
                   std::min<std::size_t>(inputs.values.size(), schema::kMaxPureFormals)) {
    return std::unexpected(
        spatial_expression_error("polynomial inputs exceed the shared calculus bound"));
  }
  const auto components = core::literal_floating_components(value);
  if (!components) return std::unexpected(spatial_expression_error("nonnumeric polynomial leaf"));
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint16_t formal =
        ZT_TRY(add_input(inputs, (*components)[i].first, value.value_type.dimension));
    inputs.leaves.insert_or_assign({node, i}, formal);
  }
  return {};
}

bool is_polynomial_kind(const schema::ExprNode& node) {
  namespace e = schema::expr;
  return std::visit(
      [](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, e::Symbol>) {
          return std::holds_alternative<schema::symbol::Parameter>(kind.symbol.value) ||
                 std::holds_alternative<schema::symbol::Coordinate>(kind.symbol.value);
        } else {
          return std::is_same_v<K, e::Constant> || std::is_same_v<K, e::Neg> ||
                 std::is_same_v<K, e::Add> || std::is_same_v<K, e::Sub> ||
                 std::is_same_v<K, e::Mul> || std::is_same_v<K, e::PowI> ||
                 std::is_same_v<K, e::Gradient> || std::is_same_v<K, e::Divergence> ||
                 std::is_same_v<K, e::Trace> || std::is_same_v<K, e::NormalComponent> ||
                 std::is_same_v<K, e::PureOperatorApplication>;
        }
      },
      node.kind);
}

// Visits every node the root reaches once, checks its kind and binds the
// leaves and coordinates it reads.
core::Expected<void> bind_reachable(const schema::ExprDag& graph,
                                    const std::vector<ProgramType>& types, ExprId root,
                                    const EvaluationPoint& point, const PointSupport& support,
                                    PolynomialInputs& inputs, ValueSource& parameters) {
  std::vector<bool> visited(graph.nodes().size(), false);
  std::vector<ExprId> stack{root};
  while (!stack.empty()) {
    const ExprId node = stack.back();
    stack.pop_back();
    if (node >= graph.nodes().size()) {
      return std::unexpected(spatial_expression_error("missing polynomial node"));
    }
    if (visited[node]) continue;
    visited[node] = true;
    const schema::ExprNode& expr = graph.nodes()[node];
    if (!is_polynomial_kind(expr)) {
      return std::unexpected(spatial_expression_error(
          "only explicit coordinate polynomials are admitted; unknown Field derivatives require "
          "a reconstruction"));
    }
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&expr.kind)) {
      if (const auto* c = std::get_if<schema::symbol::Coordinate>(&symbol->symbol.value)) {
        if (!support.accepts(RawId{OntologyKind::Domain, c->support})) {
          return std::unexpected(
              spatial_expression_error("coordinate belongs to a foreign Cartesian support"));
        }
        if (!inputs.coordinates.contains({RawId{OntologyKind::Domain, c->factor}, c->axis})) {
          return std::unexpected(spatial_expression_error("point omits an exact coordinate"));
        }
        continue;
      }
      const ValueLiteral value = ZT_TRY(parameters.demand(symbol->symbol, &point));
      ZT_TRY_VOID(bind_leaf(inputs, node, value, types[node]));
      continue;
    }
    if (const auto* constant = std::get_if<schema::expr::Constant>(&expr.kind)) {
      ZT_TRY_VOID(bind_leaf(inputs, node, *constant->value, types[node]));
      continue;
    }
    for (ExprId operand : schema::expr_node_operands(expr)) stack.push_back(operand);
  }
  return {};
}

}  // namespace

std::vector<std::uint32_t> unravel_component_index(std::span<const std::uint32_t> extents,
                                                   std::uint64_t position) {
  std::vector<std::uint32_t> index(extents.size(), 0);
  for (std::size_t k = extents.size(); k-- > 0;) {
    if (extents[k] == 0) continue;
    index[k] = static_cast<std::uint32_t>(position % extents[k]);
    position /= extents[k];
  }
  return index;
}

core::Expected<ValueLiteral> evaluate_spatial_polynomial(
    const SemanticProgram& program, const RawId& owner, const schema::ExprDag& graph, ExprId root,
    const EvaluationPoint& point, std::uint64_t& component_work, ValueSource& parameters) {
  const RawId support_key{OntologyKind::Domain, point.support};
  auto typed =
      type_program_expression(program, graph, owner, support_key, schema::RootContract::Unchecked);
  if (!typed) return std::unexpected(std::move(typed.error().front()));
  const std::vector<ProgramType>& types = typed->types;
  if (root >= types.size())
    return std::unexpected(spatial_expression_error("untyped spatial root"));
  const core::ValueType& root_type = types[root].value_type;
  if (root_type.scalar_domain != core::ScalarDomain::Real) {
    return std::unexpected(
        spatial_expression_error("the analytic polynomial profile requires real components"));
  }
  const auto registered = program.domain_supports.find(support_key);
  if (registered == program.domain_supports.end()) {
    return std::unexpected(spatial_expression_error("point has no exact spatial support"));
  }
  PointSupport support{support_key, std::nullopt};
  if (const auto* boundary =
          std::get_if<schema::support::Boundary<RawId>>(&registered->second.value)) {
    support.parent = boundary->parent;
  }
  if (!types[root].support || !support.accepts(schema::support_anchor(*types[root].support))) {
    return std::unexpected(
        spatial_expression_error("spatial expression belongs to a foreign point support"));
  }

  PolynomialInputs inputs;
  for (const PointCoordinate& coordinate : point.coordinates) {
    // Points carry at most 64 coordinates, so the formal index fits.
    const std::uint16_t formal = ZT_TRY(add_input(inputs, coordinate.value, coordinate.dimension));
    inputs.coordinates.insert_or_assign({coordinate.factor, coordinate.axis}, formal);
  }
  ZT_TRY_VOID(bind_reachable(typed->dag, types, root, point, support, inputs, parameters));

  const auto count = core::detail::literal_component_count(root_type);
  if (!count) return std::unexpected(expression_budget_error());
  ZT_TRY_VOID(charge_expression_work(component_work, *count));

  std::vector<double> components;
  ZT_TRY_VOID(core::try_reserve(components, *count, "spatial result components"));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto builder = ZT_TRY(calculus(
        schema::new_pure_operator_builder(inputs.classes, real_scalar_class(root_type.dimension))));
    PolynomialCompiler compiler(program, typed->dag, types, point, inputs, std::move(builder));
    const CalculusNodeId node =
        ZT_TRY(compiler.compile(root, unravel_component_index(root_type.extents(), i), 0));
    const schema::PureOperatorDefinition definition = ZT_TRY(calculus(
        schema::finish_pure_operator_definition(std::move(compiler).take_builder(), node)));
    const ValueLiteral value =
        ZT_TRY(evaluate_pure_application(owner, definition, inputs.values, component_work));
    const auto quantity = core::literal_real_quantity(value);
    if (!quantity) return std::unexpected(spatial_expression_error("nonreal scalar projection"));
    components.push_back(quantity->value);
  }
  auto literal =
      core::value_literal_from_components(root_type, std::span<const double>(components));
  if (!literal) return std::unexpected(spatial_expression_error(literal.error()));
  return std::move(*literal);
}

}  // namespace zentar::sem
