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

}  // namespace
}  // namespace zentar::artifact
