#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace zentar::json {
namespace {

std::string reader_error(std::string_view text) {
  auto value = parse_json(text);
  return value ? std::string("<parsed>") : value.error().message;
}

TEST(JsonReader, RefusesMalformedTextWithItsPosition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"  \n ", "EOF while parsing a value at line 2 column 2"},
      {"nul", "expected value at line 1 column 1"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"\"ab", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 14"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 8"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"1e", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[]\n\n]", "trailing characters at line 3 column 1"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(reader_error(text), expected) << text;
}

TEST(JsonReader, NumbersKeepHowTheyWereWritten) {
  auto value = parse_json(
      "[0, -0, 18446744073709551615, 18446744073709551616, "
      "-9223372036854775808, -9223372036854775809, 1.0, 2e0, -0.0, 1e-400]");
  ASSERT_TRUE(value.has_value()) << value.error().message;
  const auto e = value->elements();
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[0].number_kind(), JsonNumberKind::Unsigned);
  EXPECT_EQ(e[1].number_kind(), JsonNumberKind::Unsigned);  // "-0" is the integer zero
  EXPECT_EQ(e[1].as_unsigned(), 0u);
  EXPECT_EQ(e[2].as_unsigned(), 18446744073709551615u);
  EXPECT_EQ(e[3].number_kind(), JsonNumberKind::Float);
  EXPECT_EQ(e[3].as_double(), 18446744073709551616.0);
  EXPECT_EQ(e[4].number_kind(), JsonNumberKind::Negative);
  EXPECT_EQ(e[4].as_negative(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(e[5].number_kind(), JsonNumberKind::Float);
  EXPECT_EQ(e[6].number_kind(), JsonNumberKind::Float);
  EXPECT_EQ(e[7].as_double(), 2.0);
  EXPECT_TRUE(std::signbit(e[8].as_double()));
  EXPECT_EQ(e[9].as_double(), 0.0);
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  auto value = parse_json(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00)"
                          "\xc3\xa9\"");
  ASSERT_TRUE(value.has_value()) << value.error().message;
  EXPECT_EQ(value->as_string(), "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xc3\xa9");
}

TEST(JsonReader, ObjectsKeepOrderRepeatsAndPositions) {
  auto value = parse_json("{\"b\": 1,\n  \"a\": [true], \"b\": null}");
  ASSERT_TRUE(value.has_value());
  ASSERT_EQ(value->member_count(), 3u);
  EXPECT_EQ(value->member_name(0), "b");
  EXPECT_EQ(value->member_name(1), "a");
  EXPECT_EQ(value->member_name(2), "b");
  EXPECT_EQ(value->member_position(1), (JsonPosition{2, 3}));
  EXPECT_EQ(value->member_value(1).position(), (JsonPosition{2, 8}));
  EXPECT_EQ(value->member_value(2).kind(), JsonKind::Null);
}

TEST(JsonReader, NestingBeyondTheReaderLimitIsRefused) {
  const std::string ok(kJsonReaderMaxNesting, '[');
  EXPECT_EQ(reader_error(ok + std::string(kJsonReaderMaxNesting, ']')), "<parsed>");
  const std::string deep(kJsonReaderMaxNesting + 1, '[');
  EXPECT_EQ(reader_error(deep), "recursion limit exceeded at line 1 column " +
                                    std::to_string(kJsonReaderMaxNesting + 1));
}

TEST(JsonReader, CanonicalTextRoundTrips) {
  const std::string text =
      R"({"a":[0.1,-2.0,1e+16,5e-324,18446744073709551615,-1],"b":"\u0001\"","c":{}})";
  auto value = parse_json(text);
  ASSERT_TRUE(value.has_value());
  std::string out;
  write_json_value(*value, out);
  EXPECT_EQ(out, text);
}

TEST(JsonReader, DiagnosticCarriesThePrefix) {
  const auto diagnostic = json_read_diagnostic(
      "invalid resolved array JSON: ", JsonReadError{"trailing characters at line 1 column 3"});
  EXPECT_EQ(diagnostic.code.text(), "ZT0901");
  EXPECT_EQ(diagnostic.message,
            "invalid resolved array JSON: trailing characters at line 1 column 3");
}

}  // namespace
}  // namespace zentar::json
