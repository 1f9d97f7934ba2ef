// Validity clauses and exact property tables.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "lang/parser/property_rules.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::Diags;
using test::run_rule;
using test::shape;
using test::error_at;
using test::syntax;

auto validity_rule = [](Parser& p) { return parse_validity(p); };
auto table_rule = [](Parser& p) { return parse_property_table(p); };

TEST(ParseValidity, UnconditionalIsAbsent) {
  auto run = run_rule("unconditional", validity_rule);
  ASSERT_TRUE(run.value);
  EXPECT_FALSE(*run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_TRUE(run.at_end);
}

TEST(ParseValidity, IntervalIsDesugaredIntoTwoComparisons) {
  constexpr std::string_view source = "T in [250 [K], 400 [K]]";
  auto run = run_rule(source, validity_rule);
  ASSERT_TRUE(run.value && *run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const AstExpression& condition = **run.value;
  EXPECT_EQ(shape(condition), "(and (>= T (qty 250 K)) (<= T (qty 400 K)))");
  // The built nodes span from the input name to the "]"; the name and the
  // bounds keep their own spans.
  const TextRange all{0, static_cast<std::uint32_t>(source.size())};
  EXPECT_EQ(condition.range, all);
  const auto& conjunction = std::get<expr::Binary>(condition.kind);
  for (const AstExpression* comparison : {&*conjunction.left, &*conjunction.right}) {
    EXPECT_EQ(comparison->range, all);
    const auto& binary = std::get<expr::Binary>(comparison->kind);
    EXPECT_EQ(binary.left->range, (TextRange{0, 1}));
  }
  const auto& lower = std::get<expr::Binary>(conjunction.left->kind);
  EXPECT_EQ(lower.right->range, (TextRange{6, 13}));
}

TEST(ParseValidity, OtherFormsAreOrdinaryExpressions) {
  {
    auto run = run_rule("T > 0 [K] and p > 0 [Pa]", validity_rule);
    ASSERT_TRUE(run.value && *run.value);
    EXPECT_EQ(shape(**run.value), "(and (> T (qty 0 K)) (> p (qty 0 Pa)))");
  }
  {
    // The second token decides: here it is "T", so "(T)" alone is read and
    // the caller meets "in".
    constexpr std::string_view source = "(T) in [0, 1]";
    auto run = run_rule(source, validity_rule);
    ASSERT_TRUE(run.value && *run.value);
    EXPECT_EQ(shape(**run.value), "T");
    EXPECT_EQ(run.diagnostics, Diags{});
    EXPECT_EQ(run.stop, source.find("in"));
  }
}

TEST(ParseValidity, Errors) {
  struct Case {
    std::string_view source;
    std::string_view message;
    std::string_view at;
  };
  const Case cases[] = {
      {"T in (0, 1)", "expected `[` before validity interval", "("},
      {"T in [0; 1]", "expected `,` between validity endpoints", ";"},
      {"T in [0, 1", "expected `]` after validity interval", ""},
      // the interval form is chosen whatever the first token is
      {"5 in [0, 1]", "expected validity input", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, validity_rule);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.diagnostics, (Diags{error_at(c.source, std::string(c.message), c.at)}));
  }
}

// A bound of `operators` left-nested additions is operators + 1 levels high.
std::string deep_interval(int operators) {
  std::string source = "T in [0, a";
  for (int i = 0; i < operators; ++i) source += " + a";
  return source + "]";
}

TEST(ParseValidity, DesugaringRespectsTheHeightLimit) {
  // 254 levels under the comparison and the conjunction: the limit exactly.
  auto fits = run_rule(deep_interval(253), validity_rule);
  ASSERT_TRUE(fits.value && *fits.value);
  EXPECT_EQ(fits.diagnostics, Diags{});
  // One level more is refused at the "]", without a tree.
  const std::string source = deep_interval(254);
  auto refused = run_rule(source, validity_rule);
  EXPECT_EQ(refused.diagnostics,
            (Diags{error_at(source, "expression tree exceeds the 256-level limit", "]")}));
  EXPECT_FALSE(refused.value);
}

constexpr std::string_view kTable =
    "table { data Pkg.tables.water; axis T: K; value cp: J / (kg * K); "
    "interpolation piecewise_affine; preprocessing identity; missing reject; "
    "knot_derivative reject; endpoint_derivative reject; } "
    "validity T in [200 [K], 300 [K]];";

// kTable with its first `from` replaced by `to`.
std::string edited(std::string_view from, std::string_view to) {
  std::string source(kTable);
  const std::size_t at = source.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) source.replace(at, from.size(), to);
  return source;
}

