#include <gtest/gtest.h>

#include "core/diagnostic.hpp"
#include "solver/linear_solver_defaults.hpp"

namespace zentar::solver {
namespace {

TEST(ProviderDefaults, LinearSolverProviderDefaults) {
  EXPECT_EQ(kReferenceLinearProviderId, "zentar.reference");
  EXPECT_EQ(kQlinLinearProviderId, "zentar.qlin");
  const auto support = default_hermitian_eigen_support();
  ASSERT_FALSE(support);
  EXPECT_EQ(core::display_diagnostic(support.error()),
            "error[ZT0807]: this provider does not support dense Hermitian eigenproblems");
  EXPECT_EQ(default_hermitian_eigen_solve(support), support.error());
  EXPECT_EQ(core::display_diagnostic(default_hermitian_eigen_solve({})),
            "error[ZT0807]: this provider has no Hermitian eigenpair implementation");
}
}  // namespace
}  // namespace zentar::solver
