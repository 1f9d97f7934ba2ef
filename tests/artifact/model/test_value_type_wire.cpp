#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/value_type.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "json/record_reader.hpp"

namespace zentar::artifact {
namespace {

constexpr std::string_view kUlidA = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
constexpr std::string_view kUlidB = "01BX5ZZKBKACTAV9WEVGEMMVRZ";
constexpr std::string_view kDimensionless = "[[0,1],[0,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";

core::Ulid ulid(std::string_view text) {
  return *core::parse_canonical_ulid(text);
}
core::FiniteSpaceId space(std::string_view text) {
  return core::FiniteSpaceId{ulid(text)};
}

std::string write(const WireValueType& type) {
  std::string out;
  write_wire(out, type);
  return out;
}

ReadResult<WireValueType> read_text(std::string_view text) {
  return read_json_document(text, read_wire_value_type);
}

// A value type record with the given parts; `dimension` and `basis` are JSON.
std::string type_json(std::string_view domain, std::string_view shape, std::string_view frame,
                      std::uint64_t array_rank, std::string_view basis,
                      std::string_view dimension = kDimensionless) {
  return std::string("{\"domain\":\"") + std::string(domain) +
         "\",\"dimension\":" + std::string(dimension) + ",\"shape\":" + std::string(shape) +
         ",\"frame\":\"" + std::string(frame) + "\",\"array_rank\":" + std::to_string(array_rank) +
         ",\"basis\":" + std::string(basis) + "}";
}

std::string id_json(std::string_view kind, std::string_view text = kUlidA) {
  return std::string("{\"kind\":\"") + std::string(kind) + "\",\"ulid\":\"" + std::string(text) +
         "\"}";
}

std::string atomic_json(bool dual = false) {
  return "{\"kind\":\"atomic\",\"space\":" + id_json("finite-space") +
         ",\"dual\":" + (dual ? "true" : "false") + "}";
}

std::string product_json(std::uint32_t first, std::uint32_t second) {
  return "{\"kind\":\"product\",\"factors\":[{\"space\":" + id_json("finite-space") +
         ",\"extent\":" + std::to_string(first) +
         "},{\"space\":" + id_json("finite-space", kUlidB) +
         ",\"extent\":" + std::to_string(second) + "}],\"dual\":false}";
}

core::DimExponents length_power(std::int32_t num, std::int32_t den) {
  core::DimExponents d;
  d.values[1] = core::DimRatio{num, den};
  return d;
}

TEST(WireValueType, WritesTheCanonicalRecord) {
  const core::ValueType scalar = core::plain_real_type(core::DimExponents::dimensionless());
  EXPECT_EQ(write(*value_type_to_wire(scalar)),
            std::string("{\"domain\":\"real\",\"dimension\":") + std::string(kDimensionless) +
                ",\"shape\":[],\"frame\":\"invariant\",\"array_rank\":0,\"basis\":{\"kind\":"
                "\"ordinary\"}}");

  // Negative exponents keep their sign on the numerator; an atomic basis
  // writes `dual` after `space`, a product basis `factors` before `dual`.
  const core::FiniteBasis source{space(kUlidA), 2, true, std::nullopt};
  const core::FiniteBasis target{space(kUlidA), 2, false, core::FiniteFactor{space(kUlidB), 3}};
  const core::ValueType map = *core::linear_map_value_type(
      source, target, core::ScalarDomain::Complex, length_power(-1, 2));
  EXPECT_EQ(write(*value_type_to_wire(map)),
            "{\"domain\":\"complex\",\"dimension\":[[0,1],[-1,2],[0,1],[0,1],[0,1],[0,1],[0,1]],"
            "\"shape\":[6,2],\"frame\":\"invariant\",\"array_rank\":0,\"basis\":{\"kind\":"
            "\"linear-map\",\"source\":{\"kind\":\"atomic\",\"space\":{\"kind\":\"finite-space\","
            "\"ulid\":\"01ARZ3NDEKTSV4RRFFQ69G5FAV\"},\"dual\":true},\"target\":{\"kind\":"
            "\"product\",\"factors\":[{\"space\":{\"kind\":\"finite-space\",\"ulid\":"
            "\"01ARZ3NDEKTSV4RRFFQ69G5FAV\"},\"extent\":2},{\"space\":{\"kind\":\"finite-space\","
            "\"ulid\":\"01BX5ZZKBKACTAV9WEVGEMMVRZ\"},\"extent\":3}],\"dual\":false}}}");
}

// Kernel -> wire -> bytes -> wire -> kernel gives back the same type and the
// same bytes.
TEST(WireValueType, RoundTripsEveryMeaning) {
  const auto dimless = core::DimExponents::dimensionless();
  const core::FiniteBasis atomic{space(kUlidA), 4, true, std::nullopt};
  const core::FiniteBasis product{space(kUlidA), 2, false, core::FiniteFactor{space(kUlidB), 3}};
  const core::ValueType spatial =
      *core::new_value_type(core::ScalarDomain::Real, length_power(-1, 2), {3}, true);
  std::vector<core::ValueType> types = {
      core::plain_real_type(dimless),
      core::plain_boolean_type(),
      core::plain_integer_type(),
      spatial,
      *core::array_value_type(spatial, 2),
      *core::array_value_type(*core::array_value_type(core::plain_real_type(dimless), 5), 7),
      *core::coordinates_value_type(atomic, core::ScalarDomain::Complex, dimless),
      *core::coordinates_value_type(product, core::ScalarDomain::Real, length_power(2, 1)),
      *core::linear_map_value_type(product, atomic, core::ScalarDomain::Real, dimless),
      *core::counts_value_type(space(kUlidB), 9),
  };
  core::ValueType enumeration;
  enumeration.scalar_domain = core::ScalarDomain::Enum;
  enumeration.meaning = core::meaning::Enum{core::EnumId{ulid(kUlidA)}, 65536};
  types.push_back(enumeration);
  core::ValueType index;
  index.scalar_domain = core::ScalarDomain::Integer;
  index.meaning = core::meaning::Index{core::IndexSetId{ulid(kUlidB)}, 4};
  types.push_back(index);

  for (const core::ValueType& type : types) {
    const auto wire = value_type_to_wire(type);
    ASSERT_TRUE(wire) << wire.error().message;
    const std::string bytes = write(*wire);
    const auto read = read_text(bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, *wire) << bytes;
    EXPECT_EQ(write(*read), bytes);
    const auto back = value_type_from_wire(*read);
    ASSERT_TRUE(back) << bytes << ": " << back.error().message;
    EXPECT_EQ(*back, type) << bytes;
  }
}

TEST(WireValueType, AxisRolesFollowTheArrayRank) {
  // Shape [2,3], one array axis, spatial: two spatial 3-vectors.
  const auto pair = value_type_from_wire(
      *read_text(type_json("real", "[2,3]", "spatial-cartesian", 1, "{\"kind\":\"ordinary\"}")));
  ASSERT_TRUE(pair) << pair.error().message;
  EXPECT_EQ(pair->array_rank, 1u);
  EXPECT_EQ(pair->frame, core::ValueFrame::SpatialCartesian);
  EXPECT_EQ(pair->extents(), (std::vector<std::uint32_t>{2, 3}));

  // A linear map over [4,2]: rows are the target, columns the source.
  const auto map = value_type_from_wire(
      *read_text(type_json("real", "[4,2]", "invariant", 0,
                           "{\"kind\":\"linear-map\",\"source\":" + atomic_json() +
                               ",\"target\":" + atomic_json() + "}")));
  ASSERT_TRUE(map) << map.error().message;
  const auto& m = std::get<core::meaning::LinearMap>(map->meaning);
  EXPECT_EQ(m.target.extent, 4u);
  EXPECT_EQ(m.source.extent, 2u);
}

TEST(WireValueType, ConversionRefusals) {
  const std::string ordinary = "{\"kind\":\"ordinary\"}";
  const auto enum_basis = [](std::uint64_t count, std::string_view kind = "enum") {
    return "{\"kind\":\"enum\",\"definition\":" + id_json(kind) +
           ",\"count\":" + std::to_string(count) + "}";
  };
  const std::string coordinates = "{\"kind\":\"coordinates\",\"basis\":" + atomic_json() + "}";
  const std::string counts = "{\"kind\":\"counts\",\"space\":" + id_json("finite-space") + "}";
  const auto index_basis = [](std::uint32_t extent) {
    return "{\"kind\":\"index\",\"set\":" + id_json("index-set") +
           ",\"extent\":" + std::to_string(extent) + "}";
  };
  const auto product_coordinates = [](std::uint32_t a, std::uint32_t b) {
    return "{\"kind\":\"coordinates\",\"basis\":" + product_json(a, b) + "}";
  };
  const std::string length = "[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      // A zero extent is found first, whatever else is wrong.
      {type_json("enum", "[2,0]", "spatial-cartesian", 5, enum_basis(0)),
       "wire value shape has an invalid extent at axis 1"},
      {type_json("real", "[3]", "invariant", 0, ordinary),
       "mathematical type has inconsistent array and spatial axis roles"},
      {type_json("real", "[3]", "spatial-cartesian", 2, ordinary),
       "mathematical type has inconsistent array and spatial axis roles"},
      {type_json("enum", "[]", "invariant", 0, ordinary),
       "enum requires its exact nominal declaration"},
      {type_json("boolean", "[]", "invariant", 0, ordinary, length),
       "Boolean values require dimensionless invariant scalar types"},
      {type_json("real", "[]", "spatial-cartesian", 0, ordinary),
       "a scalar must have an invariant component frame"},
      {type_json("enum", "[]", "invariant", 0, enum_basis(0)),
       "enum values require a closed nominal dimensionless invariant scalar type"},
      {type_json("enum", "[]", "invariant", 0, enum_basis(65537)),
       "enum values require a closed nominal dimensionless invariant scalar type"},
      {type_json("enum", "[]", "invariant", 0, enum_basis(3), length),
       "enum type requires a dimensionless invariant nominal scalar"},
      {type_json("enum", "[]", "invariant", 0, enum_basis(3, "parameter")),
       "wire ID kind Parameter does not match expected Enum"},
      {type_json("real", "[2,2]", "invariant", 0, coordinates),
       "coordinates require one explicit finite basis axis"},
      {type_json("boolean", "[2]", "invariant", 0, coordinates),
       "finite coordinates and maps require admitted scalar domains and explicit basis axes"},
      {type_json("real", "[5]", "invariant", 0, product_coordinates(2, 3)),
       "finite product extent does not match its factor extents"},
      {type_json("real", "[5]", "invariant", 0, product_coordinates(0, 3)),
       "array extent must be positive"},
      {type_json("real", "[5]", "invariant", 0, product_coordinates(65536, 65536)),
       "mathematical component count is not representable"},
      {type_json("real", "[4]", "invariant", 0,
                 "{\"kind\":\"linear-map\",\"source\":" + atomic_json() +
                     ",\"target\":" + atomic_json() + "}"),
       "linear maps require output and input basis axes"},
      {type_json("real", "[4]", "invariant", 0, counts),
       "counts require a dimensionless invariant Integer basis"},
      {type_json("integer", "[3]", "invariant", 0,
                 "{\"kind\":\"counts\",\"space\":" +
                     id_json("finite-space", "01arz3ndektsv4rrffq69g5fav") + "}"),
       "invalid canonical ULID `01arz3ndektsv4rrffq69g5fav`"},
      {type_json("integer", "[2]", "invariant", 0, index_basis(4)),
       "index type requires a dimensionless invariant Integer scalar"},
      {type_json("integer", "[]", "invariant", 0, index_basis(0)), "array extent must be positive"},
  };
  for (const Case& c : cases) {
    const auto wire = read_text(c.json);
    ASSERT_TRUE(wire) << c.json << ": " << wire.error().message;
    const auto type = value_type_from_wire(*wire);
    ASSERT_FALSE(type) << c.json;
    EXPECT_EQ(type.error().code.text(), "ZT0901");
    // The canonical-ULID refusal carries the parser's reason after the text.
    EXPECT_EQ(type.error().message.substr(0, c.message.size()), c.message) << c.json;
    if (c.message.find("ULID") == std::string::npos) {
      EXPECT_EQ(type.error().message, c.message);
    }
  }

