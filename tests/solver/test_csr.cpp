#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/csr.hpp"
#include "solver/linear_problem.hpp"

namespace zentar::solver {
namespace {

using core::OperatorProperty;

// [[2, 1], [1, 3]] with right-hand side [1, 2].
CsrArrays two_by_two() {
  return CsrArrays{2, 2, {0, 2, 4}, {0, 1, 0, 1}, {2.0, 1.0, 1.0, 3.0}, {1.0, 2.0}};
}

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

TEST(CanonicalCsr, CaptureRefusesWhatSolversMayNotMeet) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    CsrArrays arrays;
    OperatorProperty properties;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"complex-only property", two_by_two(), OperatorProperty::Hermitian,
       "error[ZT0807]: canonical CSR property is incompatible with its scalar domain"},
      {"empty", CsrArrays{0, 0, {0}, {}, {}, {}}, OperatorProperty::General,
       "error[ZT0807]: canonical CSR requires a nonempty square matrix"},
      {"rectangular", CsrArrays{1, 2, {0, 1}, {0}, {1.0}, {1.0}}, OperatorProperty::General,
       "error[ZT0807]: canonical CSR requires a nonempty square matrix"},
      {"decreasing offsets",
       CsrArrays{3, 3, {0, 2, 1, 3}, {0, 1, 2}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}},
       OperatorProperty::General,
       "error[ZT0807]: canonical CSR offsets, columns, values, and RHS have inconsistent shape"},
      {"short right-hand side", CsrArrays{2, 2, {0, 1, 2}, {0, 1}, {1.0, 1.0}, {1.0}},
       OperatorProperty::General,
       "error[ZT0807]: canonical CSR offsets, columns, values, and RHS have inconsistent shape"},
      {"NaN value", CsrArrays{1, 1, {0, 1}, {0}, {nan}, {1.0}}, OperatorProperty::General,
       "error[ZT0807]: canonical CSR values and RHS must be finite"},
      {"infinite right-hand side",
       CsrArrays{1, 1, {0, 1}, {0}, {1.0}, {std::numeric_limits<double>::infinity()}},
       OperatorProperty::General, "error[ZT0807]: canonical CSR values and RHS must be finite"},
      {"repeated column", CsrArrays{2, 2, {0, 2, 3}, {1, 1, 0}, {1.0, 1.0, 1.0}, {1.0, 1.0}},
       OperatorProperty::General,
       "error[ZT0807]: canonical CSR row 0 columns must be in range and strictly ordered"},
      {"column out of range", CsrArrays{2, 2, {0, 1, 2}, {0, 2}, {1.0, 1.0}, {1.0, 1.0}},
       OperatorProperty::General,
       "error[ZT0807]: canonical CSR row 1 columns must be in range and strictly ordered"},
      {"asymmetric", CsrArrays{2, 2, {0, 2, 3}, {0, 1, 1}, {1.0, 2.0, 1.0}, {1.0, 1.0}},
       OperatorProperty::Symmetric,
       "error[ZT0807]: canonical CSR coefficients violate declared Symmetric symmetry at (0, 1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(capture_canonical_csr(c.arrays, c.properties)), c.refusal) << c.name;
  }
  // A positive-definite declaration is taken as given, and a stored -0
  // facing an absent partner is symmetric.
  EXPECT_EQ(failure(capture_canonical_csr(
                CsrArrays{2, 2, {0, 2, 3}, {0, 1, 1}, {1.0, 2.0, 1.0}, {1.0, 1.0}},
                OperatorProperty::SymmetricPositiveDefinite)),
            "ok");
  EXPECT_EQ(failure(capture_canonical_csr(
                CsrArrays{2, 2, {0, 2, 3}, {0, 1, 1}, {1.0, -0.0, 1.0}, {1.0, 1.0}},
                OperatorProperty::Symmetric)),
            "ok");
}

TEST(CanonicalCsr, ApplyChecksSizesAndFiniteness) {
  auto system = capture_canonical_csr(two_by_two(), OperatorProperty::Symmetric);
  ASSERT_TRUE(system.has_value());
  std::vector<double> y(2);
  const std::vector<double> x = {1.0, -1.0};
  ASSERT_TRUE(system->apply(x, y).has_value());
  EXPECT_EQ(y, (std::vector<double>{1.0, -2.0}));

  std::vector<double> short_y(1);
  EXPECT_EQ(core::display_diagnostic(system->apply(x, short_y).error()),
            "error[ZT0802]: canonical CSR row action for 0..2 of 2x2 has input/output sizes 2/1");
  const std::vector<double> nan_x = {1.0, std::nan("")};
  EXPECT_EQ(core::display_diagnostic(system->apply(nan_x, y).error()),
            "error[ZT0802]: canonical CSR input must be finite");
  const std::vector<double> huge = {std::numeric_limits<double>::max(), 0.0};
  EXPECT_EQ(core::display_diagnostic(system->apply(huge, y).error()),
            "error[ZT0802]: canonical CSR row 0 produced a non-finite value");
}

CsrView view_of(const CsrArrays& a) {
  return CsrView{a.rows, a.columns, a.row_offsets, a.column_indices, a.values, a.right_hand_side};
}

