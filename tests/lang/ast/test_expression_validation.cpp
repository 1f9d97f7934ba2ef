#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/expression.hpp"

namespace zentar::lang {
namespace {

constexpr const char* kLevelLimit = "expression tree exceeds the 256-level limit";

constexpr TextRange kRange{0, 1};
constexpr TextRange kReversed{5, 2};
constexpr const char* kReversedMessage = "source range 5..2 is reversed";

AstExpression node(AstExpressionKind kind, TextRange range = kRange) {
  return make_expression(std::move(kind), range);
}
AstExpression name(std::string text, TextRange range = kRange) {
  return node(expr::Name{std::move(text)}, range);
}
AstExpression number(std::string_view text) {
  return node(expr::Number{*parse_exact_decimal(text)});
}
NamePath path(std::initializer_list<std::string> segments, TextRange range = kRange) {
  return name_path_from_segments(std::vector<std::string>(segments), range);
}
AstExpression path_expr(std::initializer_list<std::string> segments) {
  return node(expr::Path{path(segments)});
}
AstExpression unary(AstExpression operand) {
  return node(expr::Unary{AstUnaryOperator::Neg, std::move(operand)});
}
AstExpression binary(AstExpression left, AstExpression right) {
  return node(expr::Binary{AstBinaryOperator::Add, std::move(left), std::move(right)});
}
AstExpression index(AstExpression value, AstExpression at) {
  return node(expr::Index{std::move(value), std::move(at)});
}
AstExpression member(AstExpression value, std::string text) {
  return node(expr::Member{std::move(value), std::move(text)});
}
AstExpression boundary_port(NamePath port, std::string sel_member = "side",
                            std::string sel_target = "wall", TextRange sel_range = kRange) {
  return node(expr::BoundaryPort{
      std::move(port),
      AstBoundarySelector{std::move(sel_member), std::move(sel_target), sel_range}});
}
AstNamedArgument named(std::string text, AstExpression value, TextRange range = kRange) {
  return AstNamedArgument{AstComments{}, std::move(text), std::move(value), range};
}
AstExpression call(NamePath callee, AstCallArguments arguments) {
  return node(expr::Call{std::move(callee), std::move(arguments)});
}
AstPointBinding point(NamePath coordinate, AstExpression value) {
  return AstPointBinding{std::move(coordinate), std::move(value)};
}
AstCaseArm arm(NamePath pattern, AstExpression value, TextRange range = kRange) {
  return AstCaseArm{std::move(pattern), std::move(value), std::nullopt, range};
}
AstExpression reduction(std::string bound, NamePath set, AstExpression body,
                        TextRange binder_range = kRange) {
  return node(expr::Reduction{AstReductionOperator::Sum,
                              AstFamilyBinder{std::move(bound), std::move(set), binder_range},
                              std::move(body)});
}

template <class... T>
std::vector<AstExpression> list(T... values) {
  std::vector<AstExpression> out;
  (out.push_back(std::move(values)), ...);
  return out;
}
template <class... T>
std::vector<AstNamedArgument> named_list(T... values) {
  std::vector<AstNamedArgument> out;
  (out.push_back(std::move(values)), ...);
  return out;
}

std::string error_of(const AstCheck& check) {
  return check ? "<ok>" : check.error().message;
}
std::string validate(const AstExpression& e) {
  return error_of(validate_ast_expression(e));
}

// ---- levels ------------------------------------------------------------------

// Puts `inner` one level below a new node, in the position the name says.
using Wrap = std::function<AstExpression(AstExpression)>;

struct Chain {
  const char* label;
  Wrap wrap;
  std::function<AstExpression()> leaf = [] { return name("x"); };
};

std::vector<Chain> chains() {
  const auto qty = [](AstExpression e) {
    return node(expr::Quantity{*parse_exact_decimal("2"), std::move(e)});
  };
  return {
      {"unary", unary},
      {"quantity unit", qty},
      {"index last", [](AstExpression e) { return index(name("a"), std::move(e)); }},
      {"index first", [](AstExpression e) { return index(std::move(e), name("i")); }},
      {"slice upper",
       [](AstExpression e) {
         return node(expr::Slice{name("a"), name("l"), std::move(e)});
       }},
      {"slice lower",
       [](AstExpression e) {
         return node(expr::Slice{name("a"), std::move(e), name("u")});
       }},
      {"binary right", [](AstExpression e) { return binary(name("a"), std::move(e)); }},
      {"binary left", [](AstExpression e) { return binary(std::move(e), name("b")); }},
      {"select else",
       [](AstExpression e) {
         return node(expr::Select{name("c"), name("t"), std::move(e)});
       }},
      {"select condition",
       [](AstExpression e) {
         return node(expr::Select{std::move(e), name("t"), name("f")});
       }},
      {"member value", [](AstExpression e) { return member(std::move(e), "m"); },
       [] { return boundary_port(path({"P"})); }},
      {"partial value",
       [](AstExpression e) {
         return node(expr::Partial{std::move(e), path({"t"}), {}});
       }},
      {"reduction body", [](AstExpression e) { return reduction("i", path({"I"}), std::move(e)); }},
      {"tuple element", [](AstExpression e) { return node(expr::Tuple{list(std::move(e))}); }},
      {"array element", [](AstExpression e) { return node(expr::Array{list(std::move(e))}); }},
      {"call positional",
       [](AstExpression e) {
         return call(path({"f"}), call_args::Positional{list(std::move(e))});
       }},
      {"call named",
       [](AstExpression e) {
         return call(path({"f"}), call_args::Named{named_list(named("a", std::move(e)))});
       }},
      {"case scrutinee",
       [](AstExpression e) {
         std::vector<AstCaseArm> arms;
         arms.push_back(arm(path({"E", "a"}), name("v")));
         return node(expr::Case{std::move(e), std::move(arms)});
       }},
      {"case arm value",
       [](AstExpression e) {
         std::vector<AstCaseArm> arms;
         arms.push_back(arm(path({"E", "a"}), std::move(e)));
         return node(expr::Case{name("s"), std::move(arms)});
       }},
      {"evaluate value",
       [](AstExpression e) {
         std::vector<AstPointBinding> points;
         points.push_back(point(path({"x"}), number("0")));
         return node(expr::Evaluate{std::move(e), std::move(points), std::nullopt});
       }},
      {"evaluate point",
       [](AstExpression e) {
         std::vector<AstPointBinding> points;
         points.push_back(point(path({"x"}), std::move(e)));
         return node(expr::Evaluate{name("u"), std::move(points), EvaluationSide::Lower});
       }},
      {"pullback value",
       [](AstExpression e) {
         std::vector<AstPointBinding> points;
         points.push_back(point(path({"x"}), number("0")));
         return node(expr::Pullback{std::move(e), {path({"X"})}, std::move(points)});
       }},
      {"coordinate factor point",
       [](AstExpression e) {
         std::vector<AstPointBinding> points;
         points.push_back(point(path({"x"}), std::move(e)));
         return node(expr::CoordinateMapFactor{
             CoordinateMapFactorKind::VolumeJacobian, {path({"X"})}, std::move(points)});
       }},
  };
}

// A tree of `levels` levels built bottom up, the leaf deepest.
AstExpression build_chain(const Chain& chain, std::uint32_t levels, AstExpression leaf) {
  AstExpression e = std::move(leaf);
  for (std::uint32_t level = 1; level < levels; ++level) e = chain.wrap(std::move(e));
  return e;
}

TEST(ExpressionLevels, TwoHundredFiftySixPassAndOneMoreFailsAlongEveryChild) {
  for (const Chain& chain : chains()) {
    EXPECT_EQ(validate(build_chain(chain, 256, chain.leaf())), "<ok>") << chain.label;
    EXPECT_EQ(validate(build_chain(chain, 257, chain.leaf())), kLevelLimit) << chain.label;
  }
}

TEST(ExpressionLevels, LevelIsCheckedBeforeTheRangeOfTheSameNode) {
  for (const Chain& chain : chains()) {
    if (std::string_view(chain.label) == "member value") continue;  // its leaf is not a name
    EXPECT_EQ(validate(build_chain(chain, 256, name("x", kReversed))), kReversedMessage)
        << chain.label;
    EXPECT_EQ(validate(build_chain(chain, 257, name("x", kReversed))), kLevelLimit) << chain.label;
  }
}

TEST(ExpressionLevels, StartingLevelIsHonoured) {
  EXPECT_TRUE(validate_ast_expression(name("x"), 256));
  EXPECT_EQ(error_of(validate_ast_expression(name("x"), 257)), kLevelLimit);
  EXPECT_EQ(error_of(validate_ast_expression(unary(name("x")), 256)), kLevelLimit);
  EXPECT_EQ(error_of(validate_ast_expression(name("x", kReversed), 4'000'000'000u)), kLevelLimit);
}

// ---- refusals by kind --------------------------------------------------------

struct Case {
  const char* label;
  AstExpression expression;
  std::string expected;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(validate(c.expression), c.expected) << c.label;
}

TEST(ExpressionValidation, RangeFirstThenLeavesAndLists) {
  std::vector<Case> cases;
  cases.push_back({"reversed range before kind", node(expr::Array{}, kReversed), kReversedMessage});
  cases.push_back(
      {"empty array", node(expr::Array{}), "array literal requires at least one element"});
  cases.push_back({"empty tuple", node(expr::Tuple{}), "<ok>"});
  cases.push_back({"array element", node(expr::Array{list(number("1"), name("1x"))}),
                   "expression name `1x` is not an Zentar identifier"});
  cases.push_back({"boolean", node(expr::Boolean{true}), "<ok>"});
  cases.push_back({"name", name("x-y"), "expression name `x-y` is not an Zentar identifier"});
  cases.push_back({"keyword-like name", name("sum"), "<ok>"});
  cases.push_back({"reserved word", name("case"),
                   "expression name `case` is a reserved word of the Zentar Language"});
  cases.push_back({"one-segment path", path_expr({"x"}), "<ok>"});
  cases.push_back({"empty path", node(expr::Path{NamePath{}}), "a NamePath cannot be empty"});
  cases.push_back({"path segment", path_expr({"Mod", "2"}),
                   "NamePath segment `2` is not an Zentar identifier"});
  cases.push_back({"path range", node(expr::Path{path({"a"}, kReversed)}), kReversedMessage});
  cases.push_back({"quantity unit", node(expr::Quantity{*parse_exact_decimal("3"), name("")}),
                   "expression name `` is not an Zentar identifier"});
  expect_cases(cases);
}

TEST(ExpressionValidation, MemberAndBoundaryPort) {
  std::vector<Case> cases;
  cases.push_back({"member of name, bad member text", member(name("a"), "1bad"),
                   "member access requires an indexed occurrence or selected boundary port"});
  cases.push_back({"member of path", member(path_expr({"a", "b"}), "c"),
                   "member access requires an indexed occurrence or selected boundary port"});
  cases.push_back({"member of index", member(index(name("a"), number("1")), "m"), "<ok>"});
  cases.push_back(
      {"member of member", member(member(index(name("a"), name("i")), "m"), "n"), "<ok>"});
  cases.push_back(
      {"member of boundary port", member(boundary_port(path({"P", "q"})), "flux"), "<ok>"});
  // The member text is checked before the value is descended into.
  cases.push_back({"member text", member(index(name("1x"), name("i")), "2m"),
                   "indexed occurrence member `2m` is not an Zentar identifier"});
  cases.push_back({"member value", member(index(name("1x"), name("i")), "m"),
                   "expression name `1x` is not an Zentar identifier"});

  cases.push_back({"port path", boundary_port(path({"P", "-"})),
                   "NamePath segment `-` is not an Zentar identifier"});
  cases.push_back({"selector member before target", boundary_port(path({"P"}), "1", "2"),
                   "boundary selector member `1` is not an Zentar identifier"});
  cases.push_back({"selector target", boundary_port(path({"P"}), "side", "a b"),
                   "boundary selector target `a b` is not an Zentar identifier"});
  cases.push_back(
      {"selector range", boundary_port(path({"P"}), "side", "wall", kReversed), kReversedMessage});
  expect_cases(cases);
}

TEST(ExpressionValidation, Calls) {
  const auto two_positional = [] { return call_args::Positional{list(name("a"), name("b"))}; };
  const auto tensor = [](std::vector<AstNamedArgument> args) {
    return call(path({"tensor_value"}), call_args::Named{std::move(args)});
  };
  const std::string structured = "sum/product/partial/evaluate require structured bindings";
  const std::string mixed = "mixed arguments require both a positional prefix and named suffix";
  const std::string tensor_message = "tensor_value requires a frame name and components";

  std::vector<Case> cases;
  for (const char* reserved : {"sum", "product", "partial", "evaluate"}) {
    cases.push_back({reserved, call(path({reserved}), two_positional()), structured});
  }
  // The other names the grammar reads as structured forms: as a call they
  // would print as text that does not parse back.
  for (const char* form :
       {"min", "max", "pullback", "jacobian_determinant", "volume_jacobian", "map_orientation"}) {
    cases.push_back({form, call(path({form}), two_positional()),
                     std::string(form) + " requires structured bindings"});
  }
  cases.push_back({"qualified sum", call(path({"Lib", "sum"}), two_positional()), "<ok>"});
  cases.push_back({"callee checked first", call(path({"sum", "1"}), two_positional()),
                   "NamePath segment `1` is not an Zentar identifier"});
  // Refused before any argument value is looked at.
  cases.push_back({"sum with bad argument",
                   call(path({"sum"}), call_args::Positional{list(name("1x"))}), structured});

  cases.push_back(
      {"mixed without named", call(path({"f"}), call_args::Mixed{list(name("a")), {}}), mixed});
  cases.push_back({"mixed without positional",
                   call(path({"f"}), call_args::Mixed{{}, named_list(named("k", name("a")))}),
                   mixed});
  cases.push_back({"positional form of the same",
                   call(path({"f"}), call_args::Positional{list(name("a"))}), "<ok>"});
  // "f()" does not parse back; "time()" and "boundaries()" do.
  const std::string no_argument = "operator call requires at least one argument";
  cases.push_back({"empty positional", call(path({"f"}), call_args::Positional{}), no_argument});
  cases.push_back({"empty named", call(path({"f"}), call_args::Named{}), no_argument});
  cases.push_back({"qualified time", call(path({"a", "time"}), call_args::Named{}), no_argument});
  cases.push_back({"time", call(path({"time"}), call_args::Positional{}), "<ok>"});
  cases.push_back({"boundaries", call(path({"boundaries"}), call_args::Named{}), "<ok>"});
  cases.push_back(
      {"mixed",
       call(path({"f"}), call_args::Mixed{list(name("a")), named_list(named("k", name("b")))}),
       "<ok>"});

  cases.push_back(
      {"duplicate named",
       call(path({"f"}), call_args::Named{named_list(named("k", name("a")), named("j", name("b")),
                                                     named("k", name("c")))}),
       "duplicate named argument"});
  cases.push_back(
      {"duplicate named in mixed",
       call(path({"f"}), call_args::Mixed{list(name("p")), named_list(named("k", name("a")),
                                                                      named("k", name("b")))}),
       "duplicate named argument"});
  cases.push_back(
      {"argument name before its range",
       call(path({"f"}), call_args::Named{named_list(named("2k", name("a"), kReversed))}),
       "argument name `2k` is not an Zentar identifier"});
  cases.push_back(
      {"argument range",
       call(path({"f"}), call_args::Named{named_list(named("k", name("a"), kReversed))}),
       kReversedMessage});
  // Every argument is checked before any value, and positional values come first.
  cases.push_back({"repeat before value",
                   call(path({"f"}), call_args::Named{named_list(named("k", name("1x")),
                                                                 named("k", name("b")))}),
                   "duplicate named argument"});
  cases.push_back(
      {"positional value before named value",
       call(path({"f"}), call_args::Mixed{list(name("1p")), named_list(named("k", name("2n")))}),
       "expression name `1p` is not an Zentar identifier"});

  cases.push_back(
      {"tensor_value frame name",
       tensor(named_list(named("components", node(expr::Tuple{})), named("frame", name("body")))),
       "<ok>"});
  cases.push_back({"tensor_value frame path",
                   tensor(named_list(named("frame", path_expr({"Frames", "body"})),
                                     named("components", number("1")))),
                   "<ok>"});
  cases.push_back({"tensor_value frame number",
                   tensor(named_list(named("frame", number("1")), named("components", name("c")))),
                   tensor_message});
  cases.push_back({"tensor_value third argument",
                   tensor(named_list(named("frame", name("f")), named("components", name("c")),
                                     named("extra", name("e")))),
                   tensor_message});
  cases.push_back({"tensor_value without components",
                   tensor(named_list(named("frame", name("f")), named("basis", name("c")))),
                   tensor_message});
  cases.push_back(
      {"tensor_value mixed form",
       call(path({"tensor_value"}),
            call_args::Mixed{list(name("f")), named_list(named("components", name("c")))}),
       tensor_message});
  cases.push_back({"tensor_value positional form",
                   call(path({"tensor_value"}), call_args::Positional{list(name("f"), name("c"))}),
                   tensor_message});
  cases.push_back({"tensor_value repeats are reported first",
                   tensor(named_list(named("frame", name("f")), named("frame", name("g")))),
                   "duplicate named argument"});
  cases.push_back({"tensor_value component value",
                   tensor(named_list(named("frame", name("f")), named("components", name("1c")))),
                   "expression name `1c` is not an Zentar identifier"});
  cases.push_back(
      {"qualified tensor_value", call(path({"Lib", "tensor_value"}), two_positional()), "<ok>"});
  expect_cases(cases);
}

TEST(ExpressionValidation, CaseArms) {
  const auto case_of = [](AstExpression scrutinee, std::vector<AstCaseArm> arms) {
    return node(expr::Case{std::move(scrutinee), std::move(arms)});
  };
  const auto arms = [](auto... a) {
    std::vector<AstCaseArm> out;
    (out.push_back(std::move(a)), ...);
    return out;
  };
  const std::string qualified = "case pattern requires a qualified enum tag without wildcards";

  std::vector<Case> cases;
  cases.push_back({"two arms",
                   case_of(name("c"), arms(arm(path({"Color", "Red"}), number("1")),
                                           arm(path({"Color", "Blue"}), number("2")))),
                   "<ok>"});
  cases.push_back({"duplicate pattern",
                   case_of(name("c"), arms(arm(path({"Color", "Red"}), number("1")),
                                           arm(path({"Color", "Red"}), number("2")))),
                   "duplicate case pattern"});
  cases.push_back(
      {"one segment", case_of(name("c"), arms(arm(path({"Red"}), number("1")))), qualified});
  cases.push_back({"wildcard tag", case_of(name("c"), arms(arm(path({"Color", "_"}), number("1")))),
                   qualified});
  cases.push_back(
      {"wildcard enum", case_of(name("c"), arms(arm(path({"_", "Red"}), number("1")))), qualified});
  cases.push_back({"pattern segment",
                   case_of(name("c"), arms(arm(path({"Color", "9"}), number("1")))),
                   "NamePath segment `9` is not an Zentar identifier"});
  cases.push_back({"arm range",
                   case_of(name("c"), arms(arm(path({"Color", "Red"}), number("1"), kReversed))),
                   kReversedMessage});
  cases.push_back({"no arms", case_of(name("c"), {}), "case requires between 1 and 65536 arms"});
  cases.push_back({"scrutinee before arms", case_of(name("1c"), {}),
                   "expression name `1c` is not an Zentar identifier"});
  // Arm values are validated only once every arm passed.
  cases.push_back({"arms before values",
                   case_of(name("c"), arms(arm(path({"Color", "Red"}), name("1v")),
                                           arm(path({"Color", "Red"}), number("2")))),
                   "duplicate case pattern"});
  cases.push_back({"arm value", case_of(name("c"), arms(arm(path({"Color", "Red"}), name("1v")))),
                   "expression name `1v` is not an Zentar identifier"});
  expect_cases(cases);
}

TEST(ExpressionValidation, CaseArmLimitIs65536) {
  std::vector<AstCaseArm> arms;
  arms.reserve(kMaxCaseArms + 1);
  for (std::uint32_t i = 0; i < kMaxCaseArms; ++i) {
    arms.push_back(arm(path({"E", "m" + std::to_string(i)}), number("1")));
  }
  AstExpression e = node(expr::Case{name("s"), arms});
  EXPECT_EQ(validate(e), "<ok>");
  std::get<expr::Case>(e.kind).arms.push_back(arm(path({"E", "extra"}), number("1")));
  EXPECT_EQ(validate(e), "case requires between 1 and 65536 arms");
}

TEST(ExpressionValidation, CoordinatesPointsAndPartials) {
  const auto points = [](auto... p) {
    std::vector<AstPointBinding> out;
    (out.push_back(std::move(p)), ...);
    return out;
  };
  const auto pullback = [](AstExpression value, std::vector<NamePath> source,
                           std::vector<AstPointBinding> at) {
    return node(expr::Pullback{std::move(value), std::move(source), std::move(at)});
  };
  const auto factor = [](std::vector<NamePath> source, std::vector<AstPointBinding> at) {
    return node(expr::CoordinateMapFactor{CoordinateMapFactorKind::JacobianDeterminant,
                                          std::move(source), std::move(at)});
  };
  const auto evaluate = [](AstExpression value, std::vector<AstPointBinding> at) {
    return node(expr::Evaluate{std::move(value), std::move(at), std::nullopt});
  };
  const auto partial = [](AstExpression value, NamePath wrt, std::vector<NamePath> holding) {
    return node(expr::Partial{std::move(value), std::move(wrt), std::move(holding)});
  };
  const std::string inventory = "pullback source inventory exceeds expression bounds";
  const std::string point_count = "evaluation coordinate count exceeds expression bounds";
  const std::string point_repeat = "point evaluation repeats a coordinate binding";

  std::vector<Case> cases;
  cases.push_back(
      {"pullback",
       pullback(name("u"), {path({"X"}), path({"Y"})}, points(point(path({"X"}), number("0")))),
       "<ok>"});
  cases.push_back(
      {"pullback repeated source",
       pullback(name("u"), {path({"x"}), path({"x"})}, points(point(path({"y"}), number("0")))),
       "pullback repeats a source coordinate"});
  cases.push_back({"pullback without source",
                   pullback(name("u"), {}, points(point(path({"y"}), number("0")))), inventory});
  cases.push_back({"pullback source segment",
                   pullback(name("u"), {path({"X", ""})}, points(point(path({"y"}), number("0")))),
                   "NamePath segment `` is not an Zentar identifier"});
  cases.push_back(
      {"pullback without points", pullback(name("1u"), {path({"X"})}, {}), point_count});
  cases.push_back(
      {"pullback value before points",
       pullback(name("1u"), {path({"X"})},
                points(point(path({"y"}), number("0")), point(path({"y"}), number("1")))),
       "expression name `1u` is not an Zentar identifier"});
  cases.push_back(
      {"pullback repeated point",
       pullback(name("u"), {path({"X"})},
                points(point(path({"y"}), number("0")), point(path({"y"}), number("1")))),
       point_repeat});
  cases.push_back(
      {"factor without source", factor({}, points(point(path({"y"}), number("0")))), inventory});
  cases.push_back({"factor repeated point",
                   factor({path({"X"})},
                          points(point(path({"y"}), number("0")), point(path({"y"}), number("1")))),
                   point_repeat});
  cases.push_back({"factor point coordinate",
                   factor({path({"X"})}, points(point(NamePath{}, number("0")))),
                   "a NamePath cannot be empty"});
  cases.push_back({"factor point value",
                   factor({path({"X"})}, points(point(path({"y"}), name("1v")))),
                   "expression name `1v` is not an Zentar identifier"});

  cases.push_back({"evaluate without points", evaluate(name("1u"), {}), point_count});
  cases.push_back({"evaluate value before points",
                   evaluate(name("1u"), points(point(path({"x"}), number("0")),
                                               point(path({"x"}), number("0")))),
                   "expression name `1u` is not an Zentar identifier"});
  cases.push_back({"evaluate repeated point",
                   evaluate(name("u"), points(point(path({"x"}), number("0")),
                                              point(path({"x"}), number("0")))),
                   point_repeat});
  cases.push_back({"evaluate",
                   evaluate(name("u"), points(point(path({"x"}), number("0")),
                                              point(path({"y"}), number("1")))),
                   "<ok>"});

  cases.push_back({"partial holding twice",
                   partial(name("u"), path({"t"}), {path({"p"}), path({"p"})}), "<ok>"});
  cases.push_back({"partial wrt", partial(name("1u"), path({"t", "1"}), {}),
                   "NamePath segment `1` is not an Zentar identifier"});
  cases.push_back({"partial holding entry",
                   partial(name("1u"), path({"t"}), {path({"p"}), NamePath{}}),
                   "a NamePath cannot be empty"});
  cases.push_back({"partial value", partial(name("1u"), path({"t"}), {}),
                   "expression name `1u` is not an Zentar identifier"});
  expect_cases(cases);

  // The same coordinate may stand once among the sources and once among the points.
  EXPECT_EQ(validate(pullback(name("u"), {path({"x"})}, points(point(path({"x"}), number("0"))))),
            "<ok>");
}

TEST(ExpressionValidation, ListBoundsAreCheckedBeforeTheEntries) {
  // Entries that would fail on their own show that the count is looked at first.
  std::vector<NamePath> many(kMaxHoldingSet + 1);
  AstExpression e = node(expr::Partial{name("u"), path({"t"}), many});
  EXPECT_EQ(validate(e), "partial holding set exceeds expression resource bound");
  std::vector<AstPointBinding> one_point;
  one_point.push_back(point(path({"y"}), number("0")));
  e = node(expr::Pullback{name("u"), std::move(many), std::move(one_point)});
  EXPECT_EQ(validate(e), "pullback source inventory exceeds expression bounds");
}

TEST(ExpressionValidation, Reductions) {
  std::vector<Case> cases;
  cases.push_back({"reduction", reduction("i", path({"Cells"}), name("x")), "<ok>"});
  cases.push_back({"member", reduction("1i", NamePath{}, name("x")),
                   "reduction member `1i` is not an Zentar identifier"});
  cases.push_back({"set", reduction("i", NamePath{}, name("x")), "a NamePath cannot be empty"});
  cases.push_back(
      {"binder range", reduction("i", path({"I"}), name("1x"), kReversed), kReversedMessage});
  cases.push_back({"body", reduction("i", path({"I"}), name("1x")),
                   "expression name `1x` is not an Zentar identifier"});
  expect_cases(cases);
}

// ---- factory, enumerations, copies and renderings ----------------------------

TEST(NewCheckedExpression, RangeThenValidation) {
  const auto built = new_checked_expression(expr::Name{"x"}, 3, 4);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, name("x", TextRange{3, 4}));
  EXPECT_FALSE(built->nominal_value.has_value());
  EXPECT_FALSE(built->value_type.has_value());

  EXPECT_EQ(new_checked_expression(expr::Array{}, 7, 3).error().message,
            "source range 7..3 is reversed");
  EXPECT_EQ(new_checked_expression(expr::Array{}, 0, 3).error().message,
            "array literal requires at least one element");
  EXPECT_EQ(new_checked_expression(expr::Unary{AstUnaryOperator::Not, name("x", kReversed)}, 0, 3)
                .error()
                .message,
            kReversedMessage);
}

TEST(ExpressionEnumerations, NamesAndSourceTokens) {
  std::string names;
  std::string tokens;
  for (int i = 0; i <= static_cast<int>(AstBinaryOperator::Or); ++i) {
    names += std::string(debug_name(static_cast<AstBinaryOperator>(i))) + ' ';
    tokens += std::string(source_token(static_cast<AstBinaryOperator>(i))) + ' ';
  }
  EXPECT_EQ(names,
            "Add Sub Mul Div Pow Equal NotEqual Less LessEqual Greater GreaterEqual And Or ");
  EXPECT_EQ(tokens, "+ - * / ^ == != < <= > >= and or ");
  EXPECT_EQ(source_token(AstUnaryOperator::Not), "not");
  EXPECT_EQ(source_token(AstReductionOperator::Product), "product");
  EXPECT_EQ(debug_name(AstReductionOperator::Max), "Max");
  EXPECT_EQ(source_token(CoordinateMapFactorKind::MapOrientation), "map_orientation");
  EXPECT_EQ(debug_name(CoordinateMapFactorKind::JacobianDeterminant), "JacobianDeterminant");
  EXPECT_EQ(source_token(EvaluationSide::Upper), "upper");
  EXPECT_EQ(debug_name(EvaluationSide::Lower), "Lower");
}

TEST(ExpressionValues, CopyIsEqualUntilANestedFieldChanges) {
  const AstExpression original =
      binary(name("a"), node(expr::Quantity{*parse_exact_decimal("1.50"), path_expr({"u", "m"})}));
  AstExpression copy = original;
  EXPECT_EQ(copy, original);
  std::get<expr::Binary>(copy.kind).right->range = TextRange{0, 2};
  EXPECT_NE(copy, original);
  // Literals compare field by field: 1.50 and 15e-1 share one normal form.
  EXPECT_EQ(number("1.50"), number("15e-1"));
  EXPECT_NE(number("1.5"), node(expr::Number{DecimalLiteral{"15", -1, true}}));
}

TEST(ExpressionDebug, RendersTypesFieldsAndVariants) {
  const AstExpression e =
      binary(name("x", TextRange{0, 1}),
             call(path({"f"}), call_args::Positional{list(node(expr::Boolean{true}))}));
  EXPECT_EQ(core::debug_render(e),
            "AstExpression { nominal_value: None, value_type: None, kind: Binary { op: Add, "
            "left: AstExpression { nominal_value: None, value_type: None, kind: Name { name: "
            "\"x\" }, range: TextRange { start: 0, end: 1 } }, right: AstExpression { "
            "nominal_value: None, value_type: None, kind: Call { callee: NamePath { text: \"f\", "
            "segments: [(0, 1)], range: TextRange { start: 0, end: 1 } }, arguments: "
            "Positional([AstExpression { nominal_value: None, value_type: None, kind: "
            "Boolean(true), range: TextRange { start: 0, end: 1 } }]) }, range: TextRange { "
            "start: 0, end: 1 } } }, range: TextRange { start: 0, end: 1 } }");
  EXPECT_EQ(core::debug_render(std::get<expr::Number>(number("-2.5").kind)),
            "Number(DecimalLiteral { coefficient: \"25\", exponent10: -1, negative: true })");
}

}  // namespace
}  // namespace zentar::lang