  // The edges of the accepted ranges.
  EXPECT_TRUE(
      value_type_from_wire(*read_text(type_json("enum", "[]", "invariant", 0, enum_basis(1)))));
  EXPECT_TRUE(value_type_from_wire(
      *read_text(type_json("real", "[6]", "invariant", 0, product_coordinates(2, 3)))));
}

TEST(WireValueType, ArrayRankMustFitThirtyTwoBits) {
  core::ValueType type = core::plain_real_type(core::DimExponents::dimensionless());
  type.array_rank = std::size_t{1} << 32;
  const auto wire = value_type_to_wire(type);
  ASSERT_FALSE(wire);
  EXPECT_EQ(wire.error().message, "array rank exceeds u32");
}

TEST(WireValueType, ShapeLimits) {
  const DecoderLimits limits = model_envelope_limits();
  const auto check = [&](std::vector<std::uint32_t> shape) {
    WireValueType wire;
    wire.shape = std::move(shape);
    return check_wire_value_shape(wire, limits);
  };
  EXPECT_TRUE(check(std::vector<std::uint32_t>(8, 1)));
  EXPECT_EQ(check(std::vector<std::uint32_t>(9, 1)).error().message,
            "value-shape rank count 9 exceeds decoder limit 8");
  EXPECT_TRUE(check({64, 64}));
  EXPECT_EQ(check({4097}).error().message,
            "value-shape scalar components count 4097 exceeds decoder limit 4096");
  EXPECT_EQ(check({3, 0}).error().message, "wire value shape has an invalid extent at axis 1");
  const std::uint32_t big = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(check({big, big, big}).error().message,
            "wire value-shape component product exceeds local usize");
}

TEST(WireValueType, ReaderAcceptsAnyMemberOrder) {
  const std::string reordered =
      "{\"basis\":{\"count\":2,\"definition\":" + id_json("enum") +
      ",\"kind\":\"enum\"},\"array_rank\":0,\"frame\":\"invariant\",\"shape\":[],"
      "\"dimension\":" +
      std::string(kDimensionless) + ",\"domain\":\"enum\"}";
  const auto read = read_text(reordered);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->domain, core::ScalarDomain::Enum);
  EXPECT_EQ(std::get<wire_value_basis::Enum>(read->basis).count, 2u);
  // A kind without members reads and discards whatever else its object holds.
  const auto ordinary =
      read_text(type_json("real", "[]", "invariant", 0, "{\"set\":1,\"kind\":\"ordinary\"}"));
  ASSERT_TRUE(ordinary) << ordinary.error().message;
  EXPECT_TRUE(std::holds_alternative<wire_value_basis::Ordinary>(ordinary->basis));
}

