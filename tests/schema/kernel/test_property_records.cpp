#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "pure_test_support.hpp"
#include "schema/kernel/property_table.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {
namespace {

using pure_test::scalar_definition;
using pure_test::unwrap;

PropertyRelease release_with(PropertyMeaning meaning) {
  PropertyRelease release;
  release.contract = "density";
  release.release = "water 20 °C";
  release.inputs = {"T"};
  release.derivatives = PropertyDerivativeProfile::FirstOpenIntervals;
  release.citation = "handbook";
  release.license = "CC-BY-4.0";
  release.meaning = std::move(meaning);
  return release;
}

TEST(PropertyRecords, ProfileTextForms) {
  struct Case {
    PropertyDerivativeProfile profile;
    std::string_view text;
  };
  for (const Case& c :
       {Case{PropertyDerivativeProfile::ValueOnly, "value_only"},
        Case{PropertyDerivativeProfile::FirstPartials, "first_partials"},
        Case{PropertyDerivativeProfile::FirstOpenIntervals, "first_open_intervals"}}) {
    EXPECT_EQ(property_derivative_profile_text(c.profile), c.text);
    EXPECT_EQ(parse_property_derivative_profile(c.text), c.profile);
  }
  EXPECT_EQ(parse_property_derivative_profile("Value_Only"), std::nullopt);
  EXPECT_EQ(parse_property_derivative_profile(""), std::nullopt);
  EXPECT_EQ(property_table_profile_text(PropertyTableProfile::PiecewiseAffineOpenIntervalsV1),
            "piecewise_affine_open_intervals_v1");
  EXPECT_EQ(parse_property_table_profile("piecewise_affine_open_intervals_v1"),
            PropertyTableProfile::PiecewiseAffineOpenIntervalsV1);
  EXPECT_EQ(parse_property_table_profile("piecewise_affine_open_intervals_v2"), std::nullopt);
}

TEST(PropertyRecords, CalculusAndDeepCopy) {
  const core::DimExponents kelvin = *core::dim_exponents_from_integers({0, 0, 0, 0, 1, 0, 0});
  const PureOperatorDefinition interpolant = scalar_definition(kelvin, false);
  const PureOperatorDefinition derivative = scalar_definition({}, true);
  AcceptedRealTable table{ResolvedF64Array{{2, 2}, {273.15, 1.0, 373.15, 0.95}},
                          kelvin,
                          core::DimExponents{},
                          PropertyTableProfile::PiecewiseAffineOpenIntervalsV1,
                          {ExactRational{280, 1}, ExactRational{370, 1}},
                          interpolant,
                          derivative};

  const PropertyRelease tabled = release_with(property_meaning::Table{table});
  ASSERT_NE(property_release_calculus(tabled), nullptr);
  EXPECT_EQ(*property_release_calculus(tabled), interpolant);

  const PropertyRelease analytic = release_with(property_meaning::Analytic{derivative});
  ASSERT_NE(property_release_calculus(analytic), nullptr);
  EXPECT_EQ(*property_release_calculus(analytic), derivative);

  EXPECT_EQ(property_release_calculus(release_with(property_meaning::Constant{})), nullptr);

  // A copy owns its table: changing it leaves the original as it was.
  PropertyRelease copy = tabled;
  EXPECT_EQ(copy, tabled);
  std::get<property_meaning::Table>(copy.meaning).table->array.values[1] = 2.0;
  copy.consumer = PropertyConsumer{"pipe", "rho"};
  EXPECT_NE(copy, tabled);
  EXPECT_EQ(std::get<property_meaning::Table>(tabled.meaning).table->array.values[1], 1.0);
  EXPECT_FALSE(tabled.consumer.has_value());
}

}  // namespace
}  // namespace zentar::schema
