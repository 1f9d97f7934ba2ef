#include "solver/number_text.hpp"

#include "core/number_text.hpp"

namespace zentar::solver {

std::string shortest_decimal_text(double value) {
  return core::number_text(value, core::NumberTextMode::Message);
}

}  // namespace zentar::solver
