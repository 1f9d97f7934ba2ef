#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assembly/assembled_system.hpp"
#include "assembly/csr.hpp"
#include "core/diagnostic.hpp"
#include "solver/dense_lu.hpp"

namespace zentar::assembly {
namespace {

using Offsets = std::vector<std::size_t>;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// [[1, 2], [0, 3]] with the zero not stored.
CsrMatrix<double> upper() {
  return *csr_matrix_new<double>(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3});
}

TEST(CsrMatrix, ConstructionRefusesBrokenStorage) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t columns;
    Offsets offsets;
    Offsets column_indices;
    std::vector<double> values;
    std::string refusal;
  };
  const std::string e = "error[ZT0806]: ";
  const std::vector<Case> cases = {
      {"no rows", 0, 2, {0}, {}, {}, e + "CSR storage requires positive row and column counts"},
      {"no columns",
       1,
       0,
       {0, 0},
       {},
       {},
       e + "CSR storage requires positive row and column counts"},
      {"offset table overflow",
       kMax,
       1,
       {0},
       {},
       {},
       e + "CSR row count overflows its offset table"},
      {"short offsets",
       2,
       2,
       {0, 1},
       {0},
       {1},
       e + "CSR with 2 rows requires 3 row offsets, found 2"},
      {"column/value lengths",
       1,
       2,
       {0, 2},
       {0, 1},
       {1},
       e + "CSR column/value lengths differ: 2 versus 1"},
      {"offsets start",
       1,
       2,
       {1, 1},
       {0},
       {1},
       e + "CSR row offsets must start at zero and end at the nonzero count"},
      {"offsets end",
       1,
       2,
       {0, 1},
       {0, 1},
       {1, 1},
       e + "CSR row offsets must start at zero and end at the nonzero count"},
      {"decreasing offsets",
       3,
       2,
       {0, 1, 0, 1},
       {0},
       {1},
       e + "CSR row 1 has invalid offset range 1..0"},
      {"offset past the entries",
       2,
       2,
       {0, 2, 1},
       {0},
       {1},
       e + "CSR row 0 has invalid offset range 0..2"},
      {"column out of range",
       2,
       2,
       {0, 1, 2},
       {0, 2},
       {1, 1},
       e + "CSR row 1 contains column 2 outside 0..2"},
      {"repeated column",
       1,
       3,
       {0, 2},
       {1, 1},
       {1, 1},
       e + "CSR row 0 columns must be strictly increasing"},
      {"decreasing column",
       1,
       3,
       {0, 2},
       {2, 1},
       {1, 1},
       e + "CSR row 0 columns must be strictly increasing"},
      {"infinite value", 1, 1, {0, 1}, {0}, {kInf}, e + "CSR values must all be finite"},
      {"NaN value", 1, 1, {0, 1}, {0}, {std::nan("")}, e + "CSR values must all be finite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        failure(csr_matrix_new<double>(c.rows, c.columns, c.offsets, c.column_indices, c.values)),
        c.refusal)
        << c.name;
  }
  // A rectangular matrix with an empty row and a stored zero is still a matrix.
  EXPECT_EQ(failure(csr_matrix_new<double>(2, 3, {0, 0, 1}, {2}, {0.0})), "ok");
  EXPECT_EQ(failure(csr_matrix_new<Complex>(1, 1, {0, 1}, {0}, {Complex(1, kInf)})),
            e + "CSR values must all be finite");
}

TEST(CsrMatrix, CopiesShareThePatternAndOwnTheirValues) {
  const CsrMatrix<double> a = upper();
  const CsrMatrix<double> b = a;
  EXPECT_EQ(a.row_offsets().data(), b.row_offsets().data());
  EXPECT_EQ(a.column_indices().data(), b.column_indices().data());
  EXPECT_NE(a.values().data(), b.values().data());
}

TEST(CsrMatrix, EntryLookup) {
  const CsrMatrix<double> a =
      *csr_matrix_new<double>(3, 4, {0, 3, 3, 4}, {0, 2, 3, 1}, {1, 2, 3, 4});
  EXPECT_EQ(sparse_matrix_entry(a, 0, 0), 1.0);
  EXPECT_EQ(sparse_matrix_entry(a, 0, 2), 2.0);
  EXPECT_EQ(sparse_matrix_entry(a, 0, 3), 3.0);
  EXPECT_EQ(sparse_matrix_entry(a, 0, 1), 0.0);
  EXPECT_EQ(sparse_matrix_entry(a, 1, 1), 0.0);
  EXPECT_EQ(sparse_matrix_entry(a, 2, 1), 4.0);
  EXPECT_EQ(sparse_matrix_entry(a, 3, 0), std::nullopt);
  EXPECT_EQ(sparse_matrix_entry(a, 0, 4), std::nullopt);
}