TEST(WireValueType, ReaderRefusals) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::string ordinary = "{\"kind\":\"ordinary\"}";
  const std::vector<Case> cases = {
      {"\"real\"",
       "invalid type: string \"real\", expected struct WireValueType at line 1 column 1"},
      {type_json("Real", "[]", "invariant", 0, ordinary),
       "unknown variant `Real`, expected one of `enum`, `boolean`, `integer`, `real`, `complex` "
       "at line 1 column 11"},
      {type_json("real", "[]", "invariant", 0,
                 "{\"kind\":\"linear-map\",\"basis\":" + atomic_json() + "}"),
       "unknown field `basis`, expected `source` or `target`"},
      {type_json("real", "[]", "invariant", 0, "{\"kind\":\"dual\"}"),
       "unknown variant `dual`, expected one of `ordinary`, `enum`, `coordinates`, "
       "`linear-map`, `counts`, `index`"},
      {type_json("real", "[]", "invariant", 0, "7"),
       "invalid type: integer `7`, expected internally tagged enum WireValueBasis"},
      {type_json("real", "[]", "invariant", 0, "{\"kind\":\"counts\"}"), "missing field `space`"},
      {type_json(
           "real", "[]", "invariant", 0,
           "{\"kind\":\"index\",\"set\":" + id_json("index-set") + ",\"extent\":1,\"extent\":2}"),
       "duplicate field `extent`"},
      {type_json("real", "[]", "frame", 0, ordinary), "unknown variant `frame`"},
      {type_json("real", "[-1]", "invariant", 0, ordinary), "expected u32"},
      {type_json("real", "[]", "invariant", 0, ordinary, "[[0,1],[0,1]]"),
       "invalid length 2, expected an array of length 7"},
      {type_json("real", "[]", "invariant", 0, ordinary,
                 "[[0,1],[2,4],[0,1],[0,1],[0,1],[0,1],[0,1]]"),
       "invalid value: sequence, expected a reduced exponent with a positive denominator"},
      {type_json("real", "[]", "invariant", 0, ordinary,
                 "[[0,1],[1,-1],[0,1],[0,1],[0,1],[0,1],[0,1]]"),
       "expected a reduced exponent with a positive denominator"},
      {type_json("real", "[]", "invariant", 0, ordinary,
                 "[[0,1],[0,2],[0,1],[0,1],[0,1],[0,1],[0,1]]"),
       "expected a reduced exponent with a positive denominator"},
      {type_json("real", "[]", "invariant", 0,
                 "{\"kind\":\"coordinates\",\"basis\":{\"kind\":\"product\",\"factors\":[],"
                 "\"dual\":false}}"),
       "invalid length 0, expected an array of length 2"},
      {"{\"domain\":\"real\"}", "missing field `dimension`"},
  };
  for (const Case& c : cases) {
    const auto read = read_text(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_NE(read.error().message.find(c.message), std::string::npos)
        << c.json << "\n  got: " << read.error().message;
  }
}

TEST(WireValueType, ReferencesFollowWriterOrder) {
  const core::FiniteBasis product{space(kUlidA), 2, false, core::FiniteFactor{space(kUlidB), 3}};
  const core::FiniteBasis atomic{space(kUlidB), 4, false, std::nullopt};
  const core::ValueType map = *core::linear_map_value_type(
      product, atomic, core::ScalarDomain::Real, core::DimExponents::dimensionless());
  const WireValueType wire = *value_type_to_wire(map);
  const auto refs = wire_value_type_references(wire);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0]->ulid, kUlidA);
  EXPECT_EQ(refs[1]->ulid, kUlidB);
  EXPECT_EQ(refs[2]->ulid, kUlidB);
  EXPECT_TRUE(wire_value_type_references(*value_type_to_wire(core::plain_integer_type())).empty());
}

}  // namespace
}  // namespace zentar::artifact
