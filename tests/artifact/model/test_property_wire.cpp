#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "artifact/model/expression.hpp"
#include "artifact/model/property.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "expression_test_support.hpp"
#include "json/record_reader.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/expression/property/property_release.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"
#include "schema/resolved_array/resolved_array.hpp"

namespace zentar::artifact {
namespace {

namespace ex = schema::expr;
namespace calc = schema::calculus;
namespace meaning = schema::property_meaning;

using namespace wire_test;  // NOLINT: the shared fixtures

const core::DimExponents kKelvin = *core::dim_exponents_from_integers({0, 0, 0, 0, 1, 0, 0});
const core::DimExponents kDensity = *core::dim_exponents_from_integers({1, -3, 0, 0, 0, 0, 0});

schema::AcceptedRealTable density_table() {
  auto array = schema::new_resolved_f64_array({2, 2}, {250, 1000, 400, 900}).value();
  return schema::exact_property_table(
             std::move(array), kKelvin, kDensity,
             {schema::ExactRational{250, 1}, schema::ExactRational{400, 1}})
      .value();
}

schema::PropertyRelease release(schema::PropertyMeaning m, std::vector<std::string> inputs) {
  return schema::check_property_contract("density", "water", std::move(inputs), std::nullopt,
                                         schema::PropertyDerivativeProfile::ValueOnly, "handbook",
                                         "CC-BY-4.0", std::move(m))
      .value();
}

// Field x; constant 2 (constant release); x + 5 (analytic release); the
// density table at x (table release); x + 7 (no release).
schema::ExprDag annotated_graph() {
  schema::ExprDagBuilder b;
  const auto x = schema::push_expr_node(b, {ex::Symbol{{schema::symbol::Field{kField}}}}).value();
  const auto two = schema::push_expr_node(b, wire_test::constant(2.0)).value();
  const auto analytic = schema::add_pure_operator_application(b, shift(5), x).value();
  const schema::AcceptedRealTable table = density_table();
  const auto tabled = schema::add_pure_operator_application(b, table.value, x).value();
  schema::add_pure_operator_application(b, shift(7), x).value();
  schema::PropertyRelease constant = release(meaning::Constant{real(2.0)}, {});
  constant = schema::with_property_composition(std::move(constant), "steel").value();
  constant = schema::with_property_consumer(std::move(constant), "beam", "stiffness").value();
  EXPECT_TRUE(schema::annotate_property(b, two, std::move(constant)));
  EXPECT_TRUE(schema::annotate_property(
      b, tabled, release(meaning::Table{core::Box<schema::AcceptedRealTable>(table)}, {"T"})));
  EXPECT_TRUE(schema::annotate_property(b, analytic, release(meaning::Analytic{shift(5)}, {"x"})));
  const std::vector<schema::ExprId> roots = {analytic, tabled};
  return schema::finish_expr_dag(std::move(b), roots).value();
}

std::string bytes_of(const WireProperty& property) {
  std::string out;
  EXPECT_TRUE(write_wire(out, property).has_value());
  return out;
}

TEST(PropertyWire, ConstantReleaseForm) {
  const WireProperty wire = property_to_wire(4, release(meaning::Constant{real(2.0)}, {})).value();
  std::string literal;
  write_wire(literal, std::get<wire_property_meaning::Constant>(wire.meaning).value);
  EXPECT_EQ(
      bytes_of(wire),
      R"({"root":4,"contract":"density","release":"water","composition":null,"consumer":null,)"
      R"("inputs":[],"branch":null,"derivatives":"value_only","citation":"handbook",)"
      R"("license":"CC-BY-4.0","meaning":{"kind":"constant","value":)" +
          literal + "}}");
  EXPECT_EQ(property_literal_component_count(wire), 1u);
}

TEST(PropertyWire, ReleasesAreWrittenInOccurrenceOrderAndReadBack) {
  const schema::ExprDag dag = annotated_graph();
  const WireExpression wire = expression_to_wire(dag).value();
  ASSERT_EQ(wire.properties.size(), 3u);
  EXPECT_EQ(wire.properties[0].root, 1u);
  EXPECT_EQ(wire.properties[1].root, 2u);
  EXPECT_EQ(wire.properties[2].root, 3u);
  EXPECT_EQ(wire.properties[0].consumer, (std::array<std::string, 2>{"beam", "stiffness"}));

  const auto& analytic = std::get<wire_property_meaning::Analytic>(wire.properties[1].meaning);
  EXPECT_EQ(analytic.definition, digest_of(shift(5)));
  EXPECT_EQ(property_literal_component_count(wire.properties[1]), 0u);

  // The table document is held with its members in name order.
  const std::string table_bytes = bytes_of(wire.properties[2]);
  const schema::AcceptedRealTable table = density_table();
  const std::string digest = digest_of(table.value);
  EXPECT_NE(
      table_bytes.find(
          R"("meaning":{"kind":"table","definition":")" + digest +
          R"(","array":{"encoding":"zentar.canonical-json/v1","scalar":"f64","schema":"zentar.resolved-array/v1","shape":[2,2],"values":[250.0,1000.0,400.0,900.0]},"digest":")"),
      std::string::npos)
      << table_bytes;
  EXPECT_NE(table_bytes.find(
                R"("profile":"piecewise_affine_open_intervals_v1","validity":[[250,1],[400,1]]})"),
            std::string::npos);
  EXPECT_EQ(property_literal_component_count(wire.properties[2]), 4u);
  EXPECT_EQ(expression_literal_component_total(wire).value(), 1u + 1u + 4u);