TEST(CanonicalCsr, ViewCaptureBorrowsAndRefusesAlike) {
  const CsrArrays arrays = two_by_two();
  auto borrowed = capture_canonical_csr(view_of(arrays), OperatorProperty::Symmetric);
  ASSERT_TRUE(borrowed.has_value()) << failure(borrowed);
  EXPECT_EQ(borrowed->values().data(), arrays.values.data());
  EXPECT_EQ(borrowed->right_hand_side().data(), arrays.right_hand_side.data());
  // A copy of a borrowing system borrows the same arrays.
  const CanonicalCsrSystem copy = *borrowed;
  EXPECT_EQ(copy.row_offsets().data(), arrays.row_offsets.data());

  // The checks are the captured arrays' checks, in the same order.
  const std::vector<std::pair<CsrArrays, OperatorProperty>> refused = {
      {two_by_two(), OperatorProperty::Hermitian},
      {CsrArrays{3, 3, {0, 2, 1, 3}, {0, 1, 2}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}},
       OperatorProperty::General},
      // Not finite and out of order: finiteness is reported first.
      {CsrArrays{2, 2, {0, 2, 3}, {1, 0, 1}, {std::nan(""), 1.0, 1.0}, {1.0, 1.0}},
       OperatorProperty::General},
      {CsrArrays{2, 2, {0, 2, 3}, {0, 1, 1}, {1.0, 2.0, 1.0}, {1.0, 1.0}},
       OperatorProperty::Symmetric},
  };
  for (const auto& [refused_arrays, property] : refused) {
    const std::string expected = failure(capture_canonical_csr(refused_arrays, property));
    EXPECT_NE(expected, "ok");
    EXPECT_EQ(failure(capture_canonical_csr(view_of(refused_arrays), property)), expected);
  }
}

TEST(CanonicalCsr, OwnedCopiesAndMovesKeepTheirOwnArrays) {
  auto owned = capture_canonical_csr(two_by_two(), OperatorProperty::General);
  ASSERT_TRUE(owned.has_value());
  const double* original = owned->values().data();
  CanonicalCsrSystem copy = *owned;
  EXPECT_NE(copy.values().data(), original);
  EXPECT_EQ(std::vector<double>(copy.values().begin(), copy.values().end()),
            (std::vector<double>{2.0, 1.0, 1.0, 3.0}));
  CanonicalCsrSystem moved = std::move(*owned);
  EXPECT_EQ(moved.values().data(), original);
  copy = moved;
  EXPECT_NE(copy.values().data(), original);
  std::vector<double> y(2);
  ASSERT_TRUE(copy.apply(std::vector<double>{1.0, 1.0}, y).has_value());
  EXPECT_EQ(y, (std::vector<double>{3.0, 4.0}));
}

TEST(LinearProblem, InitialGuessMustMatchAndBeFinite) {
  auto system = capture_canonical_csr(two_by_two(), OperatorProperty::General);
  ASSERT_TRUE(system.has_value());
  auto problem = csr_linear_problem(*system);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->captured, &*system);
  EXPECT_FALSE(problem->initial_guess.has_value());

  const std::vector<double> good = {1.0, 2.0};
  auto guessed = with_initial_guess(*problem, good);
  ASSERT_TRUE(guessed.has_value());
  EXPECT_EQ(guessed->initial_guess->data(), good.data());
  const std::string refusal =
      "error[ZT0802]: initial guess must match the operator and contain finite values";
  EXPECT_EQ(failure(with_initial_guess(*problem, std::vector<double>{1.0})), refusal);
  EXPECT_EQ(failure(with_initial_guess(*problem, std::vector<double>{1.0, std::nan("")})), refusal);
}

TEST(LinearProblem, PlanAndTarget) {
  const std::string bad_plan =
      "error[ZT0807]: solver tolerances must be finite and non-negative, with at least one "
      "positive";
  EXPECT_EQ(failure(new_solver_plan(0.0, 0.0)), bad_plan);
  EXPECT_EQ(failure(new_solver_plan(std::nan(""), 1.0)), bad_plan);
  EXPECT_EQ(failure(new_solver_plan(1e-9, -1e-30)), bad_plan);
  EXPECT_EQ(failure(new_solver_plan(-0.0, 1e-12)), "ok");

  const SolverPlan plan = *new_solver_plan(1e-9, 1e-11);
  EXPECT_EQ(linear_residual_target(plan, 0.0), 1e-11);
  EXPECT_EQ(linear_residual_target(plan, -0.0), 1e-11);
  EXPECT_EQ(linear_residual_target(plan, 1e6), 1e-9 * 1e6);
  EXPECT_EQ(failure(linear_residual_target(plan, std::numeric_limits<double>::infinity())),
            "error[ZT0802]: right-hand-side norm must be finite and non-negative");
  EXPECT_EQ(failure(linear_residual_target(*new_solver_plan(1e10, 0.0), 1e300)),
            "error[ZT0802]: linear residual target overflowed");
}

}  // namespace
}  // namespace zentar::solver
