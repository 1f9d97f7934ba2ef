#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace zentar::json {
namespace {

TEST(JsonWriter, FloatsUseTheShortestRoundTripForm) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {-2.0, "-2.0"},
      {1200.0, "1200.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.00123, "0.00123"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-7"},
      {-2.5e20, "-2.5e+20"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    write_json_f64(value, out);
    EXPECT_EQ(out, expected) << value;
  }
}

TEST(JsonWriter, StringsEscapeOnlyQuoteBackslashAndControlBytes) {
  std::string out;
  write_json_string("a\"b\\c\b\t\n\f\r\x01\x1f/\xc3\xa9\x7f", out);
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f/\xc3\xa9\x7f\"");
}

TEST(JsonWriter, DimensionExponentsArePairs) {
  core::DimExponents dim;
  dim.values[1] = {1, 1};
  dim.values[2] = {-1, 2};
  std::string out;
  write_dimension_exponents(dim, out);
  EXPECT_EQ(out, "[[0,1],[1,1],[-1,2],[0,1],[0,1],[0,1],[0,1]]");
}

TEST(JsonWriter, FreeValuesSortObjectMembersByName) {
  auto value = parse_json(R"({"b":1,"a":[2.5,-3,null,true,"x"],"B":{"z":{},"y":[]}})");
  ASSERT_TRUE(value.has_value());
  std::string out;
  write_json_value(*value, out);
  EXPECT_EQ(out, R"({"B":{"y":[],"z":{}},"a":[2.5,-3,null,true,"x"],"b":1})");
}

}  // namespace
}  // namespace zentar::json