  std::string bytes;
  ASSERT_TRUE(write_wire(bytes, wire).has_value());
  const auto read = read_json_document(bytes, read_wire_expression);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, wire);
  const auto back = expression_from_wire(*read);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, dag);
}

TEST(PropertyWire, ValidityAndReaderForms) {
  wire_property_meaning::Table table;
  table.validity = {WireRational{-1, 2}, WireRational{3, 1}};
  std::string out;
  ASSERT_TRUE(write_wire_property_meaning(out, table).has_value());
  EXPECT_NE(out.find(R"("validity":[[-1,2],[3,1]])"), std::string::npos) << out;

  const auto hyphen = read_json_document(
      R"({"root":0,"contract":"c","release":"r","inputs":[],"derivatives":"value-only","citation":"c","license":"l","meaning":{"kind":"analytic","definition":"d"}})",
      read_wire_property);
  ASSERT_FALSE(hyphen.has_value());
  EXPECT_NE(hyphen.error().message.find("unknown variant `value-only`"), std::string::npos);
  const auto missing = read_json_document(
      R"({"root":0,"contract":"c","release":"r","inputs":[],"derivatives":"value_only","citation":"c","license":"l","meaning":{"kind":"table","definition":"d"}})",
      read_wire_property);
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().message.find("missing field `array`"), std::string::npos)
      << missing.error().message;
  // Missing optional members read as absent.
  const auto minimal = read_json_document(
      R"({"meaning":{"definition":"d","kind":"analytic"},"root":0,"contract":"c","release":"r","inputs":[],"derivatives":"first_partials","citation":"c","license":"l"})",
      read_wire_property);
  ASSERT_TRUE(minimal.has_value()) << minimal.error().message;
  EXPECT_EQ(minimal->composition, std::nullopt);
  EXPECT_EQ(minimal->consumer, std::nullopt);
  EXPECT_EQ(minimal->derivatives, schema::PropertyDerivativeProfile::FirstPartials);
}

