#include "schema/kernel/pure_operator/instantiation.hpp"

#include <limits>

#include "schema/kernel/pure_operator/application_rules.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;
using core::ValueFrame;
using Kind = PureCalculusErrorKind;

// The spatial dimension an argument offers: its support's, or for an
// argument without support the first extent of its shape. Interfaces offer
// none and are refused.
PureResult<std::optional<std::uint64_t>> candidate_dimension(
    const core::ValueType& argument, const std::optional<SupportShape>& support) {
  if (!support) {
    if (argument.extents().empty()) return std::nullopt;
    return std::optional<std::uint64_t>(argument.extents().front());
  }
  switch (support->kind) {
    case SupportKind::Volume:
    case SupportKind::Boundary:
      return std::optional<std::uint64_t>(support->dimensions);
    case SupportKind::Coordinates:
      return std::nullopt;
    default:
      return std::unexpected(Kind::FormalTypeMismatch);
  }
}

// Every Fixed axis of the body needs a bound spatial dimension above it,
// whether or not its node feeds the root.
PureResult<void> check_fixed_indices(const PureOperatorDefinition& definition,
                                     std::optional<std::uint32_t> spatial) {
  const auto check = [&](const CalculusAxis& axis) -> PureResult<void> {
    const auto* fixed = std::get_if<FixedAxis>(&axis);
    if (fixed && (!spatial || fixed->index >= *spatial)) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    return {};
  };
  for (const CalculusNode& node : definition.nodes()) {
    if (const auto* fc = std::get_if<calculus::FormalComponent>(&node)) {
      for (const CalculusAxis& axis : fc->axes) ZT_TRY_VOID(check(axis));
    } else if (const auto* delta = std::get_if<calculus::KroneckerDelta>(&node)) {
      ZT_TRY_VOID(check(delta->first));
      ZT_TRY_VOID(check(delta->second));
    }
  }
  return {};
}

}  // namespace

std::optional<ScalarDomain> common_scalar_domain(ScalarDomain a, ScalarDomain b) {
  if (a == b) return a;
  const auto floating = [](ScalarDomain d) {
    return d == ScalarDomain::Real || d == ScalarDomain::Complex;
  };
  if (floating(a) && floating(b)) return ScalarDomain::Complex;
  return std::nullopt;
}

PureResult<void> check_formal_argument(const PureValueClass& formal,
                                       const core::ValueType& argument,
                                       const std::optional<SupportShape>& support) {
  const auto mismatch = std::unexpected(Kind::FormalTypeMismatch);
  if (formal.scalar_domain && *formal.scalar_domain != argument.scalar_domain) return mismatch;
  if (formal.dimension && *formal.dimension != argument.dimension) return mismatch;
  if (formal.spatial_extent) {
    for (const std::uint32_t extent : argument.extents()) {
      if (extent != *formal.spatial_extent) return mismatch;
    }
  }
  const std::optional<std::uint64_t> candidate = ZT_TRY(candidate_dimension(argument, support));
  if (!formal.spatial_rank) {
    if (!argument.extents().empty() || argument.frame != ValueFrame::Invariant) return mismatch;
    return {};
  }
  if (argument.frame != ValueFrame::SpatialCartesian || argument.array_rank != 0 ||
      argument.extents().size() != *formal.spatial_rank) {
    return mismatch;
  }
  if (!candidate || *candidate == 0 || *candidate > std::numeric_limits<std::uint32_t>::max()) {
    return mismatch;
  }
  for (const std::uint32_t extent : argument.extents()) {
    if (extent != *candidate) return mismatch;
  }
  return {};
}

PureResult<core::ValueType> instance_result_type(const PureValueClass& result, ScalarDomain domain,
                                                 const core::DimExponents& dimension,
                                                 std::optional<std::uint32_t> spatial_dimension) {
  std::vector<std::uint32_t> extents;
  if (result.spatial_rank) {
    if (!spatial_dimension || *spatial_dimension == 0) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    extents.assign(*result.spatial_rank, *spatial_dimension);
  }
  auto type =
      core::new_value_type(domain, dimension, std::move(extents), result.spatial_rank.has_value());
  if (!type) return std::unexpected(Kind::FormalTypeMismatch);
  return std::move(*type);
}

namespace impl {

PureResult<void> bind_argument(ApplicationState& state, const PureValueClass& formal,
                               const core::ValueType& argument,
                               const std::optional<SupportShape>& support) {
  ZT_TRY_VOID(check_formal_argument(formal, argument, support));
  if (formal.spatial_rank) {
    // The check above made every extent equal the candidate dimension.
    const std::uint32_t asked = argument.extents().front();
    if (!state.spatial_dimension) {
      state.spatial_dimension = asked;
    } else if (*state.spatial_dimension != asked) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
  }
  const auto domain = common_scalar_domain(state.domain, argument.scalar_domain);
  if (!domain) return std::unexpected(Kind::FormalTypeMismatch);
  state.domain = *domain;
  if (support && support->kind != SupportKind::Coordinates &&
      support->kind != SupportKind::Volume && support->kind != SupportKind::Boundary) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  return {};
}

PureResult<core::ValueType> finish_application(const PureOperatorDefinition& definition,
                                               ApplicationState& state,
                                               std::span<const core::DimExponents> dimensions,
                                               const std::optional<SupportShape>& common_support) {
  const PureValueClass& result = definition.result();
  if (result.scalar_domain && *result.scalar_domain != state.domain) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  const core::DimExponents dimension =
      ZT_TRY(evaluate_dimension_monomial(definition.dimension(), dimensions));
  if (result.dimension && *result.dimension != dimension) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  if (common_support && (common_support->kind == SupportKind::Volume ||
                         common_support->kind == SupportKind::Boundary)) {
    if (common_support->dimensions > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    const auto dims = static_cast<std::uint32_t>(common_support->dimensions);
    if (state.spatial_dimension && *state.spatial_dimension != dims) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    state.spatial_dimension = dims;
  }
  if (result.spatial_extent && state.spatial_dimension != result.spatial_extent) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  ZT_TRY_VOID(check_fixed_indices(definition, state.spatial_dimension));
  return instance_result_type(result, state.domain, dimension, state.spatial_dimension);
}

}  // namespace impl
}  // namespace zentar::schema
