#include "solver/linear_solver_defaults.hpp"

namespace zentar::solver {

core::Expected<void> default_hermitian_eigen_support() {
  return std::unexpected(core::new_error_diagnostic(
      "ZT0807", "this provider does not support dense Hermitian eigenproblems"));
}

core::Diagnostic default_hermitian_eigen_solve(const core::Expected<void>& support) {
  if (!support) return support.error();
  return core::new_error_diagnostic("ZT0807",
                                    "this provider has no Hermitian eigenpair implementation");
}

}  // namespace zentar::solver
