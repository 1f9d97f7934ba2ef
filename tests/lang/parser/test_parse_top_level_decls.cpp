// Records, enums, dimension aliases, finite spaces, property contracts and
// releases, material compositions, Connectors and pure operators.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lang/parser/top_level_rules.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::Diags;
using test::run_rule;
using test::shape;
using test::error_at;
using test::syntax;

// Every rule is run as the top-level loop calls it: declaration start 0,
// private. Only whether it succeeded matters for the error tables.
Diags errors_of(std::string_view source, bool& succeeded) {
  auto run = run_rule(source, [](Parser& p) -> std::optional<bool> {
    const std::string_view word = token_text(p, peek_token(p));
    bool ok = false;
    if (word == "record") ok = parse_record_declaration(p, 0, false).has_value();
    if (word == "enum") ok = parse_enum_declaration(p, 0, false).has_value();
    if (word == "dimension") ok = parse_dimension_alias(p, 0, false).has_value();
    if (word == "space") ok = parse_finite_space(p, 0, false).has_value();
    if (word == "property") ok = parse_property_declaration(p, 0, false).has_value();
    if (word == "material") ok = parse_material_composition(p, 0, false).has_value();
    if (word == "connector") ok = parse_connector_declaration(p, 0, false).has_value();
    if (word == "operator") ok = parse_pure_operator(p, 0, false).has_value();
    return ok;
  });
  EXPECT_EQ(run.lexical, Diags{}) << source;
  succeeded = *run.value;
  return run.diagnostics;
}

struct ErrorCase {
  std::string_view source;
  std::string message;
  std::string_view at;
  int nth = 0;
};

void expect_errors(const ErrorCase& c) {
  bool succeeded = true;
  Diags diagnostics = errors_of(c.source, succeeded);
  EXPECT_FALSE(succeeded) << c.source;
  EXPECT_EQ(diagnostics, (Diags{error_at(c.source, c.message, c.at, c.nth)})) << c.source;
}

