#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/literal.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "json/record_reader.hpp"

namespace zentar::artifact {
namespace {

constexpr std::string_view kUlid = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
constexpr std::string_view kDimensionless = "[[0,1],[0,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";

core::Ulid ulid() {
  return *core::parse_canonical_ulid(kUlid);
}
const core::DimExponents kNone = core::DimExponents::dimensionless();

std::string write(const WireValueLiteral& literal) {
  std::string out;
  write_wire(out, literal);
  return out;
}

ReadResult<WireValueLiteral> read_text(std::string_view text) {
  return read_json_document(text, read_wire_value_literal);
}

// A literal record whose type is built from the parts given.
std::string literal_json(std::string_view domain, std::string_view shape, std::string_view basis,
                         std::string_view components, std::string_view frame = "invariant",
                         std::uint32_t array_rank = 0) {
  return std::string("{\"value_type\":{\"domain\":\"") + std::string(domain) +
         "\",\"dimension\":" + std::string(kDimensionless) + ",\"shape\":" + std::string(shape) +
         ",\"frame\":\"" + std::string(frame) + "\",\"array_rank\":" + std::to_string(array_rank) +
         ",\"basis\":" + std::string(basis) + "},\"components\":" + std::string(components) + "}";
}

constexpr std::string_view kOrdinary = "{\"kind\":\"ordinary\"}";

std::string index_basis(std::uint32_t extent) {
  return "{\"kind\":\"index\",\"set\":{\"kind\":\"index-set\",\"ulid\":\"" + std::string(kUlid) +
         "\"},\"extent\":" + std::to_string(extent) + "}";
}

std::string enum_basis(std::uint32_t count) {
  return "{\"kind\":\"enum\",\"definition\":{\"kind\":\"enum\",\"ulid\":\"" + std::string(kUlid) +
         "\"},\"count\":" + std::to_string(count) + "}";
}

const std::string kCounts =
    "{\"kind\":\"counts\",\"space\":{\"kind\":\"finite-space\",\"ulid\":\"" + std::string(kUlid) +
    "\"}}";

core::Expected<core::ValueLiteral> from_text(std::string_view text) {
  auto wire = read_text(text);
  if (!wire) return std::unexpected(core::new_error_diagnostic("ZT9999", wire.error().message));
  return value_literal_from_wire(std::move(*wire));
}

TEST(WireValueLiteral, WritesCanonicalPayloads) {
  const std::string type = std::string("{\"domain\":\"real\",\"dimension\":") +
                           std::string(kDimensionless) +
                           ",\"shape\":[],\"frame\":\"invariant\",\"array_rank\":0,\"basis\":{"
                           "\"kind\":\"ordinary\"}}";
  const auto zero =
      value_literal_to_wire(*core::value_literal_from_real(core::plain_real_type(kNone), 0.0));
  ASSERT_TRUE(zero);
  EXPECT_EQ(write(*zero), "{\"value_type\":" + type + ",\"components\":{\"kind\":\"zero\"}}");

  const auto half =
      value_literal_to_wire(*core::value_literal_from_real(core::plain_real_type(kNone), -0.5));
  EXPECT_EQ(write(*half), "{\"value_type\":" + type +
                              ",\"components\":{\"kind\":\"dense\",\"values\":[[-0.5,0.0]]}}");

  std::string out;
  write_wire(out, WireComponents{wire_components::Enum{4294967295u}});
  write_wire(out, WireComponents{wire_components::Boolean{false}});
  write_wire(out, WireComponents{wire_components::Integer{{-9223372036854775807 - 1, 0, 7}}});
  // A non-finite part is written `null`, which no reader takes back.
  write_wire(out, WireComponents{
                      wire_components::Dense{{{1e-6, std::numeric_limits<double>::infinity()}}}});
  EXPECT_EQ(out,
            "{\"kind\":\"enum\",\"tag\":4294967295}{\"kind\":\"boolean\",\"value\":false}"
            "{\"kind\":\"integer\",\"values\":[-9223372036854775808,0,7]}"
            "{\"kind\":\"dense\",\"values\":[[1e-6,null]]}");
}

TEST(WireValueLiteral, RoundTripsThroughBytes) {
  const core::ValueType complex =
      *core::new_value_type(core::ScalarDomain::Complex, kNone, {2}, true);
  core::ValueType enumeration;
  enumeration.scalar_domain = core::ScalarDomain::Enum;
  enumeration.meaning = core::meaning::Enum{core::EnumId{ulid()}, 3};
  core::ValueType index = core::plain_integer_type();
  index.meaning = core::meaning::Index{core::IndexSetId{ulid()}, 4};
  const core::ValueType vector = *core::new_value_type(core::ScalarDomain::Real, kNone, {3}, true);
  const std::vector<std::int64_t> counts_values = {0, 5};
  const std::vector<core::ComponentPair> complex_pairs = {{1.0, 0.0}, {0.0, -2.0}};
  const std::vector<core::ComponentPair> sparse_pairs = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 0.0}};

