// Relations, conditions, initial blocks and laws.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "lang/parser/relation_rules.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::Diags;
using test::run_rule;
using test::shape;
using test::error_at;
using test::syntax;

TextRange range_of(std::string_view source, std::string_view text) {
  std::size_t start = source.find(text);
  return TextRange{static_cast<std::uint32_t>(start),
                   static_cast<std::uint32_t>(start + text.size())};
}

auto relation_rule = [](Parser& p) { return parse_relation(p); };
auto initial_rule = [](Parser& p) { return parse_initial_block(p); };
auto law_rule = [](Parser& p) { return parse_law(p); };

enum class Rule { Relation, Initial, Law };

struct ErrorCase {
  Rule rule;
  std::string_view source;
  std::string_view message;
  std::string_view at;
  int nth = 0;
};

Diags run_errors(const ErrorCase& c, bool* has_value) {
  switch (c.rule) {
    case Rule::Relation: {
      auto run = run_rule(c.source, relation_rule);
      *has_value = run.value.has_value();
      return run.diagnostics;
    }
    case Rule::Initial: {
      auto run = run_rule(c.source, initial_rule);
      *has_value = run.value.has_value();
      return run.diagnostics;
    }
    case Rule::Law: {
      auto run = run_rule(c.source, law_rule);
      *has_value = run.value.has_value();
      return run.diagnostics;
    }
  }
  return {};
}

TEST(ParseRelation, ErrorsFailWithOneDiagnosticAtTheExactToken) {
  const ErrorCase cases[] = {
      // relation header; the clauses come in the order on, at only
      {Rule::Relation, "relation r at c on D { x = 1; }", "expected `{` before equations", "on"},
      {Rule::Relation, "relation { x = 1; }", "expected Relation name", "{"},
      {Rule::Relation, "relation r on { x = 1; }", "expected Relation Domain", "{"},
      {Rule::Relation, "relation r at ; { x = 1; }", "expected Relation activation", ";"},
      {Rule::Relation, "relation r { x = 1;", "expected `}` after Relation", ""},
      {Rule::Relation, "relation r [i S] { x = 1; }", "expected `in`", "S"},
      // equations
      {Rule::Relation, "relation r { x = 1 }", "expected `;` after equation", "}"},
      {Rule::Relation, "relation r { x + 1; }", "expected `=` after Relation left-hand expression",
       ";"},
      // explicit constraints
      {Rule::Relation, "relation r { inequality(a < b); }",
       "inequality requires an explicit non-strict real ordering", ")"},
      {Rule::Relation, "relation r { inequality(a == b); }",
       "inequality requires an explicit non-strict real ordering", ")"},
      {Rule::Relation, "relation r { inequality(a); }",
       "inequality requires an explicit non-strict real ordering", ")"},
      {Rule::Relation, "relation r { inequality x >= 0; }",
       "expected `(` before constraint operands", "x"},
      {Rule::Relation, "relation r { inequality(x >= 0; }",
       "expected `)` after constraint operands", ";"},
      {Rule::Relation, "relation r { inequality(x >= 0) }",
       "expected `;` after mathematical constraint", "}"},
      {Rule::Relation, "relation r { complementarity(x); }",
       "expected `,` between explicit nonnegativity predicates", ")"},
      {Rule::Relation, "relation r { x = 1; inclusion(x, y); }",
       "differential inclusions require an explicitly supported mathematical contract; no "
       "penalty substitution is available",
       "inclusion"},
      // initial blocks
      {Rule::Initial, "initial { x = 0; inequality(x >= 0); }",
       "initial blocks admit only equality conditions", "}"},
      {Rule::Initial, "initial { complementarity(x, y); z = 1; }",
       "initial blocks admit only equality conditions", "z"},
      {Rule::Initial, "initial x = 0;", "expected `{` before initialization equations", "x"},
      {Rule::Initial, "initial { x = 0;", "expected `}` after initialization", ""},
      {Rule::Initial, "init { x = 0; }", "expected `initial`", "init"},
      // laws: the word is judged after its ";", the totals after the "}"
      {Rule::Law, "law L on D { storage u; flux q; } next",
       "Law requires explicit flux and source; only storage may be omitted for steady balance",
       "next"},
      {Rule::Law, "law L on D { source s; }",
       "Law requires explicit flux and source; only storage may be omitted for steady balance", ""},
      {Rule::Law, "law L on D { flux q; flux r; source s; }",
       "a Law term must be declared exactly once", "source"},
      {Rule::Law, "law L on D { rate q; }", "Law terms are storage, flux, and source", "}"},
      {Rule::Law, "law L { flux q; source s; }", "expected `on`", "{"},
      {Rule::Law, "law { flux q; source s; }", "expected Law name", "{"},
      {Rule::Law, "law L on { flux q; }", "expected Law support", "{"},
      {Rule::Law, "law L on D flux q; }", "expected `{` before Law terms", "flux"},
      {Rule::Law, "law L on D { 1 q; }", "expected storage, flux, or source", "1"},
      {Rule::Law, "law L on D { flux q source s; }", "expected `;` after Law term", "source"},
      {Rule::Law, "law L on D { flux q; source s;", "expected `}` after Law", ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    bool has_value = true;
    Diags diagnostics = run_errors(c, &has_value);
    EXPECT_FALSE(has_value);
    EXPECT_EQ(diagnostics, (Diags{error_at(c.source, std::string(c.message), c.at, c.nth)}));
  }
}

TEST(ParseRelation, LawTermExpressionFailsInsideTheExpressionRule) {
  // No "=" follows a term word: "= q" is read as the expression.
  constexpr std::string_view source = "law L on D { flux = q; source s; }";
  auto run = run_rule(source, law_rule);
  EXPECT_FALSE(run.value);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].start, source.find('='));
}