TEST(ParsePropertyTable, CompleteTable) {
  auto run = run_rule(kTable, table_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const AstPropertyTable& table = **run.value;
  EXPECT_EQ(table.asset.text, "Pkg.tables.water");
  EXPECT_EQ(table.asset.segment_count(), 3u);
  EXPECT_EQ(table.axis_name, "T");
  EXPECT_EQ(shape(table.axis), "K");
  EXPECT_EQ(table.value_name, "cp");
  EXPECT_EQ(shape(table.value), "(/ J (* kg K))");
  // The bounds are kept as written.
  EXPECT_EQ(shape(table.validity.first), "(qty 200 K)");
  EXPECT_EQ(shape(table.validity.second), "(qty 300 K)");
  // The validity clause is outside the table's range.
  EXPECT_EQ(table.range, (TextRange{0, static_cast<std::uint32_t>(kTable.find('}') + 1)}));
  EXPECT_TRUE(run.at_end);
}

TEST(ParsePropertyTable, Errors) {
  struct Case {
    std::string source;
    std::string_view message;
    std::string_view at;
    int nth = 0;
  };
  const Case cases[] = {
      // policies: one fixed value each, in one fixed order
      {edited("piecewise_affine", "linear"), "expected `piecewise_affine`", "linear"},
      {edited("missing reject; ", ""), "expected `missing`", "knot_derivative"},
      {edited("interpolation piecewise_affine; preprocessing identity;",
              "preprocessing identity; interpolation piecewise_affine;"),
       "expected `interpolation`", "preprocessing"},
      {edited("piecewise_affine;", "piecewise_affine"), "expected `;` after exact table policy",
       "preprocessing"},
      {edited("endpoint_derivative reject; ", "endpoint_derivative accept; "), "expected `reject`",
       "accept"},
      // validity clause
      {edited("validity T", "validity p"), "validity must name the exact table input", "in"},
      {edited(" validity T in [200 [K], 300 [K]];", " next"), "expected `validity`", "next"},
      {edited(" validity T in [200 [K], 300 [K]];", ""), "expected `validity`", ""},
      {edited("T in [", "T ["), "expected `in`", "["},
      {edited("in [", "in ("), "expected `[` before table validity", "(", -1},
      {edited("[K], 300", "[K] 300"), "expected `,` between validity endpoints", "300"},
      {edited("[K]];", "[K];"), "expected `]` after table validity", ";", -1},
      {edited("[K]];", "[K]]"), "expected `;` after table validity", ""},
      // the table's own lines
      {edited("table {", "tables {"), "expected `table`", "tables"},
      {edited("table {", "table"), "expected `{` after table", "data"},
      {edited("data ", "dat "), "expected `data`", "dat"},
      {edited("Pkg.tables.water", ""), "expected exact table asset", ";"},
      {edited("Pkg.tables.water", "Pkg."), "expected exact table asset", ";"},
      {edited("water;", "water"), "expected `;` after table asset", "axis"},
      {edited("axis T", "axis"), "expected table input", ":"},
      {edited("T: K", "T K"), "expected `:` after table input", "K"},
      {edited("K;", "K"), "expected `;` after table axis", "value"},
      {edited("cp:", ":"), "expected table result column", ":", 1},
      {edited("cp:", "cp"), "expected `:` after result column", "J"},
      {edited("K);", "K)"), "expected `;` after result column", "interpolation"},
      {edited("reject; } ", "reject; "), "expected `}` after table", "validity"},
      {edited("value cp", "column cp"), "expected `value`", "column"},
      {edited("axis T: K", "axis T: 2"),
       "dimension must use `1`, dimension names, products, quotients, and exact rational powers",
       "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, table_rule);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.diagnostics, (Diags{error_at(c.source, std::string(c.message), c.at, c.nth)}));
  }
}

TEST(ParsePropertyTable, ValidityComparisonIsChecked) {
  const AstExpression x = make_expression(expr::Name{"x"}, TextRange{0, 1});
  AstResult<AstExpression> made =
      validity_comparison(AstBinaryOperator::LessEqual, x, x, TextRange{0, 6});
  ASSERT_TRUE(made);
  EXPECT_EQ(shape(*made), "(<= x x)");
  EXPECT_EQ(made->range, (TextRange{0, 6}));
  EXPECT_FALSE(validity_comparison(AstBinaryOperator::LessEqual, x, x, TextRange{6, 0}));
}

}  // namespace
}  // namespace zentar::lang
