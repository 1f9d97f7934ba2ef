#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "json/decoder_limits.hpp"

namespace zentar::json {
namespace {

std::string message_of(const core::Expected<void>& result) {
  return result ? std::string("<ok>") : result.error().message;
}

TEST(DecoderLimitsTest, CountsEqualToTheLimitPass) {
  EXPECT_TRUE(check_decoder_count("literal component payload", 1000000, 1000000));
  const auto over = check_decoder_count("literal component payload", 1000001, 1000000);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code.text(), "ZT0901");
  EXPECT_EQ(over.error().message,
            "literal component payload count 1000001 exceeds decoder limit 1000000");

  EXPECT_EQ(add_decoder_count("expression-node count", 2, 3), std::size_t{5});
  const auto overflow =
      add_decoder_count("expression-node count", std::numeric_limits<std::size_t>::max(), 1);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "expression-node count overflows usize");
}

TEST(DecoderLimitsTest, PreScanChecksBytesThenNestingOutsideStrings) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[[1]]", "<ok>"},
      {"[[[1]]]", "artifact JSON nesting exceeds the 2 level decoder limit"},
      {R"([{"a":"[[[{{{"}])", "<ok>"},
      {R"([["\"[[["]])", "<ok>"},
      {R"(["\\",[[1]]])", "artifact JSON nesting exceeds the 2 level decoder limit"},
      {"[][][][]", "<ok>"},
      {"]]][[", "<ok>"},  // not parsed here: the reader refuses it
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(message_of(check_artifact_json_limits(text, 64, 2)), expected) << text;
  }
  EXPECT_EQ(message_of(check_artifact_json_limits("[1234]", 6, 1)), "<ok>");
  EXPECT_EQ(message_of(check_artifact_json_limits("[12345]", 6, 0)),
            "artifact has 7 bytes, exceeding the 6 byte decoder limit");
}

}  // namespace
}  // namespace zentar::json
