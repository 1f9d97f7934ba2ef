#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/record_reader.hpp"

namespace zentar::json {
namespace {

// Small shapes in the manner of the wire records: a plain record and a
// tagged record with a unit kind.
constexpr std::array<std::string_view, 3> kQuantityMembers = {"value", "dimension", "note"};
constexpr RecordShape kQuantity{"WireSample", kQuantityMembers};

struct Sample {
  double value = 0.0;
  WireDimension dimension{};
  std::optional<std::string> note;
};

ReadResult<Sample> read_sample(const JsonValue& json) {
  const auto fields = ZT_TRY(RecordFields::open(json, kQuantity));
  Sample out;
  out.value = ZT_TRY(fields.read("value", read_f64));
  out.dimension = ZT_TRY(fields.read("dimension", read_dimension));
  out.note = ZT_TRY(fields.read_optional("note", read_string));
  return out;
}

constexpr std::array<std::string_view, 1> kTagMembers = {"tag"};
constexpr std::array<std::string_view, 1> kValuesMembers = {"values"};
constexpr std::array<KindShape, 3> kPayloadKinds = {{
    {"Zero", "zero", {}},
    {"Enum", "enum", kTagMembers},
    {"Integer", "integer", kValuesMembers},
}};
constexpr TaggedShape kPayload{"WirePayload", "kind", kPayloadKinds};

struct Payload {
  std::size_t kind = 0;
  std::uint32_t tag = 0;
  std::vector<std::int64_t> values;
};

ReadResult<Payload> read_payload(const JsonValue& json) {
  const auto tagged = ZT_TRY(open_tagged(json, kPayload));
  Payload out;
  out.kind = tagged.kind;
  if (tagged.kind == 1) {
    out.tag = ZT_TRY(tagged.fields.read("tag", read_u32));
  }
  if (tagged.kind == 2) {
    out.values = ZT_TRY(
        tagged.fields.read("values", [](const JsonValue& v) { return read_vector(v, read_i64); }));
  }
  return out;
}

template <class F>
std::string error_of(std::string_view text, F&& read) {
  auto result = read_json_document(text, read);
  return result ? std::string("<read>") : result.error().message;
}

constexpr std::string_view kDim = "[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";

TEST(RecordReading, PlainRecordAcceptsMembersInAnyOrder) {
  const std::string text =
      std::string(R"({"dimension":)") + std::string(kDim) + R"(,"note":null,"value":2})";
  auto sample = read_json_document(text, read_sample);
  ASSERT_TRUE(sample.has_value()) << sample.error().message;
  EXPECT_EQ(sample->value, 2.0);
  EXPECT_EQ(sample->dimension[1], (std::array<std::int32_t, 2>{1, 1}));
  EXPECT_FALSE(sample->note.has_value());

  // An absent optional member reads as null; the array form is positional.
  auto positional = read_json_document("[1.5," + std::string(kDim) + ",\"n\"]", read_sample);
  ASSERT_TRUE(positional.has_value()) << positional.error().message;
  EXPECT_EQ(positional->note, std::optional<std::string>("n"));
}

TEST(RecordReading, PlainRecordRefusals) {
  const std::string dim(kDim);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("x")", R"(invalid type: string "x", expected struct WireSample at line 1 column 1)"},
      {"7", "invalid type: integer `7`, expected struct WireSample at line 1 column 1"},
      {R"({"value":1,"dimension":)" + dim + R"(,"extra":0})",
       "unknown field `extra`, expected one of `value`, `dimension`, `note` at line 1 column 68"},
      {R"({"value":1,"value":2})", "duplicate field `value` at line 1 column 12"},
      {R"({"dimension":)" + dim + "}", "missing field `value` at line 1 column 1"},
      {R"({"value":"1","dimension":)" + dim + "}",
       R"(invalid type: string "1", expected f64 at line 1 column 10)"},
      {R"({"value":1,"dimension":[[0,1]]})",
       "invalid length 1, expected an array of length 7 at line 1 column 24"},
      {R"({"value":1,"dimension":[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 61"},
      {R"({"value":1,"dimension":[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0,2147483648]]})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 64"},
      {R"({"value":1,"dimension":{}})",
       "invalid type: map, expected an array of length 7 at line 1 column 24"},
      {"[1]", "invalid length 1, expected struct WireSample with 3 elements at line 1 column 1"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(error_of(text, read_sample), expected) << text;
}

TEST(RecordReading, TaggedRecordFindsItsTagAnywhere) {
  auto tagged = read_json_document(R"({"values":[1,-2],"kind":"integer"})", read_payload);
  ASSERT_TRUE(tagged.has_value()) << tagged.error().message;
  EXPECT_EQ(tagged->kind, 2u);
  EXPECT_EQ(tagged->values, (std::vector<std::int64_t>{1, -2}));

  // A unit kind reads and discards the members beside its tag.
  auto unit = read_json_document(R"({"kind":"zero","values":[[1,0]],"other":{}})", read_payload);
  ASSERT_TRUE(unit.has_value()) << unit.error().message;
  EXPECT_EQ(unit->kind, 0u);

  // The array form: the tag first, then the kind's members.
  auto positional = read_json_document(R"(["enum",4])", read_payload);
  ASSERT_TRUE(positional.has_value()) << positional.error().message;
  EXPECT_EQ(positional->tag, 4u);
}

TEST(RecordReading, TaggedRecordRefusals) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3",
       "invalid type: integer `3`, expected internally tagged enum WirePayload at line 1 column 1"},
      {R"({"tag":1})", "missing field `kind` at line 1 column 1"},
      {R"({"kind":"enum","kind":"enum","tag":1})", "duplicate field `kind` at line 1 column 16"},
      {R"({"kind":"dense"})",
       "unknown variant `dense`, expected one of `zero`, `enum`, `integer` at line 1 column 9"},
      {R"({"kind":5})",
       "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {R"({"kind":"enum"})", "missing field `tag` at line 1 column 1"},
      {R"({"kind":"enum","tag":1,"tag":2})", "duplicate field `tag` at line 1 column 24"},
      {R"({"kind":"enum","tag":1,"values":[]})",
       "unknown field `values`, expected `tag` at line 1 column 24"},
      {R"({"kind":"enum","tag":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {R"({"kind":"integer","values":{}})",
       "invalid type: map, expected a sequence at line 1 column 28"},
      {R"({"kind":"integer","values":[1.5]})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 29"},
      {"[]", "invalid length 0, expected internally tagged enum WirePayload at line 1 column 1"},
      {R"(["enum"])",
       "invalid length 0, expected struct variant WirePayload::Enum with 1 elements at line 1 "
       "column 1"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(error_of(text, read_payload), expected) << text;
}

TEST(RecordReading, UntaggedMismatchNamesTheRecordAtTheValue) {
  EXPECT_EQ(
      untagged_mismatch("WireResolvedArrayV1", {1, 1}).message,
      "data did not match any variant of untagged enum WireResolvedArrayV1 at line 1 column 1");
}

TEST(RecordReading, UnknownNameListsFollowTheirCount) {
  const JsonPosition at{2, 5};
  constexpr std::array<std::string_view, 2> two = {"kind", "index"};
  EXPECT_EQ(unknown_field("x", {}, at).message,
            "unknown field `x`, there are no fields at line 2 column 5");
  EXPECT_EQ(unknown_field("x", two, at).message,
            "unknown field `x`, expected `kind` or `index` at line 2 column 5");
  EXPECT_EQ(unknown_variant("x", {}, at).message,
            "unknown variant `x`, there are no variants at line 2 column 5");
  EXPECT_EQ(struct_variant_text("WireExpressionNode", "PowI"),
            "struct variant WireExpressionNode::PowI");
  EXPECT_EQ(unit_variant_text("WireClockKind", "Inherited"),
            "unit variant WireClockKind::Inherited");
}

TEST(RecordReading, PlainValueReadersCheckRangeAndKind) {
  struct Case {
    std::string text;
    ReadResult<std::uint64_t> (*read)(const JsonValue&);
    std::string expected;
  };
  const auto widen = []<auto F>() {
    return +[](const JsonValue& v) -> ReadResult<std::uint64_t> {
      auto r = F(v);
      if (!r) return std::unexpected(r.error());
      return static_cast<std::uint64_t>(*r);
    };
  };
  const auto u8 = widen.template operator()<read_u8>();
  const auto u16 = widen.template operator()<read_u16>();
  const auto u32 = widen.template operator()<read_u32>();
  const auto i32 = widen.template operator()<read_i32>();
  const auto nonzero = widen.template operator()<read_nonzero_u32>();
  const std::vector<Case> cases = {
      {"255", u8, "<read>"},
      {"256", u8, "invalid value: integer `256`, expected u8 at line 1 column 1"},
      {"65535", u16, "<read>"},
      {"65536", u16, "invalid value: integer `65536`, expected u16 at line 1 column 1"},
      {"-1", u32, "invalid value: integer `-1`, expected u32 at line 1 column 1"},
      {"1.0", u32, "invalid type: floating point `1.0`, expected u32 at line 1 column 1"},
      {"true", u32, "invalid type: boolean `true`, expected u32 at line 1 column 1"},
      {"null", u32, "invalid type: null, expected u32 at line 1 column 1"},
      {"-2147483648", i32, "<read>"},
      {"-2147483649", i32, "invalid value: integer `-2147483649`, expected i32 at line 1 column 1"},
      {"2147483648", i32, "invalid value: integer `2147483648`, expected i32 at line 1 column 1"},
      {"0", nonzero, "invalid value: integer `0`, expected a nonzero u32 at line 1 column 1"},
      {"[]", read_u64, "invalid type: sequence, expected u64 at line 1 column 1"},
      {"18446744073709551616", read_u64,
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text, c.read), c.expected) << c.text;

  const auto bad_bool = error_of("1", read_bool);
  EXPECT_EQ(bad_bool, "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(
      error_of("[1]", [](const JsonValue& v) { return read_fixed(v, 2, "a tuple of size 2"); }),
      "invalid length 1, expected a tuple of size 2 at line 1 column 1");
  EXPECT_EQ(error_of("0",
                     [](const JsonValue& v) {
                       auto r = read_unit(v);
                       return r ? ReadResult<int>(0) : std::unexpected(r.error());
                     }),
            "invalid type: integer `0`, expected unit at line 1 column 1");
  constexpr std::array<std::string_view, 2> sides = {"lower", "upper"};
  EXPECT_EQ(error_of(R"("middle")", [&](const JsonValue& v) { return read_spelling(v, sides); }),
            "unknown variant `middle`, expected `lower` or `upper` at line 1 column 1");
}

TEST(RecordReading, FreeJsonValuesAreHeldSortedAndWithoutRepeats) {
  auto value = read_json_document(R"({"b":{"d":1,"c":2},"a":[{"y":0,"x":0}]})", read_free_json);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->member_name(0), "a");
  EXPECT_EQ(value->member_value(1).member_name(0), "c");
  EXPECT_EQ(value->member_value(0).elements()[0].member_name(0), "x");
  EXPECT_EQ(error_of(R"({"b":1,"a":{"x":1,"y":2,"x":3}})", read_free_json),
            "duplicate field `x` at line 1 column 25");
}

}  // namespace
}  // namespace zentar::json
