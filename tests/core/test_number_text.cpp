#include "core/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zentar::core {
namespace {

using Mode = NumberTextMode;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string zeros(std::size_t n) {
  return std::string(n, '0');
}

// Every mode writes the same shortest digits; the table pins where the
// layouts part: the sign of zero, large integral values (fixed layout
// prints the exact binary value, the decimal layout the shortest digits
// then zeros), the exponent range of JSON and non-finite values.
TEST(NumberText, ModesLayOutTheShortestDigits) {
  struct Case {
    double value;
    std::string message;
    std::string source;
    std::string decimal;
    std::string json;
  };
  const std::string min_subnormal = "0." + zeros(323) + "5";
  const Case cases[] = {
      {0.0, "0", "0", "0", "0.0"},
      {-0.0, "-0", "-0", "-0", "-0.0"},
      {2.0, "2", "2", "2", "2.0"},
      {-2.5, "-2.5", "-2.5", "-2.5", "-2.5"},
      {0.1, "0.1", "0.1", "0.1", "0.1"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333", "0.3333333333333333",
       "0.3333333333333333"},
      {1e-5, "0.00001", "0.00001", "0.00001", "0.00001"},
      {1e-6, "0.000001", "0.000001", "0.000001", "1e-6"},
      {1.5e-7, "0.00000015", "0.00000015", "0.00000015", "1.5e-7"},
      {1e15, "1" + zeros(15), "1" + zeros(15), "1" + zeros(15), "1" + zeros(15) + ".0"},
      {1e16, "1" + zeros(16), "1" + zeros(16), "1" + zeros(16), "1e+16"},
      {-2.5e20, "-25" + zeros(19), "-25" + zeros(19), "-25" + zeros(19), "-2.5e+20"},
      {1e23, "99999999999999991611392", "99999999999999991611392", "1" + zeros(23), "1e+23"},
      {std::numeric_limits<double>::denorm_min(), min_subnormal, min_subnormal, min_subnormal,
       "5e-324"},
      {-std::numeric_limits<double>::denorm_min(), "-" + min_subnormal, "-" + min_subnormal,
       "-" + min_subnormal, "-5e-324"},
      {std::numeric_limits<double>::min(), "0." + zeros(307) + "22250738585072014",
       "0." + zeros(307) + "22250738585072014", "0." + zeros(307) + "22250738585072014",
       "2.2250738585072014e-308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "nan", "nan", "null"},
      {kInf, "inf", "inf", "inf", "null"},
      {-kInf, "-inf", "-inf", "-inf", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_text(c.value, Mode::Message), c.message) << c.value;
    EXPECT_EQ(number_text(c.value, Mode::Source), c.source) << c.value;
    EXPECT_EQ(number_text(c.value, Mode::Decimal), c.decimal) << c.value;
    EXPECT_EQ(number_text(c.value, Mode::Json), c.json) << c.value;
  }
}

TEST(NumberText, LargestFiniteReadsBackInEveryMode) {
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(number_text(max, Mode::Json), "1.7976931348623157e+308");
  EXPECT_EQ(number_text(max, Mode::Decimal), "17976931348623157" + zeros(292));
  for (const Mode mode : {Mode::Message, Mode::Source, Mode::Decimal}) {
    const std::string text = number_text(-max, mode);
    EXPECT_EQ(text.find_first_of("eE."), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), -max) << text;
  }
}

TEST(NumberText, AppendKeepsWhatIsThere) {
  std::string out = "x=";
  append_number_text(0.5, Mode::Json, out);
  EXPECT_EQ(out, "x=0.5");
}

}  // namespace
}  // namespace zentar::core
