#pragma once
// The small tests on value types that the typing rules share.

#include <cstddef>
#include <optional>
#include <variant>

#include "core/dimension.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema::typing_detail {

// Position of the exponents in DimExponents: M, L, T, ...
inline constexpr std::size_t kLengthExponent = 1;
inline constexpr std::size_t kTimeExponent = 2;

inline bool is_numeric(core::ScalarDomain domain) {
  return domain == core::ScalarDomain::Integer || domain == core::ScalarDomain::Real ||
         domain == core::ScalarDomain::Complex;
}

inline bool is_real_or_complex(core::ScalarDomain domain) {
  return domain == core::ScalarDomain::Real || domain == core::ScalarDomain::Complex;
}

inline bool is_boolean_or_enum(core::ScalarDomain domain) {
  return domain == core::ScalarDomain::Boolean || domain == core::ScalarDomain::Enum;
}

// No extents and the invariant frame.
inline bool is_invariant_scalar(const core::ValueType& type) {
  return type.shape.extents.empty() && type.frame == core::ValueFrame::Invariant;
}

inline bool is_index(const core::ValueType& type) {
  return std::holds_alternative<core::meaning::Index>(type.meaning);
}

// Carries at least one finite basis.
inline bool is_finite(const core::ValueType& type) {
  return std::holds_alternative<core::meaning::Coordinates>(type.meaning) ||
         std::holds_alternative<core::meaning::Counts>(type.meaning) ||
         std::holds_alternative<core::meaning::LinearMap>(type.meaning);
}

// The supports that carry independent coordinates.
template <class D>
bool is_coordinates_or_volume(const std::optional<ExpressionSupport<D>>& support) {
  return support && (std::holds_alternative<support::Coordinates<D>>(support->value) ||
                     std::holds_alternative<support::Volume<D>>(support->value));
}

// A base dimension to the power one.
inline core::DimExponents base_dimension(std::size_t exponent) {
  core::DimExponents dimension;
  dimension.values[exponent] = core::DimRatio{1, 1};
  return dimension;
}

}  // namespace zentar::schema::typing_detail
