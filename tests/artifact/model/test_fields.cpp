#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "artifact/model/fields.hpp"
#include "core/diagnostic.hpp"

namespace zentar::artifact {
namespace {

// A record with a nested writer that can fail, for the error path.
struct Probe {
  int id = 0;
};

WriteResult write_wire(std::string& out, const Probe& probe) {
  if (probe.id == 3) return std::unexpected(core::new_error_diagnostic("ZT0901", "probe 3"));
  RecordWriter writer(out);
  ZT_TRY_VOID(writer.write_field("id", probe.id));
  return writer.finish();
}

enum class Side : std::uint8_t { Lower, Upper };

void write_wire(std::string& out, Side side) {
  write_json_string(side == Side::Lower ? "lower" : "upper", out);
}

TEST(RecordWriterTest, WritesEveryValueForm) {
  std::string out;
  RecordWriter writer(out);
  writer.write_tag("kind", "probe");
  ASSERT_TRUE(writer.write_field("u64", std::numeric_limits<std::uint64_t>::max()));
  ASSERT_TRUE(writer.write_field("i64", std::numeric_limits<std::int64_t>::min()));
  ASSERT_TRUE(writer.write_field("i32", std::numeric_limits<std::int32_t>::min()));
  ASSERT_TRUE(writer.write_field("u16", std::uint16_t{65535}));
  ASSERT_TRUE(writer.write_field("order", std::pair<std::uint8_t, std::uint8_t>{0, 255}));
  ASSERT_TRUE(writer.write_field("flag", false));
  ASSERT_TRUE(writer.write_field("text", "a\"b"));
  ASSERT_TRUE(writer.write_field("name", std::string("n")));
  ASSERT_TRUE(writer.write_field("extent", std::optional<std::uint32_t>{}));
  ASSERT_TRUE(writer.write_field("limits", std::optional<std::pair<std::uint32_t, std::uint32_t>>(
                                               std::pair<std::uint32_t, std::uint32_t>{1, 2})));
  ASSERT_TRUE(writer.write_field("empty", std::vector<std::uint32_t>{}));
  ASSERT_TRUE(writer.write_field("nested", std::vector<std::vector<std::uint64_t>>{{}}));
  ASSERT_TRUE(
      writer.write_field("dense", std::vector<std::array<double, 2>>{
                                      {1.0, 0.0}, {0.0, std::numeric_limits<double>::infinity()}}));
  ASSERT_TRUE(writer.write_field("side", std::optional<Side>(Side::Upper)));
  ASSERT_TRUE(writer.write_field("no_side", std::optional<Side>{}));
  ASSERT_TRUE(writer.write_field("probes", std::vector<Probe>{{1}, {2}}));
  ASSERT_TRUE(writer.write_field_with("custom", [](std::string& o) { o += "7"; }));
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(out, R"({"kind":"probe","u64":18446744073709551615,"i64":-9223372036854775808,)"
                 R"("i32":-2147483648,"u16":65535,"order":[0,255],"flag":false,"text":"a\"b",)"
                 R"("name":"n","extent":null,"limits":[1,2],"empty":[],"nested":[[]],)"
                 R"("dense":[[1.0,0.0],[0.0,null]],"side":"upper","no_side":null,)"
                 R"("probes":[{"id":1},{"id":2}],"custom":7})");
}

TEST(RecordWriterTest, NestedErrorStopsWritingAtOnce) {
  std::string out;
  RecordWriter writer(out);
  const auto result = writer.write_field("probes", std::vector<Probe>{{1}, {2}, {3}, {4}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "probe 3");
  EXPECT_EQ(out, R"({"probes":[{"id":1},{"id":2},)");

  std::string tuple_out;
  const auto tuple_result = write_value(tuple_out, std::pair<Probe, Probe>{{3}, {1}});
  ASSERT_FALSE(tuple_result.has_value());
  EXPECT_EQ(tuple_out, "[");
}

}  // namespace
}  // namespace zentar::artifact