TEST(CsrMatrix, ProductAndRowActionsGiveTheSameBits) {
  const CsrMatrix<double> a = upper();
  const std::vector<double> x = {1, 1};
  EXPECT_EQ(*sparse_matrix_apply<double>(a, x), (std::vector<double>{3, 3}));

  // Row 0 is 0.0 + 1 * -1 + c * c with c * c = 1 + 2^-29 + 2^-60 rounded to
  // 1 + 2^-29: a fused multiply-add would keep the 2^-60.
  const double c = 1.0 + std::ldexp(1.0, -30);
  const CsrMatrix<double> m =
      *csr_matrix_new<double>(3, 2, {0, 2, 3, 4}, {0, 1, 1, 0}, {1, c, 1e300, 0.5});
  const std::vector<double> v = {-1, c};
  const std::vector<double> whole = *sparse_matrix_apply<double>(m, v);
  EXPECT_EQ(bits(whole[0]), bits(std::ldexp(1.0, -29)));
  std::vector<double> split(3);
  ASSERT_TRUE(sparse_row_action<double>(m, 0, 1, v, std::span(split).subspan(0, 1)));
  ASSERT_TRUE(sparse_row_action<double>(m, 1, 3, v, std::span(split).subspan(1, 2)));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bits(split[i]), bits(whole[i])) << i;

  // Through the solvers' operator interface.
  const solver::LinearOperator& op = m;
  std::vector<double> y(3);
  ASSERT_TRUE(op.apply(v, y));
  EXPECT_EQ(y, whole);
  EXPECT_EQ(op.row_count(), 3u);
  EXPECT_EQ(op.column_count(), 2u);
}

TEST(CsrMatrix, ProductFailures) {
  const CsrMatrix<double> a = *csr_matrix_new<double>(3, 2, {0, 1, 2, 2}, {0, 1}, {1e300, 1});
  const std::vector<double> x = {1, 1};
  std::vector<double> y(3);
  std::vector<double> none;
  const std::string e = "error[ZT0802]: ";
  EXPECT_EQ(failure(sparse_matrix_apply<double>(a, std::vector<double>{1})),
            e + "sparse matrix is 3x2 but input/output have 1/3 values");
  EXPECT_EQ(failure(sparse_matrix_apply_into<double>(a, x, std::span(y).subspan(1))),
            e + "sparse matrix is 3x2 but input/output have 2/2 values");
  EXPECT_EQ(failure(sparse_row_action<double>(a, 3, 3, x, none)), "ok");
  EXPECT_EQ(failure(sparse_row_action<double>(a, 3, 2, x, none)),
            e + "sparse row action requires a nondecreasing row range");
  EXPECT_EQ(failure(sparse_row_action<double>(a, 3, 4, x, std::span(y).subspan(0, 1))),
            e + "sparse row action for 3..4 of 3x2 has input/output sizes 2/1");
  EXPECT_EQ(failure(sparse_row_action<double>(a, 0, 2, x, y)),
            e + "sparse row action for 0..2 of 3x2 has input/output sizes 2/3");
  EXPECT_EQ(failure(sparse_row_action<double>(a, 0, 1, std::vector<double>{1},
                                              std::span(y).subspan(0, 1))),
            e + "sparse row action for 0..1 of 3x2 has input/output sizes 1/1");

  // 1e300 * 1e10 overflows; the finite rows are written all the same.
  std::vector<double> out = {7, 7, 7};
  EXPECT_EQ(failure(sparse_matrix_apply_into<double>(a, std::vector<double>{1e10, 2}, out)),
            e + "sparse matrix-vector product produced a non-finite value");
  EXPECT_EQ(out[0], kInf);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(out[2], 0.0);
}

TEST(CsrMatrix, ComplexProduct) {
  // [[1+2i, 3], [0, -i]] x [2-i, i] = [(1+2i)(2-i) + 3i, -i * i] = [4+6i, 1].
  const CsrMatrix<Complex> a =
      *csr_matrix_new<Complex>(2, 2, {0, 2, 3}, {0, 1, 1}, {{1, 2}, {3, 0}, {0, -1}});
  const std::vector<Complex> x = {{2, -1}, {0, 1}};
  EXPECT_EQ(*sparse_matrix_apply<Complex>(a, x), (std::vector<Complex>{{4, 6}, {1, 0}}));
  EXPECT_EQ(failure(sparse_matrix_apply<Complex>(a, std::vector<Complex>{{1, 0}})),
            "error[ZT0802]: sparse matrix is 2x2 but input/output have 1/2 values");
  // An imaginary part alone overflowing fails.
  EXPECT_EQ(failure(sparse_matrix_apply<Complex>(a, std::vector<Complex>{{0, 1e308}, {0, 0}})),
            "error[ZT0802]: sparse matrix-vector product produced a non-finite value");
}