TEST(ParseNominalDeclarations, Errors) {
  const ErrorCase cases[] = {
      {"record Point { }", "record requires at least one member", "}"},
      {"record Point { x: integer, x: integer }", "record requires distinct non-wildcard members",
       "x", 1},
      {"record Point { _: integer }", "record requires distinct non-wildcard members", "_"},
      {"record Point { x: integer y: integer }", "expected `}` after record members", "y"},
      {"record { x: integer }", "expected record name", "{"},
      {"record Point x", "expected `{` before record members", "x"},
      {"record Point { x integer }", "expected `:` before record member type", "integer"},
      {"record Point { x: integer", "expected `}` after record members", ""},
      {"enum Mode { }", "enum requires at least one tag", "}"},
      {"enum Mode { on, on }", "enum tags must be distinct non-wildcard identifiers", "on", 1},
      {"enum Mode { _ }", "enum tags must be distinct non-wildcard identifiers", "_"},
      {"enum Mode { on off }", "expected `}` after enum tags", "off"},
      {"enum Mode { 1 }", "expected enum tag", "1"},
      {"dimension = L;", "expected dimension alias name", "="},
      {"dimension Speed L;", "expected `=` before dimension expression", "L"},
      {"dimension Speed = L/T", "expected `;` after dimension alias", ""},
      {"space Colour = orthonormal();", "expected finite space basis label", ")"},
      {"space Colour = orthonormal(red, red);", "finite space basis labels must be distinct", "red",
       1},
      {"space Colour = orthonormal(red,);", "expected finite space basis label", ")"},
      {"space Colour = orthonormal(red;", "expected `)` after finite space labels", ";"},
      {"space Colour = orthonormal(red)", "expected `;` after finite space", ""},
      {"space Colour orthonormal(red);", "expected `=` before finite space definition",
       "orthonormal"},
      {"space Triple = product(Xa, Xb, Xc);", "expected `)` after product factors", ",", 1},
      {"space Pair = product(Xa Xb);", "expected `,` between product factors", "Xb"},
      {"space Pair = product Xa;", "expected `(` before product factors", "Xa"},
      {"space Pair = product(Xa, Xb)", "expected `;` after finite product", ""},
      {"space S = basis(a);", "expected `orthonormal`", "basis"},
  };
  for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(ParseNominalDeclarations, RecordMembersAndRanges) {
  const std::string_view source = "record Point { x: integer, y: integer, }";
  auto run = run_rule(source, [](Parser& p) { return parse_record_declaration(p, 0, true); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_TRUE(run.at_end);
  EXPECT_EQ(run.value->name, "Point");
  EXPECT_TRUE(run.value->is_public);
  EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
  ASSERT_EQ(run.value->members.size(), 2u);
  EXPECT_EQ(run.value->members[1].name, "y");
  EXPECT_EQ(run.value->members[1].range, (TextRange{27, 37}));
}

TEST(ParseNominalDeclarations, EnumTagsCarryTheirTokens) {
  auto run = run_rule("enum Mode { on, off, }",
                      [](Parser& p) { return parse_enum_declaration(p, 3, false); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_EQ(run.value->range, (TextRange{3, 22}));
  ASSERT_EQ(run.value->tags.size(), 2u);
  EXPECT_EQ(run.value->tags[0].text, "on");
  EXPECT_EQ(run.value->tags[1], name_path_from_segment("off", TextRange{16, 19}));
}

// n entries separated by commas: "m0: integer, m1: integer, ..." or "t0, t1, ...".
std::string entries(std::size_t n, std::string_view suffix) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) out += ", ";
    out += "m" + std::to_string(i);
    out += suffix;
  }
  return out;
}

TEST(ParseNominalDeclarations, EntryLimits) {
  constexpr std::size_t kLimit = 65536;
  for (const bool is_record : {true, false}) {
    const std::string_view head = is_record ? "record R { " : "enum E { ";
    const std::string_view suffix = is_record ? ": integer" : "";
    bool succeeded = false;
    const std::string full = std::string(head) + entries(kLimit, suffix) + " }";
    EXPECT_EQ(errors_of(full, succeeded), Diags{});
    EXPECT_TRUE(succeeded);
    const std::string over = std::string(head) + entries(kLimit + 1, suffix) + " }";
    const std::string last = "m" + std::to_string(kLimit);
    const std::string message =
        is_record ? "record exceeds the 65536-member limit" : "enum exceeds the 65536-tag limit";
    EXPECT_EQ(errors_of(over, succeeded), (Diags{error_at(over, message, last, 0)}));
    EXPECT_FALSE(succeeded);
  }
}

TEST(ParseNominalDeclarations, DimensionAlias) {
  auto run = run_rule("dimension Speed = L/T;",
                      [](Parser& p) { return parse_dimension_alias(p, 0, true); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_EQ(run.value->name, "Speed");
  EXPECT_EQ(shape(run.value->value), "(/ L T)");
  EXPECT_FALSE(run.value->kind);
  EXPECT_TRUE(run.value->is_public);
  EXPECT_EQ(run.value->range, (TextRange{0, 22}));
}

TEST(ParseNominalDeclarations, FiniteSpacesSpanTheDeclaration) {
  auto labels = run_rule("space Colour = orthonormal(red, green, blue);",
                         [](Parser& p) { return parse_finite_space(p, 0, false); });
  ASSERT_TRUE(labels.value);
  EXPECT_EQ(labels.diagnostics, Diags{});
  EXPECT_EQ(shape(labels.value->value), "(call orthonormal red green blue)");
  const TextRange whole{0, 45};
  EXPECT_EQ(labels.value->range, whole);
  EXPECT_EQ(labels.value->value.range, whole);
  const auto& call = std::get<expr::Call>(labels.value->value.kind);
  EXPECT_EQ(call.callee.range, whole);
  for (const AstExpression& label : std::get<call_args::Positional>(call.arguments).values) {
    EXPECT_EQ(label.range, whole);
  }

  auto product = run_rule("space Pair = product(Xa, Xb);",
                          [](Parser& p) { return parse_finite_space(p, 0, false); });
  ASSERT_TRUE(product.value);
  EXPECT_EQ(shape(product.value->value), "(call product Xa Xb)");
  // "_" is an ordinary label.
  auto wildcard = run_rule("space S = orthonormal(_);",
                           [](Parser& p) { return parse_finite_space(p, 0, false); });
  ASSERT_TRUE(wildcard.value);
  EXPECT_EQ(shape(wildcard.value->value), "(call orthonormal _)");
}

// ---- properties and materials --------------------------------------------------

constexpr std::string_view kAttribution =
    " outside reject; branch b.main; citation c.paper; license l.open; }";

std::string release(std::string_view definition) {
  return "property release rho: Pkg.Density { " + std::string(definition) +
         std::string(kAttribution);
}

TEST(ParsePropertyDeclarations, Errors) {
  const std::string analytic = release("analytic { value = 1000; } validity unconditional;");
  std::string clamp = analytic;
  clamp.replace(clamp.find("reject"), 6, "clamp");
  std::string no_citation = analytic;
  no_citation.erase(no_citation.find("citation"), std::string_view("citation c.paper; ").size());
  const std::string no_validity = release("analytic { value = 1; } outside");
  const std::string bad_unit = release("analytic { value = 1; source_unit L = 1; }");
  const ErrorCase cases[] = {
      {"property model", "expected `contract` or `release` after `property`", "model"},
      {"property contract P(t: T) : 1 { derivatives value_only; }", "expected `input`", "t"},
      {"property contract P() : 1 { derivatives all; }", "expected `value_only`", "all"},
      {"property contract P() : 1 { value_only; }", "expected `derivatives`", "value_only"},
      {"property contract P() 1 { derivatives value_only; }",
       "expected `:` before property result type", "1"},
      {"property contract P() : 1 { derivatives value_only; branch ; }", "expected property branch",
       ";", 1},
      {"property contract P() : 1 { derivatives value_only }",
       "expected `;` after property derivative profile", "}"},
      {"property contract P(input t T) : 1 { derivatives value_only; }",
       "expected `:` before property input type", "T"},
      {clamp, "expected `reject`", "clamp"},
      {no_citation, "expected `citation`", "license"},
      {no_validity, "expected `validity`", "outside"},
      {bad_unit, "expected `:` before source unit dimension", "L"},
      {"property release rho Density {", "expected `:` before property contract", "Density"},
      {"material Steel { }", "expected `composition`", "Steel"},
      {"material composition Steel { property density steel.density; }",
       "expected `=` in property binding", "steel"},
      {"material composition Steel { density = steel.density; }", "expected `property`", "density"},
      {"material composition Steel { property density = steel.density }",
       "expected `;` after material property binding", "}"},
      {"material composition Steel {", "expected `}` after material composition", ""},
  };
  for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(ParsePropertyDeclarations, Contracts) {
  auto rule = [](Parser& p) { return parse_property_declaration(p, 0, true); };
  auto constant = run_rule("property contract Density() : M/L^3 { derivatives value_only; }", rule);
  ASSERT_TRUE(constant.value);
  EXPECT_EQ(constant.diagnostics, Diags{});
  const auto& density = std::get<AstPropertyContract>(*constant.value);
  EXPECT_TRUE(density.inputs.empty());
  EXPECT_EQ(density.derivatives, DerivativeProfile::ValueOnly);
  EXPECT_FALSE(density.branch);
  EXPECT_TRUE(density.is_public);

  const std::string_view source =
      "property contract Viscosity(input t: T, ) : M/(L*T) "
      "{ derivatives first_partials; branch fluids.water; }";
  auto run = run_rule(source, rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& viscosity = std::get<AstPropertyContract>(*run.value);
  ASSERT_EQ(viscosity.inputs.size(), 1u);
  EXPECT_EQ(viscosity.inputs[0].name, "t");
  EXPECT_EQ(viscosity.derivatives, DerivativeProfile::FirstPartials);
  ASSERT_TRUE(viscosity.branch);
  EXPECT_EQ(viscosity.branch->text, "fluids.water");
  EXPECT_EQ(viscosity.range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
}

TEST(ParsePropertyDeclarations, AnalyticReleaseScale) {
  auto rule = [](Parser& p) { return parse_property_declaration(p, 0, false); };
  const std::string plain = release("analytic { value = 2 * x; } validity unconditional;");
  auto run = run_rule(plain, rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& unscaled = std::get<AstPropertyRelease>(*run.value);
  EXPECT_EQ(unscaled.contract.text, "Pkg.Density");
  EXPECT_FALSE(unscaled.source_unit);
  EXPECT_FALSE(unscaled.validity);
  const auto& value = std::get<release_source::Analytic>(unscaled.source).value;
  EXPECT_EQ(shape(value), "(* 2 x)");
  EXPECT_EQ(shape(unscaled.scale), "1");
  EXPECT_EQ(unscaled.scale.range, value.range);
  ASSERT_TRUE(unscaled.branch);
  EXPECT_EQ(unscaled.branch->text, "b.main");
  EXPECT_EQ(unscaled.citation.text, "c.paper");
  EXPECT_EQ(unscaled.license.text, "l.open");

  auto scaled = run_rule(
      release("analytic { value = 2; source_unit: L = 0.001; } validity x in [1, 2];"), rule);
  ASSERT_TRUE(scaled.value);
  EXPECT_EQ(scaled.diagnostics, Diags{});
  const auto& with_unit = std::get<AstPropertyRelease>(*scaled.value);
  ASSERT_TRUE(with_unit.source_unit);
  EXPECT_EQ(shape(*with_unit.source_unit), "L");
  EXPECT_EQ(shape(with_unit.scale), "0.001");
  EXPECT_TRUE(with_unit.validity);
}

TEST(ParsePropertyDeclarations, TableRelease) {
  const std::string_view table =
      "table { data Pkg.tables.water; axis T: K; value cp: J / (kg * K); "
      "interpolation piecewise_affine; preprocessing identity; missing reject; "
      "knot_derivative reject; endpoint_derivative reject; } "
      "validity T in [200 [K], 300 [K]];";
  const std::string source = release(table);
  auto run = run_rule(source, [](Parser& p) { return parse_property_declaration(p, 0, false); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& released = std::get<AstPropertyRelease>(*run.value);
  EXPECT_FALSE(released.validity);
  const auto& data = *std::get<release_source::Table>(released.source).table;
  ASSERT_TRUE(released.source_unit);
  EXPECT_EQ(*released.source_unit, data.value);
  EXPECT_EQ(shape(released.scale), "1");
  const std::uint32_t start = static_cast<std::uint32_t>(source.find("table"));
  const std::uint32_t end = static_cast<std::uint32_t>(source.find("} validity") + 1);
  EXPECT_EQ(released.scale.range, (TextRange{start, end}));
}

TEST(ParsePropertyDeclarations, MaterialBindings) {
  auto rule = [](Parser& p) { return parse_material_composition(p, 0, false); };
  auto empty = run_rule("material composition Steel { }", rule);
  ASSERT_TRUE(empty.value);
  EXPECT_TRUE(empty.value->bindings.empty());

  const std::string_view source =
      "material composition Steel { property density = steel.density; "
      "property density = other.density; }";
  auto run = run_rule(source, rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  ASSERT_EQ(run.value->bindings.size(), 2u);
  EXPECT_EQ(run.value->bindings[0].name, "density");
  EXPECT_EQ(run.value->bindings[1].release.text, "other.density");
  EXPECT_EQ(run.value->bindings[0].range, (TextRange{29, 62}));
}

// ---- Connectors and pure operators ----------------------------------------------

constexpr std::string_view kFieldEntries[] = {
    "orientation parent_outward;",
    "trace temp: T;",
    "flux q: M/T^3;",
    "shape scalar;",
    "frame spatial;",
    "pairing euclidean_boundary_duality;",
};

// A field-physical Connector with the entries whose bits are set in `mask`,
// in reverse order.
std::string field_connector(unsigned mask) {
  std::string out = "connector Heat {";
  for (int i = 5; i >= 0; --i) {
    if (mask & (1u << i)) out += " " + std::string(kFieldEntries[i]);
  }
  return out + " }";
}

TEST(ParseConnectorDeclarations, Errors) {
  const ErrorCase cases[] = {
      {"connector Pin { across v: L; through v: L; }", "Connector quantity names must be distinct",
       ";", 1},
      {"connector Pin { through i: L; across v: L; }",
       "unknown field-physical Connector field `through`", "through"},
      {"connector Pin { across v: L; i: L; }", "expected `through`", "i"},
      {"connector Pin { across v L; }", "expected `:` before across type", "L"},
      {"connector H { frame spatial; frame spatial; }", "duplicate `frame` Connector field",
       "frame", 1},
      {"connector H { frame cartesian; }", "expected `invariant` or `spatial` frame", "cartesian"},
      {"connector H { shape [0]; }", "value-shape extents must be positive", "0"},
      {"connector H { shape [4294967296]; }", "value-shape extent exceeds the portable u32 range",
       "4294967296"},
      {"connector H { shape [3,]; }", "expected positive value-shape extent", "]"},
      {"connector H { shape [1.5]; }", "positive value-shape extent must be an unsigned integer",
       "1.5"},
      {"connector H { shape vector; }",
       "expected `scalar`, `spatial_vector`, or `[` for an exact value shape", "vector"},
      {"connector H { pairing dual; }", "expected `euclidean_boundary_duality`", "dual"},
      {"connector H { orientation parent_outward }", "expected `;` after Connector contract entry",
       "}"},
      {"connector H { colour red; }", "unknown field-physical Connector field `colour`", "colour"},
      {"connector H across", "expected `{` before Connector quantities", "across"},
      {"operator twice() : scalar = 2;", "pure operator requires at least one formal", ")"},
      {"operator twice(input x: scalar,) : scalar = x;", "expected `input`", ")"},
      {"operator twice(input x: scalar) scalar = x;", "expected `:` before operator result",
       "scalar", 1},
      {"operator twice(input x: scalar) : scalar x;", "expected `=` before pure operator body", "x",
       1},
      {"operator twice(input x: scalar) : scalar = x", "expected `;` after pure operator", ""},
      {"operator (input x: scalar) : scalar = x;", "expected pure operator name", "("},
  };
  for (const ErrorCase& c : cases) expect_errors(c);
}

// The closing checks run with "}" current, after trivia was skipped, so the
// previous token is the blank in front of the "}".
TEST(ParseConnectorDeclarations, ClosingChecks) {
  const std::string missing_message = "field-physical Connector requires exactly one `";
  const std::string no_pairing = field_connector(0b011111);
  const std::string no_orientation_shape = field_connector(0b110110);
  const std::string no_trace = field_connector(0b111101);
  const std::string no_flux = field_connector(0b111011);
  const std::string no_frame = field_connector(0b101111);
  const std::string no_shape = field_connector(0b110111);
  const std::string same_names =
      "connector H { orientation parent_outward; trace a: T; "
      "flux a: T; shape scalar; frame spatial; pairing "
      "euclidean_boundary_duality; }";
  const std::pair<std::string, std::string> cases[] = {
      {"connector Port { }", missing_message + "orientation parent_outward` field"},
      {no_pairing, missing_message + "pairing` field"},
      {no_orientation_shape, missing_message + "orientation parent_outward` field"},
      {no_trace, missing_message + "trace` field"},
      {no_flux, missing_message + "flux` field"},
      {no_frame, missing_message + "frame` field"},
      {no_shape, missing_message + "shape` field"},
      {same_names, "Connector quantity names must be distinct"},
  };
  for (const auto& [source, message] : cases) {
    bool succeeded = true;
    const auto blank = static_cast<std::uint32_t>(source.size() - 2);
    EXPECT_EQ(errors_of(source, succeeded), (Diags{syntax(message, blank, blank + 1)})) << source;
    EXPECT_FALSE(succeeded) << source;
  }
}

TEST(ParseConnectorDeclarations, ConservingAndFieldPhysical) {
  auto rule = [](Parser& p) { return parse_connector_declaration(p, 0, true); };
  auto pin = run_rule("connector Pin { across v: L; through i: L; }", rule);
  ASSERT_TRUE(pin.value);
  EXPECT_EQ(pin.diagnostics, Diags{});
  const auto& conserving = std::get<connector_quantities::ScalarPhysical>(pin.value->quantities);
  EXPECT_EQ(conserving.across, "v");
  EXPECT_EQ(conserving.through, "i");
  EXPECT_EQ(pin.value->range, (TextRange{0, 44}));

  auto heat = run_rule(field_connector(0b111111), rule);
  ASSERT_TRUE(heat.value);
  EXPECT_EQ(heat.diagnostics, Diags{});
  const auto& field = std::get<connector_quantities::FieldPhysical>(heat.value->quantities);
  EXPECT_EQ(field.frame, ConnectorFrame::Spatial);
  EXPECT_EQ(field.trace.name, "temp");
  EXPECT_EQ(field.flux.name, "q");
  EXPECT_TRUE(std::holds_alternative<connector_shape::Scalar>(field.shape));
}

TEST(ParseConnectorDeclarations, ValueShapes) {
  const std::pair<std::string_view, ConnectorShape> cases[] = {
      {"scalar", connector_shape::Scalar{}},
      {"spatial_vector", connector_shape::SpatialVector{}},
      {"[]", connector_shape::Scalar{}},
      {"[3, 3]", connector_shape::Exact{{3, 3}}},
      {"[4294967295]", connector_shape::Exact{{4294967295u}}},
  };
  for (const auto& [source, expected] : cases) {
    auto run = run_rule(source, [](Parser& p) { return parse_value_shape(p); });
    ASSERT_TRUE(run.value) << source;
    EXPECT_EQ(*run.value, expected) << source;
    EXPECT_TRUE(run.at_end) << source;
  }
}

TEST(ParseOperatorDeclarations, PureOperator) {
  const std::string_view source = "private operator twice(input x: scalar) : scalar = 2 * x;";
  auto run = run_rule(source, [](Parser& p) {
    next_token(p);  // the visibility keyword, as the top-level loop takes it
    return parse_pure_operator(p, 0, false);
  });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_EQ(run.value->name, "twice");
  ASSERT_EQ(run.value->formals.size(), 1u);
  EXPECT_EQ(run.value->formals[0].name, "x");
  EXPECT_TRUE(std::holds_alternative<operator_type::Scalar>(run.value->result));
  EXPECT_EQ(shape(run.value->body), "(* 2 x)");
  EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
  EXPECT_FALSE(run.value->is_public);
}

}  // namespace
}  // namespace zentar::lang