TEST(ParseRelation, EquationKeepsItsSidesAndRange) {
  constexpr std::string_view source = "relation r { x = 1; }";
  auto run = run_rule(source, relation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& relation = std::get<AstRelation>(*run.value);
  EXPECT_EQ(relation.name, "r");
  EXPECT_EQ(relation.range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
  EXPECT_FALSE(relation.clock);
  EXPECT_FALSE(relation.clock_range);
  EXPECT_FALSE(relation.support);
  const auto& equations = std::get<relation_body::Equations>(relation.body).equations;
  ASSERT_EQ(equations.size(), 1u);
  EXPECT_EQ(equations[0].kind, AstEquationKind::Equation);
  EXPECT_EQ(shape(equations[0].lhs), "x");
  EXPECT_EQ(shape(equations[0].rhs), "1");
  // The ";" is outside the condition.
  EXPECT_EQ(equations[0].range, range_of(source, "x = 1"));
  EXPECT_TRUE(run.at_end);
}

TEST(ParseRelation, DomainAndActivationClauses) {
  constexpr std::string_view source = "relation r on D at c { x = 1; y = 2 * x; }";
  auto run = run_rule(source, relation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& relation = std::get<AstRelation>(*run.value);
  EXPECT_EQ(relation.support, "D");
  ASSERT_TRUE(relation.clock);
  EXPECT_EQ(relation.clock->name, "c");
  const auto c = static_cast<std::uint32_t>(source.find("c {"));
  EXPECT_EQ(relation.clock_range, (TextRange{c, c + 1}));
  const auto& equations = std::get<relation_body::Equations>(relation.body).equations;
  ASSERT_EQ(equations.size(), 2u);
  EXPECT_EQ(shape(equations[1].rhs), "(* 2 x)");
}

TEST(ParseRelation, ClockRangeIsTheActivationNameAlone) {
  constexpr std::string_view source = "relation r at tick { x = 1; }";
  auto run = run_rule(source, relation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(std::get<AstRelation>(*run.value).clock_range, range_of(source, "tick"));
}

TEST(ParseRelation, BinderMakesARelationFamily) {
  constexpr std::string_view source = "relation r[i in S] on D { x[i] = 1; }";
  auto run = run_rule(source, relation_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const auto& family = std::get<AstRelationFamily>(*run.value);
  EXPECT_EQ(family.binder.member, "i");
  EXPECT_EQ(family.binder.set.text, "S");
  EXPECT_EQ(family.relation.name, "r");
  EXPECT_EQ(family.relation.support, "D");
  EXPECT_EQ(family.relation.range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
  const auto& equations = std::get<relation_body::Equations>(family.relation.body).equations;
  ASSERT_EQ(equations.size(), 1u);
  EXPECT_EQ(shape(equations[0].lhs), "(index x i)");

  EXPECT_EQ(declaration_tag(component_item_from_relation(*run.value)),
            AstDeclarationTag::RelationFamily);
  EXPECT_EQ(model_item_tag(model_item_from_relation(*run.value)), AstModelItemTag::RelationFamily);
  ParsedRelation plain = family.relation;
  EXPECT_EQ(declaration_tag(component_item_from_relation(plain)), AstDeclarationTag::Relation);
  EXPECT_EQ(model_item_tag(model_item_from_relation(plain)), AstModelItemTag::Relation);
}

TEST(ParseRelation, EmptyBodiesAreReportedButReturned) {
  {
    constexpr std::string_view source = "relation r { }";
    auto run = run_rule(source, relation_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "Relation requires at least one equation", "}")}));
    const auto& relation = std::get<AstRelation>(*run.value);
    EXPECT_TRUE(std::get<relation_body::Equations>(relation.body).equations.empty());
    EXPECT_EQ(relation.range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
  }
  {
    constexpr std::string_view source = "initial { }";
    auto run = run_rule(source, initial_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "initial requires at least one equation", "}")}));
    EXPECT_TRUE(run.value->equations.empty());
  }
  {
    // At the end of the source the error sits on the empty EndOfInput span,
    // followed by the missing "}".
    constexpr std::string_view source = "relation r {";
    auto run = run_rule(source, relation_rule);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "Relation requires at least one equation", ""),
                     error_at(source, "expected `}` after Relation", "")}));
  }
}