TEST(CsrMatrix, Diagonal) {
  std::vector<double> d(2);
  ASSERT_TRUE(sparse_matrix_diagonal_into<double>(upper(), d));
  EXPECT_EQ(d, (std::vector<double>{1, 3}));
  const CsrMatrix<double> lower_only = *csr_matrix_new<double>(2, 2, {0, 0, 1}, {0}, {5});
  ASSERT_TRUE(sparse_matrix_diagonal_into<double>(lower_only, d));
  EXPECT_EQ(d, (std::vector<double>{0, 0}));
  const std::string refusal = "error[ZT0802]: CSR diagonal output must match a square matrix";
  std::vector<double> three(3);
  EXPECT_EQ(failure(sparse_matrix_diagonal_into<double>(upper(), three)), refusal);
  const CsrMatrix<double> wide = *csr_matrix_new<double>(2, 3, {0, 1, 2}, {0, 1}, {1, 1});
  EXPECT_EQ(failure(sparse_matrix_diagonal_into<double>(wide, d)), refusal);
}

TEST(CsrMatrix, DebugText) {
  EXPECT_EQ(core::debug_render(upper()),
            "CsrMatrix { rows: 2, columns: 2, row_offsets: [0, 2, 3], column_indices: [0, 1, 1], "
            "values: [1, 2, 3] }");
}

TEST(AssembledSystem, ChecksInOrder) {
  const std::string e = "error[ZT0806]: ";
  const auto one = [](double value) { return *csr_matrix_new<double>(1, 1, {0, 1}, {0}, {value}); };
  EXPECT_EQ(failure(assembled_system_new<double>(one(2.0), {4.0})), "ok");
  EXPECT_EQ(failure(assembled_system_new<double>(one(2.0), {kInf})),
            e + "linear system with 1 rows requires 1 finite right-hand-side values, found 1");
  EXPECT_EQ(failure(assembled_system_new<double>(one(2.0), {1.0, 1.0})),
            e + "linear system with 1 rows requires 1 finite right-hand-side values, found 2");
  EXPECT_EQ(failure(assembled_system_new<double>(
                *csr_matrix_new<double>(2, 3, {0, 1, 2}, {0, 1}, {1, 1}), {1})),
            e + "linear system matrix must be square, found 2x3");
  EXPECT_EQ(failure(assembled_system_new<double>(one(-0.0), {1.0})),
            e + "linear system CSR must omit explicit zero entries");
  // The zero is reported before the empty row that follows it.
  EXPECT_EQ(failure(assembled_system_new<double>(
                *csr_matrix_new<double>(2, 2, {0, 1, 1}, {0}, {0.0}), {1, 1})),
            e + "linear system CSR must omit explicit zero entries");
  EXPECT_EQ(failure(assembled_system_new<double>(
                *csr_matrix_new<double>(2, 2, {0, 1, 1}, {0}, {1.0}), {1, 1})),
            e + "assembled global row 1 has no nonzero entries");

  const auto complex_one = [](Complex value) {
    return *csr_matrix_new<Complex>(1, 1, {0, 1}, {0}, {value});
  };
  EXPECT_EQ(failure(assembled_system_new<Complex>(complex_one({0, 1}), {{1, 0}})), "ok");
  EXPECT_EQ(failure(assembled_system_new<Complex>(complex_one({-0.0, 0.0}), {{1, 0}})),
            e + "linear system CSR must omit explicit zero entries");
  EXPECT_EQ(failure(assembled_system_new<Complex>(complex_one({1, 0}), {{0, std::nan("")}})),
            e + "linear system with 1 rows requires 1 finite right-hand-side values, found 1");
}

TEST(AssembledSystem, CapturedForTheSolvers) {
  // [[4, 1], [1, 3]] x = [1, 2] has x = [1/11, 7/11].
  auto system = assembled_system_new<double>(
      *csr_matrix_new<double>(2, 2, {0, 2, 4}, {0, 1, 0, 1}, {4, 1, 1, 3}), {1, 2});
  ASSERT_TRUE(system);
  auto captured = capture_assembled_system(*system, core::OperatorProperty::Symmetric);
  ASSERT_TRUE(captured) << failure(captured);
  EXPECT_EQ(captured->values().size(), 4u);
  EXPECT_EQ(captured->right_hand_side()[1], 2.0);
  auto problem = solver::csr_linear_problem(*captured);
  ASSERT_TRUE(problem);
  auto solution = solver::DenseLuLinearSolver().solve(
      *problem, solver::ExecutionContext{*solver::new_solver_plan(1e-12, 1e-14)});
  ASSERT_TRUE(solution) << failure(solution);
  EXPECT_NEAR(solution->solution[0], 1.0 / 11.0, 1e-15);
  EXPECT_NEAR(solution->solution[1], 7.0 / 11.0, 1e-15);

  // The solvers' own refusals pass through unchanged.
  auto lopsided = assembled_system_new<double>(
      *csr_matrix_new<double>(2, 2, {0, 2, 3}, {0, 1, 1}, {4, 1, 3}), {1, 2});
  EXPECT_EQ(
      failure(capture_assembled_system(*lopsided, core::OperatorProperty::Symmetric)),
      "error[ZT0807]: canonical CSR coefficients violate declared Symmetric symmetry at (0, 1)");
}

}  // namespace
}  // namespace zentar::assembly
