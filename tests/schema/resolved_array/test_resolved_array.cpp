#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.hpp"
#include "core/diagnostic.hpp"
#include "core/sha256.hpp"
#include "schema/resolved_array/resolved_array.hpp"

namespace zentar::schema {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ResolvedArray, ConstructorRefusals) {
  struct Case {
    std::vector<std::uint64_t> shape;
    std::vector<double> values;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{2, 3}, {1, 2, 3, 4, 5}, "resolved array shape requires 6 values, received 5"},
      {{}, {}, "resolved array shape must contain positive dimensions"},
      {{3, 0}, {}, "resolved array shape must contain positive dimensions"},
      // A non-finite value is reported before any shape fault.
      {{}, {1.0, kNaN}, "resolved f64 array values must all be finite"},
      {{1}, {-kInf}, "resolved f64 array values must all be finite"},
      {{std::uint64_t{1} << 32, std::uint64_t{1} << 32},
       {},
       "resolved array shape product overflows usize"},
      {{std::uint64_t{1} << 63, 1},
       {1.0},
       "resolved array shape requires 9223372036854775808 "
       "values, received 1"},
  };
  for (const Case& c : cases) {
    const auto result = new_resolved_f64_array(c.shape, c.values);
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error().code.text(), "ZT0901");
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().details, nullptr);
  }
}

TEST(ResolvedArray, NegativeZeroIsStoredAndWrittenAsZero) {
  const auto array = new_resolved_f64_array({2}, {-0.0, 2.0});
  ASSERT_TRUE(array.has_value());
  EXPECT_FALSE(std::signbit(array->values[0]));
  const auto json = write_resolved_array_json(*array);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
                   R"("scalar":"f64","shape":[2],"values":[0.0,2.0]})");
}

TEST(ResolvedArray, GoldenJsonAndDigest) {
  struct Case {
    std::vector<std::uint64_t> shape;
    std::vector<double> values;
    std::string json;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {{1},
       {1.5},
       R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
       R"("scalar":"f64","shape":[1],"values":[1.5]})",
       "0057328993c96a0c4cddd08c0c77f2bb8a6d149f16e1cced6c55f9bee61a748b"},
      {{2, 2},
       {273.15, 1.0, 0.0, 1e-6},
       R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
       R"("scalar":"f64","shape":[2,2],"values":[273.15,1.0,0.0,1e-6]})",
       "a4da0417810ba2739039b4291df422046b645aa82d2da2722a5707edb913f371"},
  };
  for (const Case& c : cases) {
    const auto array = new_resolved_f64_array(c.shape, c.values);
    ASSERT_TRUE(array.has_value());
    const auto json = write_resolved_array_json(*array);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(*json, c.json);
    const auto digest = resolved_array_digest(*array);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(core::hex_lower(*digest), c.digest);
  }
}

TEST(ResolvedArray, HandBuiltNonFiniteArrayIsNotWritten) {
  const ResolvedF64Array broken{{1}, {kNaN}};
  const auto json = write_resolved_array_json(broken);
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().code.text(), "ZT0901");
  EXPECT_EQ(json.error().message.rfind("cannot serialize resolved array: ", 0), 0u);
  const auto digest = resolved_array_digest(broken);
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error(), json.error());
}

TEST(ResolvedArray, CanonicalNumberForm) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0.0, "0.0"},
      {1.0, "1.0"},
      {2.0, "2.0"},
      {12.0, "12.0"},
      {1200.0, "1200.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-7, "-2.5e-7"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {-1.25, "-1.25"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {123456789012345.67, "123456789012345.67"},
  };
  for (const Case& c : cases) {
    std::string out;
    json::write_json_f64(c.value, out);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(ResolvedArray, DecoderReadsBothFormsBackFromTheirCanonicalText) {
  const ResolvedF64Array f64 = new_resolved_f64_array({2, 1}, {273.15, 1e-6}).value();
  const auto decoded = decode_resolved_array(write_resolved_array_json(f64).value(), {});
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(*decoded, DecodedResolvedArray(f64));
  EXPECT_EQ(resolved_array_digest(*decoded).value(), resolved_array_digest(f64).value());

  // The integer form: members in any order in, the canonical layout out.
  const auto u64 = decode_resolved_array(
      R"({"values":[7,18446744073709551615],"shape":[2],"scalar":"u64",)"
      R"("encoding":"zentar.canonical-json/v1","schema":"zentar.resolved-array/v1"})",
      {});
  ASSERT_TRUE(u64.has_value()) << u64.error().message;
  const ResolvedU64Array expected{{2}, {7, 18446744073709551615u}};
  EXPECT_EQ(*u64, DecodedResolvedArray(expected));
  EXPECT_EQ(write_resolved_array_json(expected).value(),
            R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
            R"("scalar":"u64","shape":[2],"values":[7,18446744073709551615]})");
}

// Each limit is inclusive and the caller's; the defaults are the decoder's
// own. (The property-table tests of the model envelope walk every refusal
// under that caller's lowered limits.)
TEST(ResolvedArray, DecoderLimits) {
  const auto document = [](std::string_view shape, std::string_view values) {
    return R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
           R"("scalar":"f64","shape":)" +
           std::string(shape) + R"(,"values":)" + std::string(values) + "}";
  };
  const std::string one = document("[1]", "[1.0]");
  struct Case {
    std::string text;
    ResolvedArrayDecodeLimits limits;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {one, {.byte_limit = one.size()}, ""},
      {one,
       {.byte_limit = one.size() - 1},
       "artifact has " + std::to_string(one.size()) + " bytes, exceeding the " +
           std::to_string(one.size() - 1) + " byte decoder limit"},
      {one, {.depth_limit = 2}, ""},
      {one, {.depth_limit = 1}, "artifact JSON nesting exceeds the 1 level decoder limit"},
      {document("[1,1,1,1,1,1,1,1]", "[1.0]"), {}, ""},
      {document("[1,1,1,1,1,1,1,1,1]", "[1.0]"), {},
       "resolved array rank count 9 exceeds decoder limit 8"},
      {document("[1,1,1]", "[1.0]"), {.rank_limit = 2},
       "resolved array rank count 3 exceeds decoder limit 2"},
      {document("[16000000]", "[]"), {}, "resolved array shape requires 16000000 values, received 0"},
      {document("[4000,4001]", "[]"), {},
       "resolved array scalar values count 16004000 exceeds decoder limit 16000000"},
      {document("[2,2]", "[1.0,2.0,3.0,4.0]"), {.value_limit = 3},
       "resolved array scalar values count 4 exceeds decoder limit 3"},
  };
  for (const Case& c : cases) {
    const auto result = decode_resolved_array(c.text, c.limits);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error().message;
      continue;
    }
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().code.text(), "ZT0901");
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace zentar::schema
