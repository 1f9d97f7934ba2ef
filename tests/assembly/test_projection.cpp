#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assembly/projection.hpp"
#include "core/diagnostic.hpp"

namespace zentar::assembly {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
const double kTwo53 = std::ldexp(1.0, 53);

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

template <class S>
core::Expected<AssemblyDelta<S>> project(std::size_t size,
                                         std::vector<std::optional<DofId>> equations,
                                         std::vector<AssemblyUnknown<S>> unknowns, std::size_t rows,
                                         std::size_t columns, std::vector<S> matrix,
                                         std::vector<S> rhs) {
  auto local = new_local_contribution<S>(rows, columns, std::move(matrix), std::move(rhs));
  auto map = check_fixed_assembly_values<S>(std::move(equations), std::move(unknowns));
  return project_local_contribution<S>(size, *map, *local);
}

template <class S>
std::vector<DeltaRow<S>> rows_of(const AssemblyDelta<S>& delta) {
  return {delta.rows().begin(), delta.rows().end()};
}

TEST(LocalContribution, ConstructionRefusals) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t columns;
    std::vector<double> matrix;
    std::vector<double> rhs;
    std::string refusal;
  };
  const std::string e = "error[ZT0805]: ";
  const std::vector<Case> cases = {
      {"no rows", 0, 1, {}, {}, e + "local contribution requires at least one row"},
      {"overflow", 2, kMax, {}, {0, 0}, e + "local contribution matrix dimensions overflow usize"},
      {"short matrix",
       2,
       2,
       {1, 2, 3},
       {0, 0},
       e + "local contribution shape is 2x2 with 3 matrix and 2 rhs entries"},
      {"long rhs",
       1,
       0,
       {},
       {0, 0},
       e + "local contribution shape is 1x0 with 0 matrix and 2 rhs entries"},
      {"infinite matrix", 1, 1, {kInf}, {0}, e + "local contribution entries must all be finite"},
      {"NaN rhs", 1, 1, {0}, {std::nan("")}, e + "local contribution entries must all be finite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(new_local_contribution<double>(c.rows, c.columns, c.matrix, c.rhs)),
              c.refusal)
        << c.name;
  }
  EXPECT_EQ(failure(new_local_contribution<double>(1, 0, {}, {1})), "ok");
  EXPECT_EQ(failure(new_local_contribution<Complex>(1, 1, {{0, kInf}}, {{0, 0}})),
            e + "local contribution entries must all be finite");
}

TEST(Projection, FixedColumnsMoveToTheRightHandSide) {
  // [[2, 3]] with rhs [5]: column 1 is fixed to 1.0.
  auto delta = project<double>(4, {0}, {Free{0}, Fixed<double>{1.0}}, 1, 2, {2, 3}, {5});
  ASSERT_TRUE(delta) << failure(delta);
  EXPECT_EQ(delta->size(), 4u);
  EXPECT_EQ(rows_of(*delta), (std::vector<DeltaRow<double>>{{0, {{0, 2.0}}, 2.0}}));

  // Every row fixed: no rows at all.
  auto dropped = project<double>(4, {std::nullopt, std::nullopt}, {Free{0}}, 2, 1, {1, 2}, {3, 4});
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->rows().empty());
}

TEST(Projection, SumsInLocalOrderAndKeepsZeroRows) {
  // Rows 0..2 all land on global row 1, columns 0 and 2 on global column 3:
  // 2^53 + 1 rounds back to 2^53, so only local order gives 0 there. Row 3
  // lands on global row 0 with nothing but zeros.
  auto delta = project<double>(4, {1, 1, 1, 0}, {Free{3}, Free{0}, Free{3}}, 4, 3,
                               {kTwo53, 5, 0, 1, 6, 0, -kTwo53, 7, 0, 0, 0, 0}, {1, 2, 3, 0});
  ASSERT_TRUE(delta) << failure(delta);
  EXPECT_EQ(rows_of(*delta), (std::vector<DeltaRow<double>>{
                                 {0, {{0, 0.0}, {3, 0.0}}, 0.0},
                                 {1, {{0, 18.0}, {3, 0.0}}, 6.0},
                             }));

  // Within a row the right-hand side comes first, then the columns in
  // ascending order: 1 + 2^53 - 2^53 is 0, where any other order gives 1.
  auto fixed =
      project<double>(2, {0}, {Fixed<double>{-kTwo53}, Fixed<double>{kTwo53}}, 1, 2, {1, 1}, {1});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(rows_of(*fixed), (std::vector<DeltaRow<double>>{{0, {}, 0.0}}));
}

TEST(Projection, Refusals) {
  const std::string e = "error[ZT0806]: ";
  EXPECT_EQ(failure(project<double>(0, {0}, {Free{0}}, 1, 1, {1}, {1})),
            e + "an assembly delta requires a nonempty target");
  EXPECT_EQ(
      failure(project<double>(4, {0, 1}, {Free{0}, Free{1}, Free{2}}, 2, 2, {1, 1, 1, 1}, {1, 1})),
      e + "assembly map is 2x3 but local contribution is 2x2");
  EXPECT_EQ(failure(project<double>(4, {0}, {Free{0}, Free{4}}, 1, 2, {1, 1}, {1})),
            e + "global degree of freedom 4 is outside system size 4");
  // Equations are checked before unknowns, even when a dropped row comes
  // first.
  EXPECT_EQ(failure(project<double>(4, {std::nullopt, 7}, {Free{9}}, 2, 1, {1, 1}, {1, 1})),
            e + "global degree of freedom 7 is outside system size 4");
  const std::string overflow = e + "sparse assembly produced a non-finite projected value";
  EXPECT_EQ(failure(project<double>(4, {0, 0}, {Free{1}}, 2, 1, {1e308, 1e308}, {0, 0})), overflow);
  EXPECT_EQ(failure(project<double>(4, {0}, {Fixed<double>{10}}, 1, 1, {1e308}, {0})), overflow);
  EXPECT_EQ(
      failure(project<Complex>(4, {0}, {Fixed<Complex>{{0, 10}}}, 1, 1, {{0, 1e308}}, {{0, 0}})),
      overflow);
}

TEST(Projection, ComplexFixedColumn) {
  // rhs = (1 + i) - (2 + i)(3 - 2i) = (1 + i) - (8 - i) = -7 + 2i.
  auto delta = project<Complex>(2, {1}, {Fixed<Complex>{{3, -2}}, Free{0}}, 1, 2, {{2, 1}, {0, -1}},
                                {{1, 1}});
  ASSERT_TRUE(delta) << failure(delta);
  EXPECT_EQ(rows_of(*delta), (std::vector<DeltaRow<Complex>>{{1, {{0, {0, -1}}}, {-7, 2}}}));
}

TEST(Projection, RestrictRowsKeepsDeltaOrder) {
  auto delta = project<double>(5, {4, 0, 2}, {Free{1}, Fixed<double>{1}}, 3, 2, {1, 2, 3, 4, 5, 6},
                               {1, 1, 1});
  ASSERT_TRUE(delta);
  const auto kept = restrict_delta_rows(delta->rows(), std::set<DofId>{4, 0, 3});
  EXPECT_EQ(kept, (std::vector<DeltaRow<double>>{{0, {{1, 3.0}}, 1.0 - 4.0},
                                                 {4, {{1, 1.0}}, 1.0 - 2.0}}));
}

}  // namespace
}  // namespace zentar::assembly
