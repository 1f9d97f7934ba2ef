#include "schema/kernel/typing/observable_integral.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/diagnostic.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::schema {

namespace {

// A factor's number of axes becomes a 32-bit exponent numerator.
constexpr std::uint64_t kMaxFactorAxes = 2147483647;

// The dimension of a spherical shell integral over its radius.
constexpr std::uint64_t kSphericalMeasurePower = 3;

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(definition_diagnostic(message));
}

core::DimExponents unit_length() {
  core::DimExponents length;
  length.values[1] = core::DimRatio{1, 1};
  return length;
}

bool names_domain(const ObservableSupport& support, const DomainId& domain) {
  return support_anchor(support) == core::RawId{core::OntologyKind::Domain, domain.ulid};
}

core::Expected<core::DimExponents> coordinate_product_measure(
    const std::vector<ObservableFactor>& factors) {
  core::DimExponents measure;
  for (const ObservableFactor& factor : factors) {
    std::optional<core::DimExponents> product;
    if (factor.axes <= kMaxFactorAxes) {
      if (auto power =
              core::dim_exponents_power(factor.unit, static_cast<std::int32_t>(factor.axes), 1)) {
        product = core::dim_exponents_product(measure, *power);
      }
    }
    if (!product)
      return refuse("coordinate product measure dimension exceeds its exact representation");
    measure = *product;
  }
  return measure;
}

// The dimension of the measure of a `kind` integral over `integrated`.
core::Expected<core::DimExponents> measure_dimension(ObservableReductionKind kind,
                                                     const ObservableSupport& integrated) {
  const auto* coordinates = std::get_if<support::Coordinates<core::RawId>>(&integrated.value);
  switch (kind) {
    case ObservableReductionKind::VolumeIntegral:
      if (coordinates != nullptr) return coordinate_product_measure(coordinates->factors);
      if (const auto* volume = std::get_if<support::Volume<core::RawId>>(&integrated.value)) {
        return length_measure(volume->dimensions);
      }
      break;
    case ObservableReductionKind::BoundaryIntegral: {
      std::optional<std::uint64_t> ambient;
      if (const auto* b = std::get_if<support::Boundary<core::RawId>>(&integrated.value)) {
        ambient = b->dimensions;
      } else if (const auto* p =
                     std::get_if<support::PhysicalInterface<core::RawId>>(&integrated.value)) {
        ambient = p->dimensions;
      }
      if (!ambient) break;
      if (*ambient == 0) return refuse("Observable boundary has no ambient dimension");
      return length_measure(*ambient - 1);
    }
    case ObservableReductionKind::SphericalVolumeIntegral:
      if (coordinates != nullptr && coordinates->factors.size() == 1 &&
          coordinates->factors.front().axes == 1 &&
          coordinates->factors.front().unit == unit_length()) {
        return length_measure(kSphericalMeasurePower);
      }
      break;
  }
  return refuse("Observable measure does not match its Domain kind");
}

bool is_lumped_real_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real && type.shape.extents.empty() &&
         type.array_rank == 0 && type.frame == core::ValueFrame::Invariant;
}

}  // namespace

core::Expected<std::vector<ObservableFactor>> integration_factors(
    const ObservableSupport& support) {
  std::vector<ObservableFactor> factors;
  if (const auto* c = std::get_if<support::Coordinates<core::RawId>>(&support.value)) {
    factors = c->factors;
  } else if (const auto* v = std::get_if<support::Volume<core::RawId>>(&support.value)) {
    factors.push_back(ObservableFactor{v->domain, unit_length(), v->dimensions});
  } else {
    return refuse("partial integration requires Cartesian coordinate factors");
  }
  // Supports hold a handful of factors: a pairwise scan is the cheap test.
  bool valid = !factors.empty();
  for (std::size_t i = 0; valid && i < factors.size(); ++i) {
    valid = factors[i].axes != 0;
    for (std::size_t j = 0; valid && j < i; ++j) valid = !(factors[j].domain == factors[i].domain);
  }
  if (!valid) return refuse("integration support requires nonempty unique coordinate factors");
  return factors;
}

