#include "schema/kernel/expression/observable.hpp"

#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::schema {

namespace {

// Exponents are 32-bit rationals.
constexpr std::uint64_t kMaxMeasureExponent = (std::uint64_t{1} << 31) - 1;

// Index of the length exponent among the seven base dimensions.
constexpr std::size_t kLengthAxis = 1;

}  // namespace

core::Expected<ObservableDefinition> new_observable_definition(
    ObservableId id, core::ValueType value_type, ExprDag expression,
    std::optional<ObservableReduction> reduction) {
  if (expression.roots().size() != 1) {
    return std::unexpected(
        definition_diagnostic("Observable requires exactly one expression root"));
  }
  if (reduction && reduction->limits) {
    const std::size_t count = expression.nodes().size();
    if (reduction->limits->first >= count || reduction->limits->second >= count) {
      return std::unexpected(definition_diagnostic(
          "Observable integral limit is outside its retained expression DAG"));
    }
  }
  return ObservableDefinition{std::move(expression), std::move(value_type), std::move(reduction),
                              id};
}

core::Expected<core::DimExponents> length_measure(std::uint64_t n) {
  if (n > kMaxMeasureExponent) {
    return std::unexpected(
        definition_diagnostic("Observable measure dimension exceeds its exact representation"));
  }
  core::DimExponents measure;
  measure.values[kLengthAxis] = core::DimRatio{static_cast<std::int32_t>(n), 1};
  return measure;
}

}  // namespace zentar::schema
