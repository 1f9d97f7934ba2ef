#include "schema/kernel/pure_operator/composition.hpp"

#include <algorithm>
#include <optional>

#include "schema/kernel/pure_operator/actions.hpp"
#include "schema/kernel/pure_operator/dimensions.hpp"

namespace zentar::schema {
namespace {

using Kind = PureCalculusErrorKind;

// Calls `f` on a reference to every operand id of the node, in field order.
template <class F>
void for_each_operand(CalculusNode& node, F&& f) {
  std::visit(
      [&](auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, calculus::Require>) {
          f(n.condition);
          f(n.value);
        } else if constexpr (std::is_same_v<T, calculus::Compare> ||
                             std::is_same_v<T, calculus::And> || std::is_same_v<T, calculus::Or> ||
                             std::is_same_v<T, calculus::Add> || std::is_same_v<T, calculus::Mul>) {
          f(n.left);
          f(n.right);
        } else if constexpr (std::is_same_v<T, calculus::Select>) {
          f(n.condition);
          f(n.then_value);
          f(n.else_value);
        } else if constexpr (std::is_same_v<T, calculus::Differentiated>) {
          f(n.value);
          f(n.source);
          f(n.wrt);
        } else if constexpr (std::is_same_v<T, calculus::Not> ||
                             std::is_same_v<T, calculus::UnaryMath> ||
                             std::is_same_v<T, calculus::BoundInput> ||
                             std::is_same_v<T, calculus::Neg>) {
          f(n.operand);
        }
      },
      node);
}

bool has_spatial_rank(const PureValueClass& cls) {
  return cls.spatial_rank.has_value();
}

// Steps 4.2 to 4.4 of one argument against its formal, over the classes
// derived once for the caller's nodes.
PureResult<void> check_argument(std::span<const PureValueClass> caller_formals,
                                const CalculusNodeClass& argument, const PureValueClass& formal) {
  if (argument.scalar_domain == core::ScalarDomain::Boolean) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  ZT_TRY_VOID(check_result_dimension(caller_formals, formal, argument.dimension));
  if (formal.scalar_domain && argument.scalar_domain != formal.scalar_domain) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  return {};
}

}  // namespace

PureResult<CalculusNodeId> inline_pure_operator(PureCalculusBuilder& builder,
                                                const PureOperatorDefinition& callee,
                                                std::span<const CalculusNodeId> arguments) {
  const auto& formals = callee.formals();
  if (arguments.size() != formals.size()) return std::unexpected(Kind::ArityMismatch);
  if (has_spatial_rank(callee.result()) ||
      std::any_of(formals.begin(), formals.end(), has_spatial_rank)) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }

  const auto& nodes = callee.nodes();
  const bool records_derivatives = std::any_of(
      nodes.begin(), nodes.end(),
      [](const CalculusNode& n) { return std::holds_alternative<calculus::Differentiated>(n); });
  const auto pushed =
      static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const CalculusNode& n) {
        return !std::holds_alternative<calculus::FormalComponent>(n);
      }));
  const std::size_t bound_inputs = records_derivatives ? formals.size() : 0;
  if (builder.node_count() + pushed + bound_inputs > kMaxCalculusNodes) {
    return std::unexpected(Kind::NodeLimit);
  }

  // The caller's classes are derived once, at the first argument that
  // exists, which is where a failing derivation is reported.
  std::optional<std::vector<CalculusNodeClass>> classes;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] >= builder.node_count()) return std::unexpected(Kind::InvalidNode);
    if (!classes) {
      classes = ZT_TRY(derive_pure_operator_dimensions(builder.formals(), builder.nodes()));
    }
    ZT_TRY_VOID(check_argument(builder.formals(), (*classes)[arguments[i]], formals[i]));
  }

  PureCalculusBuilder work = builder;
  std::vector<CalculusNodeId> bound(arguments.begin(), arguments.end());
  if (records_derivatives) {
    for (CalculusNodeId& b : bound) {
      b = ZT_TRY(push_calculus_node(work, calculus::BoundInput{b}));
    }
  }
  std::vector<std::optional<CalculusNodeId>> mapped(nodes.size());
  for (std::size_t id = 0; id < nodes.size(); ++id) {
    const CalculusNode& node = nodes[id];
    if (const auto* fc = std::get_if<calculus::FormalComponent>(&node)) {
      if (!fc->axes.empty() || fc->formal >= bound.size()) {
        return std::unexpected(Kind::FormalTypeMismatch);
      }
      mapped[id] = bound[fc->formal];
      continue;
    }
    if (std::holds_alternative<calculus::KroneckerDelta>(node)) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    CalculusNode copy = node;
    bool forward = false;
    for_each_operand(copy, [&](CalculusNodeId& operand) {
      if (operand < id && mapped[operand]) {
        operand = *mapped[operand];
      } else {
        forward = true;
      }
    });
    if (forward) return std::unexpected(Kind::InvalidNode);
    mapped[id] = ZT_TRY(push_calculus_node(work, std::move(copy)));
  }
  if (callee.root() >= mapped.size() || !mapped[callee.root()]) {
    return std::unexpected(Kind::InvalidNode);
  }
  const CalculusNodeId root = *mapped[callee.root()];

  ZT_TRY_VOID(check_scalar_calculus_profile(work.formals(), work.result(), work.nodes()));
  ZT_TRY_VOID(derive_root_class(work.formals(), work.nodes(), root));
  builder = std::move(work);
  return root;
}

PureResult<CalculusNodeId> push_tangent_action(PureCalculusBuilder& builder, CalculusNodeId node,
                                               std::span<const TangentDirection> directions) {
  if (directions.empty() || directions.size() > kMaxPureFormals) {
    return std::unexpected(Kind::FormalLimit);
  }
  std::vector<std::uint16_t> formals;
  std::vector<CalculusNodeId> ids;
  for (const TangentDirection& d : directions) {
    formals.push_back(d.formal);
    ids.push_back(d.direction);
  }
  PureOperatorAction action = ZT_TRY(new_pure_operator_action(builder, node, formals));
  return tangent_action(action, ids);
}

PureResult<std::vector<CalculusNodeId>> push_cotangent_block(
    PureCalculusBuilder& builder, CalculusNodeId node, CalculusNodeId weight,
    std::span<const std::uint16_t> formals) {
  PureOperatorAction action = ZT_TRY(new_pure_operator_action(builder, node, formals));
  return cotangent_block(action, weight);
}

}  // namespace zentar::schema