core::Expected<void> check_integral_limits(ObservableReductionKind kind,
                                           const ObservableSupport& input,
                                           const ObservableSupport& integrated,
                                           const LimitTypes& limits) {
  const auto* coordinates = std::get_if<support::Coordinates<core::RawId>>(&integrated.value);
  if (coordinates == nullptr) {
    return refuse(
        "explicit integral limits require an exact coordinate interval, not moving geometry");
  }
  if (coordinates->factors.size() != 1 || coordinates->factors.front().axes != 1) {
    return refuse("explicit integral limits require one scalar coordinate factor");
  }
  const ObservableFactor& factor = coordinates->factors.front();
  if (kind != ObservableReductionKind::VolumeIntegral || !(input == integrated) ||
      !(factor.domain == coordinates->domain)) {
    return refuse(
        "explicit integral limits require the complete exact interval and its Cartesian measure");
  }
  for (const ObservableType* bound : {&limits.first, &limits.second}) {
    if (bound->support) {
      return refuse("integral limits must be lumped; the bound coordinate cannot be captured");
    }
    if (!is_lumped_real_scalar(bound->value_type) || bound->value_type.dimension != factor.unit) {
      return refuse("integral limits must be real scalar values with the exact coordinate unit");
    }
  }
  return {};
}

core::Expected<ObservableType> integral_expression_type(
    ObservableReductionKind kind, const ObservableType& integrand, const ObservableSupport& input,
    const ObservableSupport& integrated, const std::optional<ObservableSupport>& output) {
  const core::ScalarDomain domain = integrand.value_type.scalar_domain;
  if (domain != core::ScalarDomain::Integer && domain != core::ScalarDomain::Real &&
      domain != core::ScalarDomain::Complex) {
    return refuse("Observable integral requires a numeric integrand");
  }
  const core::DimExponents measure = ZT_TRY(measure_dimension(kind, integrated));
  if (integrand.support && !(*integrand.support == input)) {
    return refuse(
        "integrand does not have the exact input support; boundary traces must be explicit");
  }
  std::optional<ObservableSupport> support;
  if (input == integrated) {
    if (output) return refuse("a full integral cannot retain an output support");
  } else {
    const auto inputs = ZT_TRY(integration_factors(input));
    const auto measured = ZT_TRY(integration_factors(integrated));
    const auto among = [](const std::vector<ObservableFactor>& list, const ObservableFactor& f) {
      return std::find(list.begin(), list.end(), f) != list.end();
    };
    for (const ObservableFactor& factor : measured) {
      if (!among(inputs, factor)) {
        return refuse("integration measure names a foreign or differently typed coordinate factor");
      }
    }
    std::vector<ObservableFactor> remaining;
    for (const ObservableFactor& factor : inputs) {
      if (!among(measured, factor)) remaining.push_back(factor);
    }
    bool matches = remaining.empty();
    if (output && !remaining.empty()) {
      const auto factors = ZT_TRY(integration_factors(*output));
      matches = remaining == factors;
    } else if (output) {
      matches = false;
    }
    if (!matches)
      return refuse("integral output support differs from its exact ordered remaining factors");
    support = output;
  }
  const auto dimension = core::dim_exponents_product(integrand.value_type.dimension, measure);
  if (!dimension) return refuse("Observable integral dimension exceeds its exact representation");
  auto value_type = core::value_type_with_dimension(integrand.value_type, *dimension);
  if (!value_type) return refuse("Observable integral requires a numeric result type");
  return ObservableType{std::move(*value_type), std::move(support)};
}

core::Expected<void> type_observable_integral(const ObservableDefinition& definition,
                                              const ObservableType& integrand,
                                              const std::optional<LimitTypes>& limits,
                                              const std::optional<ObservableSupport>& input,
                                              const std::optional<ObservableSupport>& integrated,
                                              const std::optional<ObservableSupport>& output) {
  constexpr std::string_view kLimitMismatch =
      "Observable limit types must match its retained mathematical limits";
  std::optional<core::ValueType> type;
  if (!definition.reduction) {
    if (limits) return refuse(kLimitMismatch);
    if (input || integrated || (integrand.support && integrand.support != output)) {
      return refuse("Observable value differs from its declared output support");
    }
    type = integrand.value_type;
  } else {
    const ObservableReduction& reduction = *definition.reduction;
    if (limits.has_value() != reduction.limits.has_value()) return refuse(kLimitMismatch);
    if (!integrated) return refuse("Observable integral requires an admitted spatial Domain");
    if (!input) return refuse("Observable integral requires an admitted input Domain");
    if (!names_domain(*input, reduction.input) || !names_domain(*integrated, reduction.domain)) {
      return refuse("Observable integral Domain differs from its exact support");
    }
    if (limits) ZT_TRY_VOID(check_integral_limits(reduction.kind, *input, *integrated, *limits));
    auto expression_type =
        ZT_TRY(integral_expression_type(reduction.kind, integrand, *input, *integrated, output));
    type = expression_type.value_type;
  }
  if (!(*type == definition.value_type)) {
    return refuse("Observable declared type differs from its expression and measure");
  }
  return {};
}

}  // namespace zentar::schema
