#include "schema/kernel/pure_operator/actions.hpp"

#include <algorithm>

#include "schema/kernel/pure_operator/derivative.hpp"
#include "schema/kernel/pure_operator/dimensions.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;
using Kind = PureCalculusErrorKind;

PureResult<core::DimExponents> reciprocal(const core::DimExponents& dim) {
  const auto inverse = core::dim_exponents_power(dim, -1, 1);
  if (!inverse) return std::unexpected(Kind::ResultDimensionOverflow);
  return *inverse;
}

}  // namespace

PureResult<PureOperatorAction> new_pure_operator_action(PureCalculusBuilder& builder,
                                                        CalculusNodeId node,
                                                        std::span<const std::uint16_t> formals) {
  if (formals.empty() || formals.size() > kMaxPureFormals) {
    return std::unexpected(Kind::FormalLimit);
  }
  auto node_type = ZT_TRY(calculus_node_value_class(builder, node));
  if (node_type.first != ScalarDomain::Real) return std::unexpected(Kind::FormalTypeMismatch);
  std::vector<ActionFormal> domain;
  domain.reserve(formals.size());
  for (const std::uint16_t index : formals) {
    const bool repeated = std::any_of(domain.begin(), domain.end(),
                                      [&](const ActionFormal& f) { return f.formal == index; });
    if (repeated) return std::unexpected(Kind::ArityMismatch);
    if (index >= builder.formals().size()) {
      return std::unexpected(PureCalculusError::invalid_formal(index));
    }
    const PureValueClass& cls = builder.formals()[index];
    if (cls.spatial_rank || !cls.dimension || cls.scalar_domain != ScalarDomain::Real) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    domain.push_back(ActionFormal{index, cls});
  }
  return PureOperatorAction{builder, node, std::move(node_type), std::move(domain)};
}

PureResult<CalculusNodeId> tangent_action(PureOperatorAction& action,
                                          std::span<const CalculusNodeId> directions) {
  if (directions.size() != action.domain.size()) return std::unexpected(Kind::ArityMismatch);
  const std::vector<CalculusNodeClass> classes =
      ZT_TRY(derive_pure_operator_dimensions(action.builder.formals(), action.builder.nodes()));
  for (std::size_t k = 0; k < directions.size(); ++k) {
    const auto [domain, dim] =
        ZT_TRY(calculus_node_value_class(action.builder.formals(), classes, directions[k]));
    if (domain != ScalarDomain::Real || dim != *action.domain[k].cls.dimension) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
  }
  PureCalculusBuilder work = action.builder;
  CalculusNodeId sum = 0;
  for (std::size_t k = 0; k < directions.size(); ++k) {
    const CalculusNodeId derivative =
        ZT_TRY(differentiate_pure_operator(work, action.node, action.domain[k].formal));
    const CalculusNodeId product =
        ZT_TRY(push_calculus_node(work, calculus::Mul{derivative, directions[k]}));
    if (k == 0) {
      sum = product;
    } else {
      sum = ZT_TRY(push_calculus_node(work, calculus::Add{sum, product}));
    }
  }
  auto value_class = ZT_TRY(calculus_node_value_class(work, sum));
  if (value_class != action.node_type) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  action.builder = std::move(work);
  return sum;
}

PureResult<std::vector<CalculusNodeId>> cotangent_block(PureOperatorAction& action,
                                                        CalculusNodeId weight) {
  const auto [weight_domain, weight_dim] =
      ZT_TRY(calculus_node_value_class(action.builder, weight));
  const core::DimExponents expected = ZT_TRY(reciprocal(action.node_type.second));
  if (weight_domain != ScalarDomain::Real || weight_dim != expected) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  PureCalculusBuilder work = action.builder;
  std::vector<CalculusNodeId> block;
  block.reserve(action.domain.size());
  for (const ActionFormal& entry : action.domain) {
    const CalculusNodeId derivative =
        ZT_TRY(differentiate_pure_operator(work, action.node, entry.formal));
    const CalculusNodeId product =
        ZT_TRY(push_calculus_node(work, calculus::Mul{weight, derivative}));
    const core::DimExponents formal_reciprocal = ZT_TRY(reciprocal(*entry.cls.dimension));
    auto value_class = ZT_TRY(calculus_node_value_class(work, product));
    if (value_class.second != formal_reciprocal) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    block.push_back(product);
  }
  action.builder = std::move(work);
  return block;
}

}  // namespace zentar::schema
