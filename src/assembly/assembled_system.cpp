#include "assembly/assembled_system.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/diagnostic.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
core::Expected<AssembledSystem<S>> assembled_system_new(CsrMatrix<S> matrix, std::vector<S> rhs) {
  const std::size_t rows = matrix.rows();
  if (rows != matrix.columns()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806",
        fmt::format("linear system matrix must be square, found {}x{}", rows, matrix.columns())));
  }
  if (rhs.size() != rows ||
      !std::ranges::all_of(rhs, [](S value) { return is_finite_scalar(value); })) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806",
        fmt::format("linear system with {} rows requires {} finite right-hand-side values, "
                    "found {}",
                    rows, rows, rhs.size())));
  }
  if (std::ranges::any_of(matrix.values(), [](S value) { return is_zero_scalar(value); })) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0806", "linear system CSR must omit explicit zero entries"));
  }
  const auto offsets = matrix.row_offsets();
  for (std::size_t r = 0; r < rows; ++r) {
    if (offsets[r] == offsets[r + 1]) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0806", fmt::format("assembled global row {} has no nonzero entries", r)));
    }
  }
  return AssembledSystem<S>(std::move(matrix), std::move(rhs));
}

core::Expected<solver::CanonicalCsrSystem> capture_assembled_system(
    const AssembledSystem<double>& system, core::OperatorProperty property) {
  const CsrMatrix<double>& matrix = system.matrix();
  return solver::capture_canonical_csr(
      solver::CsrView{matrix.rows(), matrix.columns(), matrix.row_offsets(),
                      matrix.column_indices(), matrix.values(), system.rhs()},
      property);
}

template core::Expected<AssembledSystem<double>> assembled_system_new<double>(CsrMatrix<double>,
                                                                              std::vector<double>);
template core::Expected<AssembledSystem<Complex>> assembled_system_new<Complex>(
    CsrMatrix<Complex>, std::vector<Complex>);

}  // namespace zentar::assembly
