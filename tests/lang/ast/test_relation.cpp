#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/relation.hpp"

namespace zentar::lang {
namespace {

AstExpression name(std::string text, TextRange range = {1, 2}) {
  return make_expression(expr::Name{std::move(text)}, range);
}

AstType real() {
  return AstType{type_kind::Named{name_path_from_segment("Real", {0, 4})}, {0, 4}, std::nullopt};
}

AstEquation equality(std::string lhs, std::string rhs) {
  return AstEquation{name(std::move(lhs)), name(std::move(rhs)), {0, 6}, AstEquationKind::Equation};
}

// law q on D { storage M; flux F; source S; } at clock c (the clock only to
// exercise every field; the parser never gives a law one).
AstRelation full_relation() {
  AstLawTerms terms{name("M"), name("F"), name("S")};
  return AstRelation{
      new_owner_comments({0, 40}),          "q",     AstClockReference{"c"}, std::string("D"),
      relation_body::Law{std::move(terms)}, {0, 40}, TextRange{10, 11}};
}

TEST(AstEquation, InequalityIsAlwaysStoredAsGreaterEqual) {
  // inequality(a <= b) and inequality(b >= a) mean the same condition.
  auto from_le =
      inequality_from_comparison(AstBinaryOperator::LessEqual, name("a"), name("b"), {0, 20});
  auto from_ge =
      inequality_from_comparison(AstBinaryOperator::GreaterEqual, name("b"), name("a"), {0, 20});
  ASSERT_TRUE(from_le.has_value());
  ASSERT_TRUE(from_ge.has_value());
  EXPECT_EQ(from_le->lhs, name("b"));
  EXPECT_EQ(from_le->rhs, name("a"));
  EXPECT_EQ(from_le->kind, AstEquationKind::Inequality);
  EXPECT_EQ(from_le->range, (TextRange{0, 20}));
  EXPECT_EQ(*from_le, *from_ge);

  for (AstBinaryOperator op :
       {AstBinaryOperator::Less, AstBinaryOperator::Greater, AstBinaryOperator::Equal,
        AstBinaryOperator::NotEqual, AstBinaryOperator::Sub}) {
    EXPECT_FALSE(inequality_from_comparison(op, name("a"), name("b"), {0, 1}).has_value())
        << debug_name(op);
  }
}

TEST(AstClockDomain, DefaultPhaseIsZeroSecondsAtTheGivenToken) {
  AstExpression phase = default_clock_phase({17, 18});
  AstExpression expected =
      make_expression(expr::Quantity{DecimalLiteral{"0", 0, false}, name("s", {17, 18})}, {17, 18});
  EXPECT_EQ(phase, expected);
  EXPECT_FALSE(phase.nominal_value.has_value());
  EXPECT_FALSE(phase.value_type.has_value());
}

TEST(AstRelation, DefaultsAreEmpty) {
  // relation r { x = y; }
  AstRelation r{new_owner_comments({0, 18}),
                "r",
                std::nullopt,
                std::nullopt,
                relation_body::Equations{{equality("x", "y")}},
                {0, 18},
                std::nullopt};
  EXPECT_FALSE(r.clock || r.support || r.clock_range);
  const auto& body = std::get<relation_body::Equations>(r.body);
  ASSERT_EQ(body.equations.size(), 1u);
  EXPECT_EQ(body.equations[0].kind, AstEquationKind::Equation);
  EXPECT_EQ(AstEvent{}.priority, 0);
  EXPECT_EQ(AstEvent{}.direction, AstCrossingDirection::Any);
}

TEST(AstRelation, CopyIsDeepAndEveryFieldTakesPartInEquality) {
  const AstRelation original = full_relation();
  EXPECT_EQ(AstRelation(original), original);

  std::vector<std::pair<const char*, std::function<void(AstRelation&)>>> changes = {
      {"metadata", [](AstRelation& r) { r.metadata.range.end = 41; }},
      {"name", [](AstRelation& r) { r.name = "p"; }},
      {"clock", [](AstRelation& r) { r.clock->name = "d"; }},
      {"clock absent", [](AstRelation& r) { r.clock.reset(); }},
      {"support", [](AstRelation& r) { r.support = "E"; }},
      {"storage",
       [](AstRelation& r) { std::get<relation_body::Law>(r.body).terms->storage.reset(); }},
      {"flux",
       [](AstRelation& r) { std::get<relation_body::Law>(r.body).terms->flux = name("G"); }},
      {"source",
       [](AstRelation& r) {
         std::get<relation_body::Law>(r.body).terms->source.range = {5, 6};
       }},
      {"body kind", [](AstRelation& r) { r.body = relation_body::Equations{}; }},
      {"range", [](AstRelation& r) { r.range.start = 1; }},
      {"clock_range",
       [](AstRelation& r) {
         r.clock_range = TextRange{10, 12};
       }},
  };
  for (auto& [what, change] : changes) {
    AstRelation copy = original;
    change(copy);
    EXPECT_NE(copy, original) << what;
    EXPECT_EQ(original, full_relation()) << what << " reached the original";
  }
}

TEST(AstEquation, EveryFieldTakesPartInEquality) {
  const AstEquation e{name("u"), name("v"), {0, 22}, AstEquationKind::Complementarity};
  std::vector<std::function<void(AstEquation&)>> changes = {
      [](AstEquation& x) { std::swap(x.lhs, x.rhs); },
      [](AstEquation& x) { x.rhs = name("w"); },
      [](AstEquation& x) { x.range.end = 23; },
      [](AstEquation& x) { x.kind = AstEquationKind::Inequality; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    AstEquation copy = e;
    changes[i](copy);
    EXPECT_NE(copy, e) << i;
  }
}

TEST(AstEvent, PriorityKeepsTheWholeSignedRange) {
  AstEvent e{{},
             "e",
             name("h"),
             AstCrossingDirection::Falling,
             std::numeric_limits<std::int64_t>::min(),
             {0, 60}};
  AstEvent copy = e;
  EXPECT_EQ(copy.priority, std::numeric_limits<std::int64_t>::min());
  copy.priority = -7;
  EXPECT_NE(copy, e);
  copy = e;
  copy.direction = AstCrossingDirection::Rising;
  EXPECT_NE(copy, e);
}

TEST(AstRelationTypes, DebugRenderings) {
  const std::string meta = core::debug_render(new_owner_comments({0, 40}));
  const std::string m = core::debug_render(name("M"));
  const std::string f = core::debug_render(name("F"));
  const std::string s = core::debug_render(name("S"));
  EXPECT_EQ(core::debug_render(full_relation()),
            "AstRelation { metadata: " + meta +
                ", name: \"q\", clock: Some(AstClockReference { name: \"c\" }), support: "
                "Some(\"D\"), body: Law(AstLawTerms { storage: Some(" +
                m + "), flux: " + f + ", source: " + s +
                " }), range: TextRange { start: 0, end: 40 }, clock_range: Some(TextRange { "
                "start: 10, end: 11 }) }");

  AstRelationFamily family{AstRelation{{},
                                       "r",
                                       std::nullopt,
                                       std::nullopt,
                                       relation_body::Equations{{equality("x", "y")}},
                                       {0, 18},
                                       std::nullopt},
                           AstFamilyBinder{"i", name_path_from_segment("I", {3, 4}), {1, 6}}};
  const std::string rendered = core::debug_render(family);
  EXPECT_EQ(rendered.rfind("AstRelationFamily { relation: AstRelation { metadata: ", 0), 0u);
  EXPECT_NE(rendered.find("body: Equations([AstEquation { lhs: "), std::string::npos);
  EXPECT_NE(rendered.find("kind: Equation }])"), std::string::npos);
  EXPECT_NE(rendered.find("binder: AstFamilyBinder { member: \"i\""), std::string::npos);

  const std::string h = core::debug_render(name("h"));
  EXPECT_EQ(
      core::debug_render(AstEvent{{}, "e", name("h"), AstCrossingDirection::Falling, -7, {0, 9}}),
      "AstEvent { metadata: " + core::debug_render(AstComments{}) + ", name: \"e\", guard: " + h +
          ", direction: Falling, priority: -7, range: TextRange { start: 0, end: 9 } }");

  const std::string t = core::debug_render(real());
  EXPECT_EQ(core::debug_render(AstObservable{{}, "y", real(), std::nullopt, name("h"), {0, 9}}),
            "AstObservable { metadata: " + core::debug_render(AstComments{}) +
                ", name: \"y\", kind: " + t + ", domain: None, value: " + h +
                ", range: TextRange { start: 0, end: 9 } }");

  AstClockDomain clock{{}, "c", name("h"), default_clock_phase({5, 6}), {0, 9}};
  EXPECT_EQ(core::debug_render(clock),
            "AstClockDomain { metadata: " + core::debug_render(AstComments{}) +
                ", name: \"c\", period: " + h +
                ", phase: " + core::debug_render(default_clock_phase({5, 6})) +
                ", range: TextRange { start: 0, end: 9 } }");

  AstInitial initial{{}, {equality("x", "y")}, {0, 9}};
  EXPECT_EQ(core::debug_render(initial),
            "AstInitial { metadata: " + core::debug_render(AstComments{}) + ", equations: [" +
                core::debug_render(equality("x", "y")) +
                "], range: TextRange { start: 0, end: 9 } }");
}

TEST(AstCrossingDirection, SourceWords) {
  EXPECT_EQ(source_token(AstCrossingDirection::Any), "any");
  EXPECT_EQ(source_token(AstCrossingDirection::Rising), "rising");
  EXPECT_EQ(source_token(AstCrossingDirection::Falling), "falling");
  EXPECT_EQ(static_cast<int>(AstCrossingDirection::Falling), 2);
  EXPECT_EQ(static_cast<int>(AstEquationKind::Complementarity), 2);
}

}  // namespace
}  // namespace zentar::lang