TEST(PropertyWire, ReadingRefusals) {
  const WireExpression good = expression_to_wire(annotated_graph()).value();
  using Edit = void (*)(WireExpression&);
  struct Case {
    const char* name;
    Edit edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"analytic naming an absent definition",
       [](auto& w) {
         std::get<wire_property_meaning::Analytic>(w.properties[1].meaning).definition =
             std::string(64, 'a');
       },
       "property release references an absent exact definition"},
      {"unreduced validity bound",
       [](auto& w) {
         std::get<wire_property_meaning::Table>(w.properties[2].meaning).validity[0] = {2, 4};
       },
       "exact rational denominator is zero"},
      {"zero validity denominator",
       [](auto& w) {
         std::get<wire_property_meaning::Table>(w.properties[2].meaning).validity[1] = {1, 0};
       },
       "exact rational denominator is zero"},
      {"malformed array digest",
       [](auto& w) {
         std::get<wire_property_meaning::Table>(w.properties[2].meaning).digest = "ab";
       },
       "artifact digest must be 64 lowercase hexadecimal SHA-256 characters"},
      {"array digest of another document",
       [](auto& w) {
         std::get<wire_property_meaning::Table>(w.properties[2].meaning).digest =
             std::string(64, '0');
       },
       "property table resolved-array digest differs from the release reference"},
      {"table naming another listed definition",
       [](auto& w) {
         std::get<wire_property_meaning::Table>(w.properties[2].meaning).definition =
             std::get<wire_property_meaning::Analytic>(w.properties[1].meaning).definition;
       },
       "table closure does not rederive the exact application definition"},
      {"constant at a symbol node", [](auto& w) { w.properties[0].root = 0; },
       "property annotation must identify one exact unannotated value occurrence"},
      {"root beyond the nodes", [](auto& w) { w.properties[2].root = 9; },
       "wire expression operand 9 is not topologically prior"},
      {"empty composition", [](auto& w) { w.properties[0].composition = ""; },
       "property composition requires a bounded identity"},
      {"long composition", [](auto& w) { w.properties[0].composition = std::string(4097, 'c'); },
       "property composition requires a bounded identity"},
      {"consumer with a line feed",
       [](auto& w) {
         w.properties[0].consumer = std::array<std::string, 2>{"beam", "a\nb"};
       },
       "property consumer requires bounded component and requirement identities"},
  };
  for (const Case& c : cases) {
    WireExpression wire = good;
    c.edit(wire);
    const auto result = expression_from_wire(wire);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().code.text(), "ZT0901") << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
  WireExpression null_composition = good;
  null_composition.properties[0].composition.reset();
  EXPECT_TRUE(expression_from_wire(null_composition).has_value());
}