  const std::vector<core::ValueLiteral> literals = {
      *core::value_literal_from_components(complex, complex_pairs),
      *core::value_literal_from_components(vector, sparse_pairs),
      *core::value_literal_from_components(vector, std::vector<core::ComponentPair>(3, {0.0, 0.0})),
      core::value_literal_from_boolean(true),
      *core::value_literal_from_enum(enumeration, 2),
      *core::value_literal_from_integer(index, 3),
      *core::value_literal_from_integers(*core::counts_value_type(core::FiniteSpaceId{ulid()}, 2),
                                         counts_values),
      *core::value_literal_from_integer(core::plain_integer_type(), 0),
  };
  for (const core::ValueLiteral& literal : literals) {
    const auto wire = value_literal_to_wire(literal);
    ASSERT_TRUE(wire) << wire.error().message;
    const std::string bytes = write(*wire);
    const auto read = read_text(bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, *wire) << bytes;
    EXPECT_TRUE(check_wire_literal_limits(*read, model_envelope_limits())) << bytes;
    const auto back = value_literal_from_wire(*read);
    ASSERT_TRUE(back) << bytes << ": " << back.error().message;
    EXPECT_EQ(*back, literal) << bytes;
  }
  // Zero pairs around the one nonzero pair are kept.
  const auto sparse = *value_literal_to_wire(literals[1]);
  EXPECT_EQ(std::get<wire_components::Dense>(sparse.components).values.size(), 3u);
}

TEST(WireValueLiteral, PayloadRefusals) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[0,0]]}"),
       "all-zero literal requires compact zero payload"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[]}"),
       "all-zero literal requires compact zero payload"},
      {literal_json("integer", "[2]", kOrdinary, "{\"kind\":\"integer\",\"values\":[0,0]}",
                    "invariant", 1),
       "all-zero literal requires compact zero payload"},
      {literal_json("boolean", "[]", kOrdinary, "{\"kind\":\"zero\"}"),
       "Boolean requires an explicit truth payload"},
      {literal_json("enum", "[]", enum_basis(3), "{\"kind\":\"zero\"}"),
       "enum requires an explicit tag payload"},
      {literal_json("real", "[3]", kOrdinary,
                    "{\"kind\":\"dense\",\"values\":[[1,0],[-0.0,0],[2,0]]}", "spatial-cartesian"),
       "literal components require finite values and canonical positive zero"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,2]]}"),
       "a real mathematical type requires zero imaginary components"},
      {literal_json("real", "[2]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,0]]}",
                    "spatial-cartesian"),
       "component count must exactly match the mathematical type"},
      {literal_json("integer", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,0]]}"),
       "operation requires the exact admitted scalar domain, dimension and shape"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"integer\",\"values\":[1]}"),
       "operation requires the exact admitted scalar domain, dimension and shape"},
      {literal_json("integer", "[]", index_basis(4), "{\"kind\":\"integer\",\"values\":[4]}"),
       "count or index is outside its exact nonnegative range"},
      {literal_json("integer", "[1]", kCounts, "{\"kind\":\"integer\",\"values\":[-1]}"),
       "count or index is outside its exact nonnegative range"},
      {literal_json("enum", "[]", enum_basis(3), "{\"kind\":\"enum\",\"tag\":3}"),
       "count or index is outside its exact nonnegative range"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"enum\",\"tag\":0}"),
       "operation requires the exact admitted scalar domain, dimension and shape"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"boolean\",\"value\":true}"),
       "Boolean payload requires the exact Boolean scalar type"},
      // The type is converted before the payload is looked at.
      {literal_json("real", "[3]", kOrdinary, "{\"kind\":\"boolean\",\"value\":true}"),
       "mathematical type has inconsistent array and spatial axis roles"},
  };
  for (const Case& c : cases) {
    const auto literal = from_text(c.json);
    ASSERT_FALSE(literal) << c.json;
    EXPECT_EQ(literal.error().code.text(), "ZT0901") << c.json << ": " << literal.error().message;
    EXPECT_EQ(literal.error().message, c.message) << c.json;
  }

  // The reader takes no non-finite number; a literal built in memory with
  // one is refused by the conversion.
  WireValueLiteral nan;
  nan.value_type.domain = core::ScalarDomain::Complex;
  nan.components = wire_components::Dense{{{1.0, std::nan("")}}};
  EXPECT_EQ(value_literal_from_wire(std::move(nan)).error().message,
            "literal components require finite values and canonical positive zero");
}

