#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assembly/projection.hpp"
#include "assembly/target_assembly.hpp"
#include "core/diagnostic.hpp"

namespace zentar::assembly {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kTwo53 = std::ldexp(1.0, 53);

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

// The delta of a block with one row per equation and one column per unknown.
template <class S>
AssemblyDelta<S> delta_of(std::size_t size, std::vector<std::optional<DofId>> equations,
                          std::vector<AssemblyUnknown<S>> unknowns, std::vector<S> matrix,
                          std::vector<S> rhs) {
  const std::size_t rows = equations.size();
  const std::size_t columns = unknowns.size();
  auto local = new_local_contribution<S>(rows, columns, std::move(matrix), std::move(rhs));
  auto map = check_fixed_assembly_values<S>(std::move(equations), std::move(unknowns));
  return *project_local_contribution<S>(size, *map, *local);
}

// `value` at (row, column) and `rhs` on the row.
template <class S = double>
AssemblyDelta<S> point(std::size_t size, DofId row, DofId column, S value, S rhs = S{}) {
  return delta_of<S>(size, {row}, {Free{column}}, {value}, {rhs});
}

std::vector<std::pair<DofId, double>> stored_row(const SparseAssembler<double>& a, DofId r) {
  return {a.row(r).begin(), a.row(r).end()};
}

TEST(AssemblyMap, FixedValuesMustBeFinite) {
  const std::string refusal = "error[ZT0806]: fixed assembly values must be finite";
  EXPECT_EQ(failure(check_fixed_assembly_values<double>({0}, {Free{9}, Fixed<double>{0.0}})), "ok");
  EXPECT_EQ(failure(check_fixed_assembly_values<double>({0}, {Fixed<double>{std::nan("")}})),
            refusal);
  EXPECT_EQ(failure(check_fixed_assembly_values<Complex>({0}, {Fixed<Complex>{{1, -kInf}}})),
            refusal);
}

TEST(SparseAssembler, SizesMustAgree) {
  EXPECT_EQ(failure(sparse_assembler_new<double>(0)),
            "error[ZT0806]: assembled system requires at least one free equation");
  auto assembler = *sparse_assembler_new<double>(4);
  EXPECT_EQ(failure(sparse_assembler_add(assembler, point(3, 0, 0, 1.0))),
            "error[ZT0806]: assembly delta targets size 3 but assembler size is 4");
}

TEST(SparseAssembler, SumsInAddOrderAndMergesColumns) {
  auto a = *sparse_assembler_new<double>(2);
  // 2^53 + 1 rounds back to 2^53, so only this order leaves 0 at (0, 0).
  for (double v : {kTwo53, 1.0, -kTwo53})
    ASSERT_TRUE(sparse_assembler_add(a, point(2, 0, 0, v, v)));
  EXPECT_EQ(stored_row(a, 0), (std::vector<std::pair<DofId, double>>{{0, 0.0}}));
  EXPECT_EQ(a.rhs()[0], 0.0);

  // New columns land before, between and after the stored ones.
  ASSERT_TRUE(sparse_assembler_add(a, point(2, 1, 1, 5.0)));
  ASSERT_TRUE(
      sparse_assembler_add(a, delta_of<double>(2, {1}, {Free{0}, Free{1}}, {2.0, 3.0}, {4.0})));
  EXPECT_EQ(stored_row(a, 1), (std::vector<std::pair<DofId, double>>{{0, 2.0}, {1, 8.0}}));
  EXPECT_EQ(a.rhs()[1], 4.0);

  // The stored zero is dropped; row 0 then has nothing.
  EXPECT_EQ(failure(finish_target_assemblers<double>({std::move(a)})),
            "error[ZT0806]: assembled global row 0 has no nonzero entries");
}

TEST(SparseAssembler, MergeKeepsColumnsOrdered) {
  auto a = *sparse_assembler_new<double>(6);
  ASSERT_TRUE(sparse_assembler_add(a, delta_of<double>(6, {0}, {Free{1}, Free{4}}, {1, 4}, {0})));
  ASSERT_TRUE(sparse_assembler_add(
      a, delta_of<double>(6, {0}, {Free{0}, Free{2}, Free{4}, Free{5}}, {10, 20, 40, 50}, {0})));
  EXPECT_EQ(stored_row(a, 0),
            (std::vector<std::pair<DofId, double>>{{0, 10}, {1, 1}, {2, 20}, {4, 44}, {5, 50}}));
}

TEST(SparseAssembler, FailedAddChangesNothing) {
  auto a = *sparse_assembler_new<double>(2);
  ASSERT_TRUE(sparse_assembler_add(a, point(2, 0, 0, 1.0, 1.0)));
  ASSERT_TRUE(sparse_assembler_add(a, point(2, 1, 1, 1e308, 1e308)));
  const std::string refusal =
      "error[ZT0806]: sparse assembly produced a non-finite accumulated value";
  // Row 0 would take 2.0 before row 1 overflows: first in the matrix, then
  // in the right-hand side alone.
  const auto both_rows = [](double entry, double rhs) {
    return delta_of<double>(2, {0, 1}, {Free{0}, Free{1}}, {1, 0, 0, entry}, {1, rhs});
  };
  EXPECT_EQ(failure(sparse_assembler_add(a, both_rows(1e308, 0))), refusal);
  EXPECT_EQ(failure(sparse_assembler_add(a, both_rows(0, 1e308))), refusal);
  EXPECT_EQ(stored_row(a, 0), (std::vector<std::pair<DofId, double>>{{0, 1.0}}));
  EXPECT_EQ(stored_row(a, 1), (std::vector<std::pair<DofId, double>>{{1, 1e308}}));
  EXPECT_EQ(a.rhs()[0], 1.0);
  EXPECT_EQ(a.rhs()[1], 1e308);
}

TEST(SparseAssembler, RowOfFixedColumnsChangesOnlyTheRightHandSide) {
  auto a = *sparse_assembler_new<double>(2);
  ASSERT_TRUE(
      sparse_assembler_add(a, delta_of<double>(2, {1}, {Fixed<double>{2.0}}, {3.0}, {1.0})));
  EXPECT_TRUE(a.row(1).empty());
  EXPECT_EQ(a.rhs()[1], 1.0 - 6.0);
  EXPECT_EQ(a.rhs()[0], 0.0);
}

TEST(PreparedCsr, TopologyIsACheckedSquarePattern) {
  EXPECT_EQ(failure(prepared_csr_topology_new(0, {0}, {})),
            "error[ZT0806]: CSR storage requires positive row and column counts");
  EXPECT_EQ(failure(prepared_csr_topology_new(2, {0, 1, 2}, {0, 2})),
            "error[ZT0806]: CSR row 1 contains column 2 outside 0..2");
  const auto topology = *prepared_csr_topology_new(2, {0, 1, 2}, {0, 1});
  const auto a = prepared_csr_accumulator_new<double>(topology);
  const auto b = prepared_csr_accumulator_new<double>(topology);
  EXPECT_EQ(a.topology().column_indices().data(), b.topology().column_indices().data());
  EXPECT_EQ(std::vector(a.values().begin(), a.values().end()), (std::vector<double>{0, 0}));
}

TEST(PreparedCsr, FailedAddChangesNothing) {
  // Rows 0..7, each with its diagonal; row 0 also holds columns 5 and 7, row
  // 2 columns 0 and 5.
  std::vector<std::size_t> offsets = {0, 3, 4, 7, 8, 9, 10, 11, 12};
  std::vector<std::size_t> columns = {0, 5, 7, 1, 0, 2, 5, 3, 4, 5, 6, 7};
  auto acc = prepared_csr_accumulator_new<double>(*prepared_csr_topology_new(8, offsets, columns));
  const auto unchanged = [&acc] {
    return std::ranges::all_of(acc.values(), [](double v) { return v == 0.0; }) &&
           std::ranges::all_of(acc.rhs(), [](double v) { return v == 0.0; });
  };
  const std::string e = "error[ZT0806]: ";
  EXPECT_EQ(failure(prepared_csr_add(acc, point(7, 0, 0, 1.0))),
            e + "assembly delta differs from prepared CSR size");
  // Row 0 is fine and comes first; the failure in row 2 still adds nothing.
  const auto rows_0_and_2 = [](DofId column, double value, double rhs) {
    return delta_of<double>(8, {0, 2}, {Free{0}, Free{column}}, {1, 0, 0, value}, {1, rhs});
  };
  EXPECT_EQ(failure(prepared_csr_add(acc, rows_0_and_2(7, 1.0, 0))),
            e + "packet introduces (2, 7) outside its prepared CSR topology");
  EXPECT_TRUE(unchanged());
  ASSERT_TRUE(prepared_csr_add(acc, point(8, 2, 5, 1e308, 1e308)));
  EXPECT_EQ(failure(prepared_csr_add(acc, rows_0_and_2(5, 1e308, 0))),
            e + "prepared CSR value accumulation is non-finite");
  EXPECT_EQ(failure(prepared_csr_add(acc, rows_0_and_2(5, 0, 1e308))),
            e + "prepared CSR RHS accumulation is non-finite");
  EXPECT_EQ(acc.values()[0], 0.0);
  EXPECT_EQ(acc.rhs()[0], 0.0);
  EXPECT_EQ(acc.values()[6], 1e308);
}

TEST(PreparedCsr, FinishingDropsZerosAndUntouchedPositions) {
  // Full 2x2 pattern; (0, 1) cancels and (1, 0) is never touched.
  auto topology = *prepared_csr_topology_new(2, {0, 2, 4}, {0, 1, 0, 1});
  auto acc = prepared_csr_accumulator_new<double>(topology);
  for (const auto& delta : {point(2, 0, 0, 2.0, 1.0), point(2, 0, 1, 3.0), point(2, 0, 1, -3.0),
                            point(2, 1, 1, 4.0, 5.0)}) {
    ASSERT_TRUE(prepared_csr_add(acc, delta));
  }
  auto systems = finish_target_assemblers<double>({std::move(acc)});
  ASSERT_TRUE(systems) << failure(systems);
  const CsrMatrix<double>& m = (*systems)[0].matrix();
  EXPECT_EQ(std::vector(m.row_offsets().begin(), m.row_offsets().end()),
            (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(std::vector(m.column_indices().begin(), m.column_indices().end()),
            (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(std::vector(m.values().begin(), m.values().end()), (std::vector<double>{2, 4}));
  EXPECT_EQ(std::vector((*systems)[0].rhs().begin(), (*systems)[0].rhs().end()),
            (std::vector<double>{1, 5}));

  auto starved = prepared_csr_accumulator_new<double>(topology);
  ASSERT_TRUE(prepared_csr_add(starved, point(2, 0, 0, 1.0)));
  EXPECT_EQ(failure(finish_target_assemblers<double>({std::move(starved)})),
            "error[ZT0806]: assembled global row 1 has no nonzero entries");
}

TEST(TargetAssemblers, BothAccumulatorsGiveTheSameSystem) {
  // Two overlapping 2x2 blocks on a 3-chain, the second with its last
  // degree of freedom fixed to 0.5.
  const auto first = delta_of<double>(3, {0, 1}, {Free{0}, Free{1}}, {2, -1, -1, 2}, {1, 0.25});
  const auto second = delta_of<double>(3, {1, std::nullopt}, {Free{1}, Fixed<double>{0.5}},
                                       {2, -1, -1, 2}, {0.1, 7});
  const auto third = point(3, 2, 2, 1.0, 0.3);
  auto sparse = *sparse_assembler_new<double>(3);
  auto prepared = prepared_csr_accumulator_new<double>(
      *prepared_csr_topology_new(3, {0, 2, 5, 6}, {0, 1, 0, 1, 2, 2}));
  for (const auto* delta : {&first, &second, &third}) {
    ASSERT_TRUE(sparse_assembler_add(sparse, *delta));
    ASSERT_TRUE(prepared_csr_add(prepared, *delta));
  }
  std::vector<TargetAssembler<double>> targets;
  targets.emplace_back(std::move(sparse));
  targets.emplace_back(std::move(prepared));
  auto systems = finish_target_assemblers(std::move(targets));
  ASSERT_TRUE(systems) << failure(systems);
  ASSERT_EQ(systems->size(), 2u);
  for (const auto& system : *systems) {
    const CsrMatrix<double>& m = system.matrix();
    EXPECT_EQ(std::vector(m.row_offsets().begin(), m.row_offsets().end()),
              (std::vector<std::size_t>{0, 2, 4, 5}));
    EXPECT_EQ(std::vector(m.values().begin(), m.values().end()),
              (std::vector<double>{2, -1, -1, 4, 1}));
    EXPECT_EQ(std::vector(system.rhs().begin(), system.rhs().end()),
              (std::vector<double>{1, 0.25 + (0.1 + 0.5), 0.3}));
  }
}

TEST(TargetAssemblers, FirstFailureEndsTheFinish) {
  auto good = *sparse_assembler_new<double>(1);
  ASSERT_TRUE(sparse_assembler_add(good, point(1, 0, 0, 1.0)));
  auto empty = *sparse_assembler_new<double>(2);
  ASSERT_TRUE(sparse_assembler_add(empty, point(2, 0, 0, 1.0)));
  std::vector<TargetAssembler<double>> targets;
  targets.emplace_back(std::move(good));
  targets.emplace_back(std::move(empty));
  EXPECT_EQ(failure(finish_target_assemblers(std::move(targets))),
            "error[ZT0806]: assembled global row 1 has no nonzero entries");
}

TEST(TargetAssemblers, ComplexZeroNeedsBothPartsZero) {
  auto a = *sparse_assembler_new<Complex>(2);
  for (const auto& delta : {point<Complex>(2, 0, 0, {1, 1}), point<Complex>(2, 0, 0, {-1, 0}),
                            point<Complex>(2, 0, 1, {2, -3}), point<Complex>(2, 0, 1, {-2, 3}),
                            point<Complex>(2, 1, 1, {0, 2}, {1, -1})}) {
    ASSERT_TRUE(sparse_assembler_add(a, delta));
  }
  auto systems = finish_target_assemblers<Complex>({std::move(a)});
  ASSERT_TRUE(systems) << failure(systems);
  const CsrMatrix<Complex>& m = (*systems)[0].matrix();
  EXPECT_EQ(std::vector(m.column_indices().begin(), m.column_indices().end()),
            (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(std::vector(m.values().begin(), m.values().end()),
            (std::vector<Complex>{{0, 1}, {0, 2}}));
  EXPECT_EQ((*systems)[0].rhs()[1], Complex(1, -1));

  auto overflow = *sparse_assembler_new<Complex>(1);
  ASSERT_TRUE(sparse_assembler_add(overflow, point<Complex>(1, 0, 0, {1, 1e308})));
  EXPECT_EQ(failure(sparse_assembler_add(overflow, point<Complex>(1, 0, 0, {1, 1e308}))),
            "error[ZT0806]: sparse assembly produced a non-finite accumulated value");
  EXPECT_EQ(overflow.row(0)[0].second, Complex(1, 1e308));
}

}  // namespace
}  // namespace zentar::assembly
