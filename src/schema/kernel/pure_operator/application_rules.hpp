#pragma once
// Two small analyses of a finished definition that the typing of
// applications and the regularity checker use: the SI dimension of an
// application's result, and whether the result is a polynomial in the
// formal components (degree capped at 2).

#include <cstdint>
#include <span>

#include "core/dimension.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// fixed_dimension times each argument dimension raised to its exponent.
// Exponents beyond the arguments, and arguments beyond the exponents, are
// ignored. An exponent outside the 32-bit range, or a power or product that
// overflows, is ResultDimensionOverflow.
PureResult<core::DimExponents> evaluate_dimension_monomial(
    const FormalDimensionMonomial& monomial, std::span<const core::DimExponents> arguments);

struct PolynomialClass {
  bool polynomial = false;
  std::uint8_t degree = 0;  // 0, 1, or 2 for "two or more"; 0 when not polynomial
  friend constexpr bool operator==(const PolynomialClass&, const PolynomialClass&) = default;
};

PolynomialClass pure_operator_polynomial_class(const PureOperatorDefinition& definition);

}  // namespace zentar::schema