TEST(WireValueLiteral, PayloadAcceptance) {
  // A zero payload reads as the zero of Integer, Real and Complex types of
  // any shape; extra members beside its tag are discarded.
  const auto zero =
      from_text(literal_json("real", "[]", kOrdinary, "{\"kind\":\"zero\",\"values\":[[1,0]]}"));
  ASSERT_TRUE(zero) << zero.error().message;
  EXPECT_TRUE(std::holds_alternative<core::payload::Zero>(zero->payload));
  const auto integer_zero =
      from_text(literal_json("integer", "[2,2]", kOrdinary, "{\"kind\":\"zero\"}", "invariant", 2));
  ASSERT_TRUE(integer_zero) << integer_zero.error().message;
  EXPECT_TRUE(std::holds_alternative<core::payload::Zero>(integer_zero->payload));

  const auto complex = from_text(
      literal_json("complex", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,2]]}"));
  ASSERT_TRUE(complex) << complex.error().message;
  EXPECT_EQ(std::get<core::payload::Components>(complex->payload).pairs,
            (std::vector<core::ComponentPair>{{1.0, 2.0}}));
  EXPECT_TRUE(from_text(
      literal_json("integer", "[]", index_basis(4), "{\"kind\":\"integer\",\"values\":[3]}")));
}

TEST(WireValueLiteral, PayloadLimitComesBeforeConversion) {
  const DecoderLimits limits = model_envelope_limits();
  WireValueLiteral literal;
  literal.value_type.domain = core::ScalarDomain::Complex;
  literal.components =
      wire_components::Dense{std::vector<std::pair<double, double>>(1000001, {1.0, 0.0})};
  EXPECT_EQ(wire_literal_component_count(literal), 1000001u);
  const auto over = check_wire_literal_limits(literal, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "literal component payload count 1000001 exceeds decoder limit 1000000");

  std::get<wire_components::Dense>(literal.components).values.pop_back();
  EXPECT_TRUE(check_wire_literal_limits(literal, limits));
  const auto converted = value_literal_from_wire(std::move(literal));
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().message, "component count must exactly match the mathematical type");

  // The value shape is checked first.
  WireValueLiteral wide;
  wide.value_type.shape = std::vector<std::uint32_t>(9, 1);
  EXPECT_EQ(check_wire_literal_limits(wide, limits).error().message,
            "value-shape rank count 9 exceeds decoder limit 8");
}

TEST(WireValueLiteral, ReaderRefusals) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"sparse\"}"),
       "unknown variant `sparse`, expected one of `zero`, `enum`, `boolean`, `dense`, `integer`"},
      {literal_json("real", "[]", kOrdinary, "[]"),
       "expected internally tagged enum WireComponents"},
      {literal_json("real", "[]", kOrdinary, "\"zero\""),
       "invalid type: string \"zero\", expected internally tagged enum WireComponents"},
      {literal_json("real", "[]", kOrdinary, "{\"values\":[]}"), "missing field `kind`"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":{}}"),
       "invalid type: map, expected a sequence"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,null]]}"),
       "invalid type: null, expected f64"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"dense\",\"values\":[[1,0,0]]}"),
       "expected a tuple of size 2"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"enum\"}"), "missing field `tag`"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"boolean\",\"value\":true,\"tag\":1}"),
       "unknown field `tag`, expected `value`"},
      {literal_json("real", "[]", kOrdinary, "{\"kind\":\"integer\",\"values\":[1.5]}"),
       "expected i64"},
      {"{\"value_type\":null}", "expected struct WireValueType"},
      {"{\"components\":{\"kind\":\"zero\"}}", "missing field `value_type`"},
  };
  for (const Case& c : cases) {
    const auto read = read_text(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_NE(read.error().message.find(c.message), std::string::npos)
        << c.json << "\n  got: " << read.error().message;
  }
}

}  // namespace
}  // namespace zentar::artifact