TEST(ParseRelation, InequalityIsStoredGreaterSideFirst) {
  struct Case {
    std::string_view source;
    std::string_view lhs;
    std::string_view rhs;
  };
  const Case cases[] = {
      {"inequality(a >= b);", "a", "b"},
      {"inequality(a <= b);", "b", "a"},
      {"inequality(b >= a);", "b", "a"},
      {"inequality(x + 1 <= 2 * y);", "(* 2 y)", "(+ x 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, [](Parser& p) { return parse_condition(p); });
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics, Diags{});
    EXPECT_EQ(run.value->kind, AstEquationKind::Inequality);
    EXPECT_EQ(shape(run.value->lhs), c.lhs);
    EXPECT_EQ(shape(run.value->rhs), c.rhs);
    // From the keyword to the ";".
    EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(c.source.size())}));
  }
}

TEST(ParseRelation, ComplementarityKeepsSourceOrder) {
  constexpr std::string_view source = "complementarity(x, y - 1);";
  auto run = run_rule(source, [](Parser& p) { return parse_condition(p); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->kind, AstEquationKind::Complementarity);
  EXPECT_EQ(shape(run.value->lhs), "x");
  EXPECT_EQ(shape(run.value->rhs), "(- y 1)");
  EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
}

TEST(ParseRelation, InclusionIsNotTaken) {
  auto run = run_rule("inclusion(x);", [](Parser& p) { return parse_condition(p); });
  EXPECT_FALSE(run.value);
  EXPECT_EQ(run.stop, 0u);
}

TEST(ParseRelation, InitialBlockKeepsEquationsInOrder) {
  constexpr std::string_view source = "initial { x = 0; y = 1; }";
  auto run = run_rule(source, initial_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  ASSERT_EQ(run.value->equations.size(), 2u);
  EXPECT_EQ(shape(run.value->equations[0].lhs), "x");
  EXPECT_EQ(shape(run.value->equations[1].lhs), "y");
  EXPECT_EQ(run.value->equations[1].range, range_of(source, "y = 1"));
  EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
}

TEST(ParseRelation, LawTerms) {
  {
    constexpr std::string_view source = "law L on D { flux q; source s; }";
    auto run = run_rule(source, law_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics, Diags{});
    EXPECT_EQ(run.value->name, "L");
    EXPECT_EQ(run.value->support, "D");
    EXPECT_FALSE(run.value->clock);
    EXPECT_EQ(run.value->range, (TextRange{0, static_cast<std::uint32_t>(source.size())}));
    const AstLawTerms& terms = *std::get<relation_body::Law>(run.value->body).terms;
    EXPECT_FALSE(terms.storage);
    EXPECT_EQ(shape(terms.flux), "q");
    EXPECT_EQ(shape(terms.source), "s");
  }
  {
    // Any order; storage after source still lands in storage.
    auto run = run_rule("law L on D { source s; flux -k * u; storage c * u; }", law_rule);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(run.diagnostics, Diags{});
    const AstLawTerms& terms = *std::get<relation_body::Law>(run.value->body).terms;
    ASSERT_TRUE(terms.storage);
    EXPECT_EQ(shape(*terms.storage), "(* c u)");
    EXPECT_EQ(shape(terms.flux), "(* (neg k) u)");
    EXPECT_EQ(shape(terms.source), "s");
  }
}

}  // namespace
}  // namespace zentar::lang
