#pragma once
// Scaled input units of quantity literals (km, ms, g, N/m^2, ...): a unit
// expression read exactly into a physical dimension and a power-of-ten
// scale. Input units are not dimension aliases: they carry a scale, and only
// the built-in coherent-SI names and seven decimal prefixes are known.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/si_dimensions.hpp"
#include "lang/ast/expression.hpp"

namespace zentar::compiler {

// Units may nest this deep below the expression they are read from.
inline constexpr std::uint64_t kMaxInputUnitDepth = 256;

// 10^decimal_scale times the coherent-SI unit of `dimension`.
struct InputUnit {
  core::DimExponents dimension;
  std::int32_t decimal_scale = 0;
  friend bool operator==(const InputUnit&, const InputUnit&) = default;
};

// The unit of `expression`, which stands `depth` levels down in the
// expression it belongs to, or its first fault: ZT0603 with the fixed
// message and no details (the caller places it at its span).
core::Expected<InputUnit> parse_input_unit(const lang::AstExpression& expression,
                                           std::uint64_t depth = 0);

// An exponent written p, -p or p/q with p and q in signed 32 bits, p not the
// smallest value and q positive; not reduced.
std::optional<std::pair<std::int32_t, std::int32_t>> exact_rational_exponent(
    const lang::AstExpression& expression);

}  // namespace zentar::compiler
