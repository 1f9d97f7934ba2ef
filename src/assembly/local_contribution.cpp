#include "assembly/local_contribution.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
core::Expected<LocalContribution<S>> new_local_contribution(std::size_t rows, std::size_t columns,
                                                            std::vector<S> matrix,
                                                            std::vector<S> rhs) {
  if (rows == 0) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0805", "local contribution requires at least one row"));
  }
  const auto entries = core::checked_mul<std::size_t>(rows, columns);
  if (!entries) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0805", "local contribution matrix dimensions overflow usize"));
  }
  if (matrix.size() != *entries || rhs.size() != rows) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0805", fmt::format("local contribution shape is {}x{} with {} matrix and {} rhs entries",
                              rows, columns, matrix.size(), rhs.size())));
  }
  const auto finite = [](S value) { return is_finite_scalar(value); };
  if (!std::ranges::all_of(matrix, finite) || !std::ranges::all_of(rhs, finite)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0805", "local contribution entries must all be finite"));
  }
  return LocalContribution<S>(rows, columns, std::move(matrix), std::move(rhs));
}

template core::Expected<LocalContribution<double>> new_local_contribution<double>(
    std::size_t, std::size_t, std::vector<double>, std::vector<double>);
template core::Expected<LocalContribution<Complex>> new_local_contribution<Complex>(
    std::size_t, std::size_t, std::vector<Complex>, std::vector<Complex>);

}  // namespace zentar::assembly
