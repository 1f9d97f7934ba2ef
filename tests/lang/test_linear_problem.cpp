#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/parser/linear_problem.hpp"

namespace zentar::lang {
namespace {

using core::OperatorProperty;

struct Shape final : DynLinearOperator {
  std::size_t rows = 0;
  std::size_t columns = 0;
  Shape(std::size_t r, std::size_t c) : rows(r), columns(c) {}
  std::size_t row_count() const override { return rows; }
  std::size_t column_count() const override { return columns; }
};

struct Csr final : CapturedCsrSource {
  std::size_t rows = 0;
  std::size_t columns = 0;
  OperatorProperty kind = OperatorProperty::General;
  Csr(std::size_t r, std::size_t c, OperatorProperty p) : rows(r), columns(c), kind(p) {}
  std::size_t row_count() const override { return rows; }
  std::size_t column_count() const override { return columns; }
  OperatorProperty property() const override { return kind; }
};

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
  EXPECT_EQ(problem->property, OperatorProperty::Symmetric);
}

TEST(LinearProblem, OrientedAgreesWithItsSource) {
  const std::vector<double> rhs{1.0, 2.0};
  const std::string dimensions =
      "ZT0802 oriented canonical action and captured CSR source must have identical dimensions";
  EXPECT_EQ(
      outcome(new_oriented_linear_problem(Shape(2, 2), Csr(2, 3, OperatorProperty::General), rhs)),
      dimensions);
  EXPECT_EQ(
      outcome(new_oriented_linear_problem(Shape(3, 2), Csr(2, 2, OperatorProperty::General), rhs)),
      dimensions);
  // The source's property decides, and the inner failure is passed on unchanged.
  EXPECT_EQ(outcome(new_oriented_linear_problem(Shape(2, 2), Csr(2, 2, OperatorProperty::Hermitian),
                                                rhs)),
            "ZT0807 operator property is incompatible with the mathematical scalar domain");
  EXPECT_EQ(
      outcome(new_oriented_linear_problem(Shape(0, 0), Csr(0, 0, OperatorProperty::General), {})),
      "ZT0802 a linear solve requires a nonempty square operator");

  const Shape op(2, 2);
  const Csr source(2, 2, OperatorProperty::SymmetricPositiveDefinite);
  const auto oriented = new_oriented_linear_problem(op, source, rhs);
  ASSERT_TRUE(oriented);
  EXPECT_EQ(oriented->source, &source);
  EXPECT_EQ(oriented->problem.property, OperatorProperty::SymmetricPositiveDefinite);
}

}  // namespace
}  // namespace zentar::lang
