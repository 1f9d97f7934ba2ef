#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/body_items.hpp"

namespace zentar::lang {
namespace {

using namespace test;

// An expression refused by validation, told apart from any name or range
// refusal by its own role.
constexpr const char* kBadExpression = "expression name `1bad` is not an Zentar identifier";
constexpr const char* kFactorRule =
    "coordinate requires one factor name with an optional nonnegative literal axis";
constexpr const char* kNeedsEquation = "a Relation requires at least one equation";
constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();

AstExpression bad() {
  return name("1bad");
}

AstExpression indexed(std::string factor, AstExpression axis) {
  return make_expression(expr::Index{name(std::move(factor)), std::move(axis)}, kRange);
}

AstEquation equality(AstExpression lhs = name("x"), AstExpression rhs = name("y"),
                     TextRange range = kRange) {
  return AstEquation{std::move(lhs), std::move(rhs), range, AstEquationKind::Equation};
}

AstFamilyBinder binder(std::string member = "face", TextRange range = kRange) {
  return AstFamilyBinder{std::move(member), path({"Faces"}), range};
}

AstRelation relation(AstRelationBody body, TextRange range = kRange) {
  return AstRelation{AstComments{},   "r",   std::nullopt, std::nullopt,
                     std::move(body), range, std::nullopt};
}
AstRelation equations_relation(std::vector<AstEquation> equations, TextRange range = kRange) {
  return relation(relation_body::Equations{std::move(equations)}, range);
}

AuthoredCondition condition(std::string kind = "equality", AstExpression lhs = name("x"),
                            AstExpression rhs = name("y")) {
  return AuthoredCondition{std::move(kind), std::move(lhs), std::move(rhs)};
}
std::vector<AuthoredCondition> conditions(std::size_t count) {
  return std::vector<AuthoredCondition>(count, condition());
}

TEST(Observable, BuildsWithEmptyMetadata) {
  auto observable = new_observable("power", real_type(), "body", number("2"), TextRange{3, 9});
  ASSERT_TRUE(observable) << observable.error().message;
  EXPECT_EQ(*observable, (AstObservable{AstComments{}, "power", real_type(), "body", number("2"),
                                        TextRange{3, 9}}));
  auto unsupported = new_observable("power", real_type(), std::nullopt, number("2"), kRange);
  ASSERT_TRUE(unsupported);
  EXPECT_FALSE(unsupported->domain);
}

TEST(Observable, ValueThenNameThenSupportThenRange) {
  run_cases({
      {"value before name",
       [] { return message_of(new_observable("2x", real_type(), "-", bad(), kReversed)); },
       kBadExpression},
      {"name before support",
       [] { return message_of(new_observable("2x", real_type(), "-", number("1"), kReversed)); },
       id_message("Observable", "2x")},
      {"support before range",
       [] { return message_of(new_observable("p", real_type(), "-", number("1"), kReversed)); },
       id_message("Observable output support", "-")},
      {"range",
       [] {
         return message_of(new_observable("p", real_type(), std::nullopt, number("1"), kReversed));
       },
       kReversedMessage},
      // The type is stored as given, even with a range a factory would refuse.
      {"type unexamined",
       [] {
         return message_of(
             new_observable("p", real_type(kReversed), std::nullopt, number("1"), kRange));
       },
       ""},
  });
}

TEST(LetAlias, BuildsWithAssertionsAndNoClockRange) {
  auto let = new_let_alias("a", real_type(), "body", "tick", name("b"), TextRange{4, 7});
  ASSERT_TRUE(let) << let.error().message;
  EXPECT_EQ(*let, (AstLet{AstComments{}, "a", real_type(), "body", "tick", name("b"),
                          TextRange{4, 7}, std::nullopt, false}));
}

TEST(LetAlias, ValueNameSupportClockRange) {
  run_cases({
      {"value first",
       [] { return message_of(new_let_alias("2a", std::nullopt, "-", "+", bad(), kReversed)); },
       kBadExpression},
      {"name",
       [] { return message_of(new_let_alias("2a", std::nullopt, "-", "+", name("b"), kReversed)); },
       id_message("let alias", "2a")},
      {"support",
       [] { return message_of(new_let_alias("a", std::nullopt, "-", "+", name("b"), kReversed)); },
       id_message("let support assertion", "-")},
      {"clock",
       [] {
         return message_of(
             new_let_alias("a", std::nullopt, std::nullopt, "+", name("b"), kReversed));
       },
       id_message("let activation assertion", "+")},
      {"range",
       [] {
         return message_of(
             new_let_alias("a", std::nullopt, std::nullopt, std::nullopt, name("b"), kReversed));
       },
       kReversedMessage},
  });
}

TEST(Coordinate, FactorRule) {
  auto axis = new_coordinate("x", real_type(), "line", indexed("X", number("2")), kRange);
  ASSERT_TRUE(axis) << axis.error().message;
  EXPECT_EQ(axis->value, indexed("X", number("2")));
  EXPECT_FALSE(axis->clock);
  EXPECT_FALSE(axis->is_public);

  run_cases({
      {"plain factor",
       [] { return message_of(new_coordinate("x", real_type(), "l", name("X"), kRange)); }, ""},
      {"name reports the let role",
       [] { return message_of(new_coordinate("2x", real_type(), "l", name("X"), kRange)); },
       id_message("let alias", "2x")},
      {"support reports the let role",
       [] { return message_of(new_coordinate("x", real_type(), "a b", name("X"), kRange)); },
       id_message("let support assertion", "a b")},
      {"factor validated before the name",
       [] { return message_of(new_coordinate("2x", real_type(), "l", bad(), kRange)); },
       kBadExpression},
      {"negative axis",
       [] {
         return message_of(
             new_coordinate("x", real_type(), "l", indexed("X", number("-1")), kRange));
       },
       kFactorRule},
      {"fractional axis",
       [] {
         return message_of(
             new_coordinate("x", real_type(), "l", indexed("X", number("1.5")), kRange));
       },
       kFactorRule},
      {"call factor",
       [] {
         auto call =
             make_expression(expr::Call{path({"f"}), call_args::Positional{{name("X")}}}, kRange);
         return message_of(new_coordinate("x", real_type(), "l", std::move(call), kRange));
       },
       kFactorRule},
      {"no type",
       [] { return message_of(new_coordinate("x", std::nullopt, "l", name("X"), kRange)); },
       "coordinate requires a dimension and support, without temporal activation"},
      {"no support",
       [] { return message_of(new_coordinate("x", real_type(), std::nullopt, name("X"), kRange)); },
       "coordinate requires a dimension and support, without temporal activation"},
  });
}

TEST(Equation, SidesThenRange) {
  auto inequality = new_equation(AstEquationKind::Inequality, name("a"), name("b"), kRange);
  ASSERT_TRUE(inequality);
  EXPECT_EQ(inequality->kind, AstEquationKind::Inequality);
  EXPECT_EQ(inequality->lhs, name("a"));
  auto equality = new_equality(name("a"), name("b"), TextRange{2, 5});
  ASSERT_TRUE(equality);
  EXPECT_EQ(*equality,
            (AstEquation{name("a"), name("b"), TextRange{2, 5}, AstEquationKind::Equation}));

  EXPECT_EQ(message_of(new_equality(bad(), name("2b"), kReversed)), kBadExpression);
  EXPECT_EQ(message_of(new_equality(name("a"), name("2b"), kReversed)),
            "expression name `2b` is not an Zentar identifier");
  EXPECT_EQ(
      message_of(new_equation(AstEquationKind::Complementarity, name("a"), name("b"), kReversed)),
      kReversedMessage);
}

TEST(Initial, ChecksInOrder) {
  auto block = new_initial({equality()}, TextRange{1, 4});
  ASSERT_TRUE(block) << block.error().message;
  EXPECT_EQ(*block, (AstInitial{AstComments{}, {equality()}, TextRange{1, 4}}));

  auto inequality = [](AstExpression lhs) {
    AstEquation e = equality(std::move(lhs));
    e.kind = AstEquationKind::Inequality;
    return e;
  };
  run_cases({
      {"empty", [] { return message_of(new_initial({}, kReversed)); },
       "initial requires at least one equation"},
      {"kind before the sides",
       [&] { return message_of(new_initial({inequality(bad())}, kRange)); },
       "initial blocks admit only equality conditions"},
      {"first condition complete before the second",
       [&] {
         return message_of(new_initial({equality(bad()), inequality(name("a"))}, kRange));
       },
       kBadExpression},
      {"second condition's kind after the first passed",
       [&] {
         return message_of(new_initial({equality(), inequality(bad())}, kRange));
       },
       "initial blocks admit only equality conditions"},
      {"second condition's sides",
       [] {
         return message_of(new_initial({equality(), equality(name("x"), bad())}, kRange));
       },
       kBadExpression},
      {"condition range before block range",
       [] {
         return message_of(
             new_initial({equality(name("x"), name("y"), TextRange{9, 8})}, kReversed));
       },
       "source range 9..8 is reversed"},
      {"block range", [] { return message_of(new_initial({equality()}, kReversed)); },
       kReversedMessage},
  });
}

TEST(RelationFamily, ChecksInOrder) {
  auto family = new_relation_family(equations_relation({equality()}), binder());
  ASSERT_TRUE(family) << family.error().message;
  EXPECT_EQ(family->binder, binder());

  auto law = [](TextRange range = kRange) {
    return relation(relation_body::Law{AstLawTerms{std::nullopt, name("f"), name("s")}}, range);
  };
  run_cases({
      {"empty but present list",
       [] { return message_of(new_relation_family(equations_relation({}), binder())); }, ""},
      {"binder member first",
       [&] { return message_of(new_relation_family(law(kReversed), binder("2f", kReversed))); },
       id_message("boundary family member", "2f")},
      {"binder set",
       [&] {
         return message_of(
             new_relation_family(law(kReversed), AstFamilyBinder{"f", NamePath{}, kRange}));
       },
       "a NamePath cannot be empty"},
      {"binder range",
       [&] {
         return message_of(new_relation_family(law(TextRange{9, 8}), binder("f", kReversed)));
       },
       kReversedMessage},
      {"relation range before the body",
       [&] { return message_of(new_relation_family(law(kReversed), binder())); }, kReversedMessage},
      {"law", [&] { return message_of(new_relation_family(law(), binder())); },
       "Law families require explicit supported elaboration"},
      {"conditions",
       [] {
         return message_of(
             new_relation_family(equations_relation({equality(), equality(bad())}), binder()));
       },
       kBadExpression},
      {"condition range",
       [] {
         return message_of(new_relation_family(
             equations_relation({equality(name("x"), name("y"), kReversed)}), binder()));
       },
       kReversedMessage},
  });
}

TEST(CheckedRelation, ChecksInOrder) {
  auto clocked = checked_relation("r", "tick", "body", {equality()}, TextRange{6, 8});
  ASSERT_TRUE(clocked) << clocked.error().message;
  EXPECT_EQ(*clocked, (AstRelation{AstComments{}, "r", AstClockReference{"tick"}, "body",
                                   relation_body::Equations{{equality()}}, TextRange{6, 8},
                                   TextRange{6, 8}}));
  auto continuous = checked_relation("r", std::nullopt, std::nullopt, {equality()}, kRange);
  ASSERT_TRUE(continuous);
  EXPECT_FALSE(continuous->clock_range);

  run_cases({
      {"empty before the clock",
       [] { return message_of(checked_relation("2r", "-", "-", {}, kReversed)); }, kNeedsEquation},
      {"clock before domain",
       [] { return message_of(checked_relation("2r", "-", "+", {equality()}, kRange)); },
       id_message("periodic Clock", "-")},
      {"domain",
       [] { return message_of(checked_relation("2r", std::nullopt, "+", {equality()}, kRange)); },
       id_message("Relation Domain", "+")},
      {"conditions before the name",
       [] {
         return message_of(
             checked_relation("2r", std::nullopt, std::nullopt, {equality(bad())}, kRange));
       },
       kBadExpression},
      {"name",
       [] {
         return message_of(
             checked_relation("2r", std::nullopt, std::nullopt, {equality()}, kReversed));
       },
       id_message("Relation", "2r")},
      {"range",
       [] {
         return message_of(
             checked_relation("r", std::nullopt, std::nullopt, {equality()}, kReversed));
       },
       kReversedMessage},
  });
}

TEST(BoundaryFamily, MemberSetRange) {
  auto family = checked_boundary_family("face", "Faces", TextRange{2, 3});
  ASSERT_TRUE(family) << family.error().message;
  EXPECT_EQ(*family, (AstFamilyBinder{"face", name_path_from_segment("Faces", TextRange{2, 3}),
                                      TextRange{2, 3}}));
  EXPECT_EQ(message_of(checked_boundary_family("2f", "a.b", kReversed)),
            id_message("boundary family member", "2f"));
  // A dotted set is refused: the set is a single support name.
  EXPECT_EQ(message_of(checked_boundary_family("f", "a.b", kReversed)),
            id_message("boundary family support set", "a.b"));
  EXPECT_EQ(message_of(checked_boundary_family("f", "Faces", kReversed)), kReversedMessage);
}

TEST(AuthoringWords, ExactSpellingsOnly) {
  EXPECT_EQ(crossing_direction_from_text("any"), AstCrossingDirection::Any);
  EXPECT_EQ(crossing_direction_from_text("rising"), AstCrossingDirection::Rising);
  EXPECT_EQ(crossing_direction_from_text("falling"), AstCrossingDirection::Falling);
  EXPECT_EQ(condition_kind_from_text("equality"), AstEquationKind::Equation);
  EXPECT_EQ(condition_kind_from_text("inequality"), AstEquationKind::Inequality);
  EXPECT_EQ(condition_kind_from_text("complementarity"), AstEquationKind::Complementarity);
  for (const char* text : {"Rising", "", "any ", "up"}) {
    EXPECT_EQ(message_of(crossing_direction_from_text(text)), "invalid crossing direction") << text;
  }
  for (const char* text : {"Equality", "equation", "", "="}) {
    EXPECT_EQ(message_of(condition_kind_from_text(text)), "unknown mathematical condition kind")
        << text;
  }
}

TEST(AuthoredItems, WrapPayloadsAtTheOrdinalRange) {
  auto observable = new_authored_observable("p", real_type(), std::nullopt, name("v"), 7);
  ASSERT_TRUE(observable) << observable.error().message;
  const auto& payload = std::get<declaration::Observable>(*observable).value;
  EXPECT_EQ(payload.range, (TextRange{7, 8}));
  EXPECT_EQ(payload.kind, real_type());

  auto alias = new_authored_alias("a", std::nullopt, std::nullopt, "tick", name("b"), kTop);
  ASSERT_TRUE(alias) << alias.error().message;
  EXPECT_EQ(std::get<declaration::Let>(*alias).value.range, (TextRange{kTop, kTop}));
  EXPECT_EQ(message_of(new_authored_alias("a", std::nullopt, std::nullopt, "2t", name("b"), 0)),
            id_message("let activation assertion", "2t"));

  auto coordinate = new_authored_coordinate("x", real_type(), "line", name("X"), 3);
  ASSERT_TRUE(coordinate) << coordinate.error().message;
  EXPECT_EQ(std::get<declaration::Coordinate>(*coordinate).value.support, "line");
  EXPECT_EQ(
      message_of(new_authored_coordinate("x", real_type(), "line", indexed("X", number("-1")), 3)),
      kFactorRule);
}

TEST(AuthoredInitial, LimitThenEqualities) {
  using Pairs = std::vector<std::pair<AstExpression, AstExpression>>;
  auto block = new_authored_initial(Pairs{{name("x"), number("0")}}, 4);
  ASSERT_TRUE(block) << block.error().message;
  const AstInitial& initial = std::get<declaration::Initial>(*block).value;
  ASSERT_EQ(initial.equations.size(), 1u);
  EXPECT_EQ(initial.equations[0].range, (TextRange{4, 5}));
  EXPECT_EQ(initial.equations[0].kind, AstEquationKind::Equation);

  EXPECT_TRUE(new_authored_initial(Pairs(256, {name("x"), name("y")}), 0));
  EXPECT_EQ(message_of(new_authored_initial(Pairs(257, {bad(), bad()}), 0)),
            "initial equation count exceeds declaration limit");
  EXPECT_EQ(message_of(new_authored_initial(Pairs{}, 0)), "initial requires at least one equation");
  EXPECT_EQ(message_of(new_authored_initial(Pairs{{name("x"), name("y")}, {name("x"), bad()}}, 0)),
            kBadExpression);
}

TEST(AuthoredRelation, LimitConditionsThenRelation) {
  auto built = new_authored_relation("r", "body", "tick",
                                     {condition("inequality", name("a"), name("b"))}, 2);
  ASSERT_TRUE(built) << built.error().message;
  const AstRelation& r = std::get<declaration::Relation>(*built).value;
  EXPECT_EQ(r.support, "body");
  EXPECT_EQ(r.clock, AstClockReference{"tick"});
  EXPECT_EQ(r.clock_range, (TextRange{2, 3}));
  const AstEquation stored{name("a"), name("b"), TextRange{2, 3}, AstEquationKind::Inequality};
  EXPECT_EQ(r.body, (AstRelationBody{relation_body::Equations{{stored}}}));

  const std::string limit = "relation exceeds the 256-condition limit";
  run_cases({
      {"256 conditions",
       [] {
         return message_of(
             new_authored_relation("r", std::nullopt, std::nullopt, conditions(256), 0));
       },
       ""},
      {"257 invalid conditions report the limit",
       [] {
         return message_of(new_authored_relation(
             "2r", std::nullopt, std::nullopt,
             std::vector<AuthoredCondition>(257, condition("bad", bad())), 0));
       },
       limit},
      {"empty", [] { return message_of(new_authored_relation("2r", "-", std::nullopt, {}, 0)); },
       kNeedsEquation},
      {"kind of the first condition",
       [] {
         return message_of(
             new_authored_relation("r", std::nullopt, std::nullopt, {condition("Equality")}, 0));
       },
       "unknown mathematical condition kind"},
      {"sides of a condition before the next kind",
       [] {
         return message_of(new_authored_relation(
             "r", std::nullopt, std::nullopt, {condition("equality", bad()), condition("?")}, 0));
       },
       kBadExpression},
      {"conditions before the clock",
       [] {
         return message_of(new_authored_relation("r", std::nullopt, "-", {condition("?")}, 0));
       },
       "unknown mathematical condition kind"},
      {"support is the domain",
       [] { return message_of(new_authored_relation("r", "a.b", std::nullopt, {condition()}, 0)); },
       id_message("Relation Domain", "a.b")},
  });
}

TEST(AuthoredBoundaryRelation, LimitBinderConditionsRelation) {
  auto built = new_authored_boundary_relation("flux", "face", "Faces", {condition()}, 5);
  ASSERT_TRUE(built) << built.error().message;
  const AstRelationFamily& family = std::get<declaration::RelationFamily>(*built).value;
  EXPECT_EQ(family.binder,
            (AstFamilyBinder{"face", name_path_from_segment("Faces", {5, 6}), TextRange{5, 6}}));
  EXPECT_EQ(family.relation.support, "face");
  EXPECT_FALSE(family.relation.clock);
  EXPECT_FALSE(family.relation.clock_range);
  EXPECT_EQ(family.relation.range, (TextRange{5, 6}));

  run_cases({
      {"256 conditions",
       [] { return message_of(new_authored_boundary_relation("r", "f", "S", conditions(256), 0)); },
       ""},
      {"limit before the binder",
       [] {
         return message_of(new_authored_boundary_relation("r", "2f", "S", conditions(257), 0));
       },
       "relation exceeds the 256-condition limit"},
      {"member before set",
       [] { return message_of(new_authored_boundary_relation("2r", "2f", "-", {}, 0)); },
       id_message("boundary family member", "2f")},
      {"set before conditions",
       [] {
         return message_of(new_authored_boundary_relation("r", "f", "-", {condition("?")}, 0));
       },
       id_message("boundary family support set", "-")},
      {"conditions before the name",
       [] {
         return message_of(new_authored_boundary_relation("2r", "f", "S", {condition("?")}, 0));
       },
       "unknown mathematical condition kind"},
      {"empty list is refused by the relation",
       [] { return message_of(new_authored_boundary_relation("2r", "f", "S", {}, 0)); },
       kNeedsEquation},
      {"name",
       [] { return message_of(new_authored_boundary_relation("2r", "f", "S", {condition()}, 0)); },
       id_message("Relation", "2r")},
  });
}

TEST(AuthoredLaw, TermsThenNameThenSupport) {
  auto built = new_authored_law("q", "body", std::nullopt, name("F"), name("S"), 1);
  ASSERT_TRUE(built) << built.error().message;
  const AstRelation& law = std::get<declaration::Relation>(*built).value;
  EXPECT_EQ(law.support, "body");
  EXPECT_FALSE(law.clock);
  EXPECT_EQ(law.body,
            (AstRelationBody{relation_body::Law{AstLawTerms{std::nullopt, name("F"), name("S")}}}));

  run_cases({
      {"storage first",
       [] {
         return message_of(new_authored_law("2q", "-", name("1s"), name("1f"), name("1o"), 0));
       },
       "expression name `1s` is not an Zentar identifier"},
      {"flux",
       [] {
         return message_of(new_authored_law("2q", "-", std::nullopt, name("1f"), name("1o"), 0));
       },
       "expression name `1f` is not an Zentar identifier"},
      {"source",
       [] { return message_of(new_authored_law("2q", "-", name("M"), name("F"), name("1o"), 0)); },
       "expression name `1o` is not an Zentar identifier"},
      {"name",
       [] { return message_of(new_authored_law("2q", "-", name("M"), name("F"), name("S"), 0)); },
       id_message("Law", "2q")},
      {"support",
       [] { return message_of(new_authored_law("q", "-", name("M"), name("F"), name("S"), 0)); },
       id_message("Law support", "-")},
  });
}

TEST(AuthoredEvent, DirectionThenGuardThenName) {
  auto built =
      new_authored_event("hit", name("h"), "falling", std::numeric_limits<std::int64_t>::min(), 9);
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(std::get<declaration::Event>(*built).value,
            (AstEvent{AstComments{}, "hit", name("h"), AstCrossingDirection::Falling,
                      std::numeric_limits<std::int64_t>::min(), TextRange{9, 10}}));

  EXPECT_EQ(message_of(new_authored_event("2e", bad(), "Rising", 0, 0)),
            "invalid crossing direction");
  EXPECT_EQ(message_of(new_authored_event("2e", bad(), "rising", 0, 0)), kBadExpression);
  EXPECT_EQ(message_of(new_authored_event("2e", name("h"), "any", 0, 0)),
            id_message("event name", "2e"));
}

}  // namespace
}  // namespace zentar::lang
