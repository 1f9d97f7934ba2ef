#include "solver/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace zentar::solver {

std::string shortest_decimal_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Positional digits of a finite double need at most 309 integer digits or
  // 324 fraction digits plus sign and point.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace zentar::solver