// The table's resolved-array document is decoded before its digest is
// compared, so each refusal below shows whatever the claimed digest is.
TEST(PropertyWire, TableArrayDocumentRefusals) {
  const WireExpression good = expression_to_wire(annotated_graph()).value();
  const auto with_array = [&](const std::string& text) {
    WireExpression wire = good;
    auto& table = std::get<wire_property_meaning::Table>(wire.properties[2].meaning);
    table.array = read_json_document(text, read_free_json).value();
    return wire;
  };
  const auto document = [](std::string_view schema, std::string_view encoding,
                           std::string_view scalar, std::string_view shape,
                           std::string_view values) {
    return R"({"schema":")" + std::string(schema) + R"(","encoding":")" + std::string(encoding) +
           R"(","scalar":")" + std::string(scalar) + R"(","shape":)" + std::string(shape) +
           R"(,"values":)" + std::string(values) + "}";
  };
  constexpr std::string_view kSchema = "zentar.resolved-array/v1";
  constexpr std::string_view kEncoding = "zentar.canonical-json/v1";
  const auto f64 = [&](std::string_view shape, std::string_view values) {
    return document(kSchema, kEncoding, "f64", shape, values);
  };
  const std::string untagged =
      "invalid resolved array JSON: data did not match any variant of untagged enum "
      "WireResolvedArrayV1 at line 1 column 1";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(65, '[') + std::string(65, ']'),
       "artifact JSON nesting exceeds the 64 level decoder limit"},
      {f64("[4]", std::string(64, '[') + std::string(64, ']')),
       "artifact JSON nesting exceeds the 64 level decoder limit"},
      {R"("values")", untagged},
      {"[]", untagged},
      {document(kSchema, kEncoding, "f32", "[1]", "[1.0]"), untagged},
      {document(kSchema, kEncoding, "u64", "[1]", "[1.5]"), untagged},
      {document(kSchema, kEncoding, "u64", "[1]", "[-1]"), untagged},
      {f64("[1]", R"(["1.0"])"), untagged},
      {f64("[-1]", "[1.0]"), untagged},
      {R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
       R"("scalar":"f64","shape":[1]})",
       untagged},
      {R"({"schema":"zentar.resolved-array/v1","encoding":"zentar.canonical-json/v1",)"
       R"("scalar":"f64","shape":[1],"values":[1.0],"extra":0})",
       untagged},
      {f64("[2]", "[1.0,-0.0]"),
       "resolved f64 array wire values must use canonical positive zero"},
      // The zero check comes before the schema check and every shape check.
      {document("zentar.resolved-array/v2", kEncoding, "f64", "[]", "[-0.0]"),
       "resolved f64 array wire values must use canonical positive zero"},
      {document("zentar.resolved-array/v2", kEncoding, "f64", "[1]", "[1.0]"),
       "unsupported resolved-array schema or canonical encoding"},
      {document(kSchema, "zentar.canonical-json/v2", "u64", "[]", "[]"),
       "unsupported resolved-array schema or canonical encoding"},
      {f64("[]", "[]"), "resolved array shape must contain positive dimensions"},
      {f64("[2,0,1]", "[]"), "resolved array shape must contain positive dimensions"},
      // A property table's rank and value count are lowered to 2 and 256.
      {f64("[1,1,1]", "[1.0]"), "resolved array rank count 3 exceeds decoder limit 2"},
      {f64("[4294967296,4294967296]", "[]"), "resolved array shape product overflows usize"},
      {f64("[257]", "[]"), "resolved array scalar values count 257 exceeds decoder limit 256"},
      {f64("[16,17]", "[1.0]"),
       "resolved array scalar values count 272 exceeds decoder limit 256"},
      {f64("[2,2]", "[250.0,1000.0,400.0]"), "resolved array shape requires 4 values, received 3"},
      {document(kSchema, kEncoding, "u64", "[3]", "[1,2]"),
       "resolved array shape requires 3 values, received 2"},
      // A well-formed document of other data fails on its digest.
      {f64("[2,2]", "[250.0,1000.0,400.0,901.0]"),
       "property table resolved-array digest differs from the release reference"},
      {document(kSchema, kEncoding, "u64", "[2,2]", "[250,1000,400,900]"),
       "property table resolved-array digest differs from the release reference"},
  };
  for (const auto& [text, message] : cases) {
    const auto result = expression_from_wire(with_array(text));
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().code.text(), "ZT0901") << text;
    EXPECT_EQ(result.error().message, message) << text;
  }

  // Members in any order, and integers in the binary64 form, decode to the
  // same array.
  EXPECT_TRUE(expression_from_wire(with_array(
      R"({"values":[250,1000,400,900],"shape":[2,2],"scalar":"f64",)"
      R"("encoding":"zentar.canonical-json/v1","schema":"zentar.resolved-array/v1"})")));

  // The integer form is digested as it is written, then refused as data.
  const std::string u64 = document(kSchema, kEncoding, "u64", "[2,2]", "[250,1000,400,900]");
  WireExpression integer = with_array(u64);
  std::get<wire_property_meaning::Table>(integer.properties[2].meaning).digest =
      artifact_digest(kSchema, u64).value().text();
  const auto refused = expression_from_wire(integer);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "property table requires finite binary64 scalar data");
}

}  // namespace
}  // namespace zentar::artifact
