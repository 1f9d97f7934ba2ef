#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/rewrite.hpp"

namespace zentar::lang {
namespace {

using test::kRange;
using test::name;
using test::number;
using test::path;

AstExpression node(AstExpressionKind kind, TextRange range = kRange) {
  return make_expression(std::move(kind), range);
}
AstExpression path_expr(std::initializer_list<std::string> segments, TextRange range = kRange) {
  return node(expr::Path{path(segments, range)}, range);
}
AstExpression add(AstExpression left, AstExpression right) {
  return node(expr::Binary{AstBinaryOperator::Add, std::move(left), std::move(right)});
}
template <class... T>
std::vector<AstExpression> list(T... values) {
  std::vector<AstExpression> out;
  (out.push_back(std::move(values)), ...);
  return out;
}
AstNamedArgument named(std::string text, AstExpression value) {
  return AstNamedArgument{AstComments{}, std::move(text), std::move(value), kRange};
}
AstExpression sum(std::string member, NamePath set, AstExpression body) {
  return node(expr::Reduction{AstReductionOperator::Sum,
                              AstFamilyBinder{std::move(member), std::move(set), kRange},
                              std::move(body)});
}

// Records every offered path's text and answers from a fixed map.
class Recorder final : public ReferenceResolver {
 public:
  explicit Recorder(std::map<std::string, NamePath> answers = {}) : answers_(std::move(answers)) {}
  std::optional<NamePath> resolve_reference(const NamePath& p) override {
    seen.push_back(p.text);
    const auto found = answers_.find(p.text);
    if (found == answers_.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> seen;

 private:
  std::map<std::string, NamePath> answers_;
};

std::vector<std::string> offered(const AstExpression& expression) {
  Recorder recorder;
  const AstExpression copy = rewrite_expression_references(expression, recorder);
  EXPECT_EQ(copy, expression);
  return recorder.seen;
}

// One tree holding every kind, with annotations and distinct ranges.
AstExpression every_kind() {
  const TextRange r{3, 5};
  AstExpression annotated = name("v", TextRange{1, 2});
  annotated.nominal_value = core::value_literal_from_boolean(true);
  annotated.value_type = *core::new_value_type(core::ScalarDomain::Real, {}, {}, false);

  std::vector<AstExpression> parts;
  parts.push_back(node(expr::CoordinateMapFactor{CoordinateMapFactorKind::VolumeJacobian,
                                                 {path({"x1"}), path({"x2"})},
                                                 {AstPointBinding{path({"p1"}), name("q1")}}}));
  parts.push_back(
      node(expr::Pullback{annotated, {path({"x3"})}, {AstPointBinding{path({"p2"}), name("q2")}}}));
  parts.push_back(node(expr::Evaluate{
      name("e"), {AstPointBinding{path({"p3"}), name("q3")}}, EvaluationSide::Upper}));
  parts.push_back(node(expr::Partial{name("u"), path({"t"}), {path({"h1"}), path({"h2"})}}));
  parts.push_back(node(expr::Boolean{true}));
  parts.push_back(number("2.5", r));
  parts.push_back(node(expr::Quantity{*parse_exact_decimal("3"), name("m")}));
  parts.push_back(node(expr::Tuple{list(name("t1"), name("t2"))}));
  parts.push_back(node(expr::Member{node(expr::Index{name("arr"), name("i0")}), "field"}));
  parts.push_back(node(expr::Slice{name("s"), name("lo"), name("hi")}));
  parts.push_back(path_expr({"Mod", "x"}, r));
  parts.push_back(
      node(expr::BoundaryPort{path({"Pt", "b"}), AstBoundarySelector{"side", "wall", kRange}}));
  parts.push_back(node(expr::Unary{AstUnaryOperator::Not, name("flag")}));
  parts.push_back(
      node(expr::Case{name("mode"),
                      {AstCaseArm{path({"Mode", "on"}), name("a1"), std::nullopt, kRange},
                       AstCaseArm{path({"Mode", "off"}), name("a2"),
                                  core::value_literal_from_boolean(false), TextRange{8, 9}}}}));
  parts.push_back(node(expr::Select{name("c"), name("yes"), name("no")}));
  parts.push_back(sum("i", path({"I"}), add(name("i"), name("j"))));
  std::vector<AstNamedArgument> named_args;
  named_args.push_back(named("scale", name("y")));
  parts.push_back(
      node(expr::Call{path({"f"}), call_args::Mixed{list(name("x")), std::move(named_args)}}));
  return node(expr::Array{std::move(parts)}, TextRange{0, 99});
}

TEST(Rewrite, SilentResolverCopiesAndVisitsInOrder) {
  EXPECT_EQ(offered(every_kind()),
            (std::vector<std::string>{"x1",   "x2",      "p1",  "q1",     // coordinate map factor
                                      "v",    "x3",      "p2",  "q2",     // pullback
                                      "e",    "p3",      "q3",            // evaluate
                                      "u",    "t",       "h1",  "h2",     // partial
                                      "t1",   "t2",      "arr", "i0",     // tuple, member of index
                                      "s",    "lo",      "hi",  "Mod.x",  // slice, path
                                      "Pt.b", "flag",                     // boundary port, unary
                                      "mode", "Mode.on", "a1",  "Mode.off", "a2",  // case
                                      "c",    "yes",     "no",                     // select
                                      "I",    "j",                                 // reduction
                                      "f",    "x",       "y"}));                   // call
}

TEST(Rewrite, ReplacementsBecomeNameOrPathBySegmentCount) {
  const TextRange at{4, 5};
  Recorder to_path({{"x", path({"a", "b"}, TextRange{90, 95})}});
  EXPECT_EQ(rewrite_expression_references(name("x", at), to_path), path_expr({"a", "b"}, at));

  Recorder to_name({{"a.b", path({"x"}, TextRange{90, 91})}});
  EXPECT_EQ(rewrite_expression_references(path_expr({"a", "b"}, at), to_name), name("x", at));

  // Annotations stay on the rewritten node.
  AstExpression annotated = name("x", at);
  annotated.value_type = *core::new_value_type(core::ScalarDomain::Integer, {}, {}, false);
  const AstExpression rewritten = rewrite_expression_references(annotated, to_path);
  EXPECT_EQ(rewritten.value_type, annotated.value_type);
  EXPECT_EQ(rewritten.tag(), AstExpressionTag::Path);
}

// The kind of the rewritten node, which must be a T.
template <class T>
T kind_after(const AstExpression& expression, ReferenceResolver& resolver) {
  return std::get<T>(rewrite_expression_references(expression, resolver).kind);
}

TEST(Rewrite, ReplacedPathsTakeTheirRangeByRule) {
  const NamePath answer = path({"New", "p"}, TextRange{0, 0});
  Recorder resolver({{"Old.p", answer},
                     {"t", answer},
                     {"I", answer},
                     {"f", answer},
                     {"E.x", answer},
                     {"c", answer}});

  // A boundary port takes the answer whole.
  const AstExpression port = node(expr::BoundaryPort{path({"Old", "p"}, TextRange{10, 15}),
                                                     AstBoundarySelector{"side", "wall", kRange}});
  EXPECT_EQ(*kind_after<expr::BoundaryPort>(port, resolver).port, answer);

  // Everywhere else the answer takes the range of the path it replaces.
  const auto moved = [](TextRange range) { return path({"New", "p"}, range); };
  const AstExpression partial = node(expr::Partial{name("u"), path({"t"}, TextRange{20, 21}), {}});
  EXPECT_EQ(kind_after<expr::Partial>(partial, resolver).wrt, moved(TextRange{20, 21}));

  const AstExpression reduction = sum("i", path({"I"}, TextRange{30, 31}), name("i"));
  EXPECT_EQ(kind_after<expr::Reduction>(reduction, resolver).binder.set, moved(TextRange{30, 31}));

  const AstExpression call =
      node(expr::Call{path({"f"}, TextRange{40, 41}), call_args::Positional{}});
  EXPECT_EQ(kind_after<expr::Call>(call, resolver).callee, moved(TextRange{40, 41}));

  const AstExpression case_expr =
      node(expr::Case{name("m"),
                      {AstCaseArm{path({"E", "x"}, TextRange{50, 53}), name("v"), std::nullopt,
                                  TextRange{50, 58}}}});
  const expr::Case rewritten_case = kind_after<expr::Case>(case_expr, resolver);
  EXPECT_EQ(rewritten_case.arms.front().pattern, moved(TextRange{50, 53}));
  EXPECT_EQ(rewritten_case.arms.front().range, (TextRange{50, 58}));

  const AstExpression evaluate = node(expr::Evaluate{
      name("v"), {AstPointBinding{path({"c"}, TextRange{60, 61}), name("z")}}, std::nullopt});
  EXPECT_EQ(kind_after<expr::Evaluate>(evaluate, resolver).points.front().coordinate,
            moved(TextRange{60, 61}));
}

TEST(Rewrite, ReductionMembersAreShadowed) {
  // sum over i in I of (i + j + i.k): i and i.k are never offered.
  const AstExpression body = add(add(name("i"), name("j")), path_expr({"i", "k"}));
  const AstExpression reduction = sum("i", path({"I"}), body);
  Recorder renamer(
      {{"I", path({"J"})}, {"j", path({"w"})}, {"i", path({"z"})}, {"i.k", path({"z"})}});
  const AstExpression rewritten = rewrite_expression_references(reduction, renamer);
  EXPECT_EQ(renamer.seen, (std::vector<std::string>{"I", "j"}));
  EXPECT_EQ(rewritten,
            sum("i", path({"J"}), add(add(name("i"), name("w")), path_expr({"i", "k"}))));

  // Nested reductions stack: each member hides its own references, an
  // outer member stays hidden inside the inner body, and the member of a
  // sibling reduction is visible outside it.
  const AstExpression nested =
      add(sum("a", path({"A"}), sum("b", path({"a", "s"}), add(name("a"), name("b")))),
          add(name("a"), name("b")));
  EXPECT_EQ(offered(nested), (std::vector<std::string>{"A", "a", "b"}));
}

TEST(Rewrite, QuantityUnitsAndArgumentNamesAreNeverOffered) {
  const AstExpression quantity = node(expr::Quantity{*parse_exact_decimal("2"), name("m")});
  EXPECT_TRUE(offered(quantity).empty());

  std::vector<AstNamedArgument> args;
  args.push_back(named("scale", name("y")));
  const AstExpression call =
      node(expr::Call{path({"f"}), call_args::Mixed{list(name("x")), std::move(args)}});
  EXPECT_EQ(offered(call), (std::vector<std::string>{"f", "x", "y"}));
}

TEST(Rewrite, ResolverWithoutAnswersKeepsEveryDetail) {
  const AstExpression tree = every_kind();
  Recorder silent;
  EXPECT_EQ(rewrite_expression_references(tree, silent), tree);
}

TEST(Rewrite, NameExpressionFromPath) {
  EXPECT_EQ(name_expression_from_path(path({"x"})), AstExpressionKind(expr::Name{"x"}));
  const NamePath two = path({"a", "b"});
  EXPECT_EQ(name_expression_from_path(two), AstExpressionKind(expr::Path{two}));
}

TEST(Rewrite, CallArgumentValuesInOrder) {
  const auto texts = [](const AstCallArguments& arguments) {
    const CallArgumentValues values = call_argument_iter(arguments);
    std::vector<std::string> out;
    for (const AstExpression& value : values) out.push_back(std::get<expr::Name>(value.kind).name);
    EXPECT_EQ(values.size(), out.size());
    return out;
  };
  std::vector<AstNamedArgument> mixed_named;
  mixed_named.push_back(named("c", name("d")));
  EXPECT_EQ(texts(call_args::Mixed{list(name("a"), name("b")), std::move(mixed_named)}),
            (std::vector<std::string>{"a", "b", "d"}));

  std::vector<AstNamedArgument> only_named;
  only_named.push_back(named("p", name("q")));
  only_named.push_back(named("r", name("s")));
  EXPECT_EQ(texts(call_args::Named{std::move(only_named)}), (std::vector<std::string>{"q", "s"}));
  EXPECT_EQ(texts(call_args::Positional{list(name("a"))}), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(texts(call_args::Positional{}).empty());
}

}  // namespace
}  // namespace zentar::lang
