#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/operator_property.hpp"

namespace zentar::core {
namespace {

TEST(OperatorProperty, NamesInCodeOrder) {
  const std::string_view names[] = {
      "General",
      "Symmetric",
      "ComplexSymmetric",
      "Hermitian",
      "HermitianPositiveDefinite",
      "SymmetricPositiveDefinite",
      "SymmetricIndefinite",
  };
  for (std::size_t code = 0; code < std::size(names); ++code) {
    EXPECT_EQ(display_operator_property(static_cast<OperatorProperty>(code)), names[code]);
  }
}

TEST(OperatorProperty, StateJacobianPropertiesMustMatch) {
  EXPECT_TRUE(
      check_state_jacobian_properties(OperatorProperty::Hermitian, OperatorProperty::Hermitian)
          .has_value());

  const Expected<void> result = check_state_jacobian_properties(
      OperatorProperty::General, OperatorProperty::SymmetricPositiveDefinite);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().severity, Severity::Error);
  EXPECT_EQ(result.error().code, Code("ZT0704"));
  EXPECT_EQ(result.error().message,
            "requested state Jacobian properties SymmetricPositiveDefinite differ from canonical "
            "source properties General");
  EXPECT_EQ(result.error().details, nullptr);
}

TEST(OperatorProperty, ResidualNorm) {
  EXPECT_EQ(linearization_residual_norm(std::vector<double>{3.0, 4.0}).value(), 5.0);
  EXPECT_EQ(linearization_residual_norm({}).value(), 0.0);
  EXPECT_EQ(linearization_residual_norm(std::vector<double>{-2.0}).value(), 2.0);
}

TEST(OperatorProperty, ResidualNormSumsInListOrder) {
  // 1 + 1e-16 + ... rounds away each tiny term when the large one comes first, and
  // keeps them when the tiny ones accumulate first.
  std::vector<double> large_first{1.0};
  std::vector<double> large_last;
  for (int i = 0; i < 100; ++i) {
    large_first.push_back(1e-8);
    large_last.push_back(1e-8);
  }
  large_last.push_back(1.0);
  EXPECT_EQ(linearization_residual_norm(large_first).value(), 1.0);
  EXPECT_GT(linearization_residual_norm(large_last).value(), 1.0);
}

TEST(OperatorProperty, ResidualNormRefusesNonFiniteSums) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> cases[] = {
      {1e200, 1e200}, {nan}, {1.0, inf}, {-inf}, {1.7e308, 0.0},
  };
  for (const std::vector<double>& values : cases) {
    const Expected<double> result = linearization_residual_norm(values);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, Code("ZT0704"));
    EXPECT_EQ(result.error().message, "linearization residual norm overflowed");
    EXPECT_EQ(result.error().details, nullptr);
  }
}

}  // namespace
}  // namespace zentar::core
