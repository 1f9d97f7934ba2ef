#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/csr.hpp"
#include "solver/problem_validation.hpp"

namespace zentar::solver {
namespace {

using core::OperatorProperty;

// An operator of any shape; only its shape is validated.
struct Shape final : LinearOperator {
  std::size_t rows = 0;
  std::size_t columns = 0;
  Shape(std::size_t r, std::size_t c) : rows(r), columns(c) {}
  std::size_t row_count() const override { return rows; }
  std::size_t column_count() const override { return columns; }
  core::Expected<void> apply(std::span<const double>, std::span<double>) const override {
    return {};
  }
};

// The 2x2 identity captured with `property`.
CanonicalCsrSystem identity(OperatorProperty property) {
  auto system =
      capture_canonical_csr(CsrArrays{2, 2, {0, 1, 2}, {0, 1}, {1.0, 1.0}, {0.0, 0.0}}, property);
  EXPECT_TRUE(system);
  return *std::move(system);
}

// "" for success, else "CODE message".
template <class T>
std::string outcome(const core::Expected<T>& result) {
  if (result) return "";
  return std::string(result.error().code.text()) + " " + result.error().message;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LinearProblem, RefusalsInOrder) {
  struct Case {
    std::size_t rows, columns;
    std::vector<double> rhs;
    OperatorProperty property;
    std::string expected;
  };
  const std::string square = "ZT0802 a linear solve requires a nonempty square operator";
  const std::string scalar_domain =
      "ZT0807 operator property is incompatible with the mathematical scalar domain";
  const std::string finite = "ZT0802 right-hand side must contain finite values";
  const Case cases[] = {
      {0, 0, {}, OperatorProperty::General, square},
      {2, 3, {1, 2}, OperatorProperty::General, square},
      {3,
       3,
       {1, 2},
       OperatorProperty::Symmetric,
       "ZT0802 operator has 3 rows but the right-hand side has 2 values"},
      {3, 3, {1, 2, kNan}, OperatorProperty::General, finite},
      {1, 1, {-kInf}, OperatorProperty::General, finite},
      // The property is judged before any shape.
      {0, 0, {}, OperatorProperty::Hermitian, scalar_domain},
      {2, 2, {1, 2}, OperatorProperty::ComplexSymmetric, scalar_domain},
      {2, 2, {1, 2}, OperatorProperty::HermitianPositiveDefinite, scalar_domain},
      {2, 2, {1, 2}, OperatorProperty::SymmetricPositiveDefinite, ""},
      {2, 2, {1, 2}, OperatorProperty::SymmetricIndefinite, ""},
  };
  for (const Case& c : cases) {
    const Shape op(c.rows, c.columns);
    EXPECT_EQ(outcome(new_linear_problem(op, c.rhs, c.property)), c.expected)
        << c.rows << "x" << c.columns << " property " << static_cast<int>(c.property);
  }
}

TEST(LinearProblem, KeepsWhatItValidated) {
  const Shape op(2, 2);
  const std::vector<double> rhs{1.0, -0.0};
  const auto problem = new_linear_problem(op, rhs, OperatorProperty::Symmetric);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->op, &op);
  EXPECT_EQ(problem->rhs.data(), rhs.data());
  EXPECT_EQ(problem->rhs.size(), 2u);
  EXPECT_EQ(problem->properties, OperatorProperty::Symmetric);
  EXPECT_EQ(problem->captured, nullptr);
}

TEST(LinearProblem, OrientedAgreesWithItsSource) {
  const std::vector<double> rhs{1.0, 2.0};
  const std::string dimensions =
      "ZT0802 oriented canonical action and captured CSR source must have identical dimensions";
  const CanonicalCsrSystem general = identity(OperatorProperty::General);
  EXPECT_EQ(outcome(new_oriented_linear_problem(Shape(2, 3), general, rhs)), dimensions);
  EXPECT_EQ(outcome(new_oriented_linear_problem(Shape(3, 2), general, rhs)), dimensions);
  EXPECT_EQ(outcome(new_oriented_linear_problem(Shape(0, 0), general, {})), dimensions);
  // The inner failure is passed on unchanged.
  EXPECT_EQ(outcome(new_oriented_linear_problem(Shape(2, 2), general, std::vector<double>{1.0})),
            "ZT0802 operator has 2 rows but the right-hand side has 1 values");

  // The source's property decides.
  const Shape op(2, 2);
  const CanonicalCsrSystem source = identity(OperatorProperty::SymmetricPositiveDefinite);
  const auto oriented = new_oriented_linear_problem(op, source, rhs);
  ASSERT_TRUE(oriented);
  EXPECT_EQ(oriented->captured, &source);
  EXPECT_EQ(oriented->op, &op);
  EXPECT_EQ(oriented->properties, OperatorProperty::SymmetricPositiveDefinite);
}

}  // namespace
}  // namespace zentar::solver
