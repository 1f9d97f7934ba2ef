// The expression grammar: operators and their binding, postfix access,
// literals, name forms, calls and operator forms, case expressions, and the
// two nesting bounds.

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lang/lexer/token.hpp"
#include "parse_support.hpp"

namespace zentar::lang::test {
namespace {

// A fragment and what parse_expression at 0 gives: the shape on success
// (with no diagnostics), or the diagnostics of a failure.
struct ExprCase {
  std::string source;
  std::string shape;  // "" for a failure
  Diags diagnostics;
};

void run_expression_cases(const std::vector<ExprCase>& cases) {
  for (const ExprCase& c : cases) {
    ParseRun<AstExpression> run = run_expression(c.source);
    EXPECT_TRUE(run.lexical.empty()) << c.source;
    EXPECT_EQ(run.depth_after, 0u) << c.source;
    if (c.shape.empty()) {
      EXPECT_FALSE(run.value) << c.source << " gave " << shape(run.value);
      EXPECT_EQ(run.diagnostics, c.diagnostics) << c.source;
    } else {
      EXPECT_EQ(shape(run.value), c.shape) << c.source;
      EXPECT_EQ(run.diagnostics, Diags{}) << c.source;
      EXPECT_TRUE(run.at_end) << c.source << " stopped at " << run.stop;
    }
  }
}

Diags at(const char* message, std::uint32_t start, std::uint32_t end) {
  return Diags{syntax(message, start, end)};
}

TEST(ParseExpression, OperatorBinding) {
  run_expression_cases({
      {"a + b * c ^ d ^ e", "(+ a (* b (^ c (^ d e))))", {}},
      {"a - b + c", "(+ (- a b) c)", {}},
      {"a / b / c", "(/ (/ a b) c)", {}},
      {"a or b and c", "(or a (and b c))", {}},
      {"a and b or c", "(or (and a b) c)", {}},
      {"a + b == c * d", "(== (+ a b) (* c d))", {}},
      {"-2 ^ 2", "(neg (^ 2 2))", {}},
      {"2 ^ -1", "(^ 2 (neg 1))", {}},
      {"-a * b", "(* (neg a) b)", {}},
      {"a * -b", "(* a (neg b))", {}},
      {"a + -b", "(+ a (neg b))", {}},
      {"not a == b", "(not (== a b))", {}},
      {"not a and b", "(and (not a) b)", {}},
      {"not not a", "(not (not a))", {}},
      {"a and not b", "(and a (not b))", {}},
      {"a or not b", "(or a (not b))", {}},
      {"a != b", "(!= a b)", {}},
      {"true or false", "(or true false)", {}},
      {"a and", "", at("expected expression", 5, 5)},
      {"+a", "", at("expected expression", 0, 1)},
      {"", "", at("expected expression", 0, 0)},
      {"then", "", at("expected value expression before conditional branch keyword", 0, 4)},
      {"a + else", "", at("expected value expression before conditional branch keyword", 4, 8)},
  });
}

TEST(ParseExpression, ComparisonsAndNegationOperands) {
  run_expression_cases({
      {"a <= b", "(<= a b)", {}},
      {"a >= b", "(>= a b)", {}},
      {"a < b", "(< a b)", {}},
      {"a < = b", "", at("expected expression", 4, 5)},
      {"a > = b", "", at("expected expression", 4, 5)},
      {"a < b < c", "", at("comparison chaining requires explicit Boolean composition", 6, 7)},
      {"a == b == c", "", at("comparison chaining requires explicit Boolean composition", 7, 9)},
      {"a == b != c", "", at("comparison chaining requires explicit Boolean composition", 7, 9)},
      {"a < b + c == d", "",
       at("comparison chaining requires explicit Boolean composition", 10, 12)},
      {"a <= b >= c", "", at("comparison chaining requires explicit Boolean composition", 7, 8)},
      {"a < b and b < c", "(and (< a b) (< b c))", {}},
      {"a == b and c == d", "(and (== a b) (== c d))", {}},
      {"(a == b) == c", "(== (== a b) c)", {}},
      {"a + not b", "",
       at("Boolean negation in an arithmetic or comparison operand requires parentheses", 4, 7)},
      {"a == not b", "",
       at("Boolean negation in an arithmetic or comparison operand requires parentheses", 5, 8)},
      {"-not a", "",
       at("Boolean negation in an arithmetic or comparison operand requires parentheses", 1, 4)},
      {"a ^ not b", "",
       at("Boolean negation in an arithmetic or comparison operand requires parentheses", 4, 7)},
  });
  // `=>` ends an expression and is left to the caller.
  ParseRun<AstExpression> run = run_expression("a => b");
  EXPECT_EQ(shape(run.value), "a");
  EXPECT_EQ(run.stop, 2u);
}

TEST(ParseExpression, Conditionals) {
  run_expression_cases({
      {"if c then a else b + 1", "(if c a (+ b 1))", {}},
      {"x + (if c then a else b)", "(+ x (if c a b))", {}},
      {"f(if c then a else b)", "(call f (if c a b))", {}},
      {"if a < b then -a else not c", "(if (< a b) (neg a) (not c))", {}},
      {"x + if c then a else b", "", at("conditional operand requires parentheses", 4, 6)},
      {"-if c then a else b", "", at("conditional operand requires parentheses", 1, 3)},
      {"not case e { M.a => 1 }", "", at("conditional operand requires parentheses", 4, 8)},
      {"if c then a", "", at("expected `else`", 11, 11)},
      {"if c a else b", "", at("expected `then`", 5, 6)},
  });
}

TEST(ParseExpression, PostfixAccess) {
  run_expression_cases({
      {"a.b.c", "a.b.c", {}},
      {"a . b", "a.b", {}},
      {"a[i].b", "(. (index a i) b)", {}},
      {"a[i].b.c", "(. (. (index a i) b) c)", {}},
      {"p[side = lower].x", "(. p[side=lower] x)", {}},
      {"(a[i]).b", "(. (index a i) b)", {}},
      {"f(x).y", "", at("member access requires a Port or indexed component occurrence", 4, 5)},
      // A parenthesised name takes no member: the tree would be invalid and
      // would print as the longer name "a.b".
      {"(a).b", "", at("member access requires a Port or indexed component occurrence", 3, 4)},
      {"(a.b).c", "", at("member access requires a Port or indexed component occurrence", 5, 6)},
      {"a[i].", "", at("expected indexed occurrence member", 5, 5)},
      {"a.", "", at("expected qualified name segment", 2, 2)},
      {"a[i:j]", "(slice a i j)", {}},
      {"a[i][j]", "(index (index a i) j)", {}},
      {"a[i + 1]", "(index a (+ i 1))", {}},
      {"a[:j]", "", at("expected expression", 2, 3)},
      {"a[i", "", at("expected `]` after index", 3, 3)},
      {"a[i:j:k]", "", at("expected `]` after index", 5, 6)},
      {"-a[i]^2", "(neg (^ (index a i) 2))", {}},
  });
}

TEST(ParseExpression, MemberAccessRanges) {
  ParseRun<AstExpression> run = run_expression("a[i].b");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->range, (TextRange{0, 6}));
  const auto& member = std::get<expr::Member>(run.value->kind);
  EXPECT_EQ(member.value->range, (TextRange{0, 4}));
  // The parsed tree is one the syntax-tree layer accepts.
  EXPECT_TRUE(validate_ast_expression(*run.value));

  run = run_expression("p[side = lower].x");
  ASSERT_TRUE(run.value);
  EXPECT_TRUE(validate_ast_expression(*run.value));
  const auto& port =
      std::get<expr::BoundaryPort>(std::get<expr::Member>(run.value->kind).value->kind);
  EXPECT_EQ(*port.selector, (AstBoundarySelector{"side", "lower", TextRange{1, 15}}));
  EXPECT_EQ(port.port->range, (TextRange{0, 1}));
}

TEST(ParseExpression, BoundaryPortsAndNames) {
  run_expression_cases({
      {"p[side = lower]", "p[side=lower]", {}},
      {"a.b[s = t]", "a.b[s=t]", {}},
      {"p[i]", "(index p i)", {}},
      {"p[x == 1]", "(index p (== x 1))", {}},
      {"p[x = 1]", "", at("expected boundary selector target", 6, 7)},
      {"p[x = y", "", at("expected `]` after boundary Port selector", 7, 7)},
  });
  ParseRun<AstExpression> run = run_expression("p [ side = lower ]");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->range, (TextRange{0, 18}));
}

TEST(ParseExpression, LiteralsTuplesAndArrays) {
  run_expression_cases({
      {"true", "true", {}},
      {"false", "false", {}},
      {"()", "(tuple)", {}},
      {"(a,)", "(tuple a)", {}},
      {"(a, b,)", "(tuple a b)", {}},
      {"(a)", "a", {}},
      {"((a)) + b", "(+ a b)", {}},
      {"(,)", "", at("expected expression", 1, 2)},
      {"(a b)", "", at("expected `)` after expression", 3, 4)},
      {"(a, b", "", at("expected `)` after expression", 5, 5)},
      {"[a, b]", "(array a b)", {}},
      {"[[1], [2, 3]]", "(array (array 1) (array 2 3))", {}},
      {"[]", "", at("array literal requires at least one element", 1, 2)},
      {"[a,]", "", at("expected expression", 3, 4)},
      {"[a", "", at("expected `]` after array elements", 2, 2)},
      {"2 [m/s]", "(qty 2 (/ m s))", {}},
      {"1.5e3", "1500", {}},
  });
  struct RangeCase {
    const char* source;
    TextRange range;
  };
  const RangeCase ranges[] = {
      {"(a)", {0, 3}},   {"( a , )", {0, 7}}, {"[a]", {0, 3}},
      {"-a", {0, 2}},    {"not  a", {0, 6}},  {"a  +  b", {0, 7}},
      {"a.b", {0, 3}},   {"a[i:j]", {0, 6}},  {"if c then a else b", {0, 18}},
      {"true ", {0, 4}}, {"2 [m]", {0, 5}},
  };
  for (const RangeCase& c : ranges) {
    ParseRun<AstExpression> run = run_expression(c.source);
    ASSERT_TRUE(run.value) << c.source;
    EXPECT_EQ(run.value->range, c.range) << c.source;
  }
}

// The builders refuse names spelled with a reserved word and calls of a
// structured callee because the grammar reads neither back as what was
// built: those lists and the grammar must agree.
TEST(ParseExpression, ReservedWordsAndStructuredCalleesAreNoNamesOrCalls) {
  const auto parses_as = [](const std::string& source, auto kind) {
    ParseRun<AstExpression> run = run_expression(source);
    return run.value && run.diagnostics.empty() &&
           std::holds_alternative<decltype(kind)>(run.value->kind);
  };
  for (const std::string_view word : kReservedWords) {
    EXPECT_FALSE(parses_as(std::string(word), expr::Name{})) << word;
  }
  for (const std::string_view callee : kStructuredCallees) {
    EXPECT_FALSE(parses_as(std::string(callee) + "(a, b)", expr::Call{})) << callee;
  }
  EXPECT_TRUE(parses_as("iff", expr::Name{}));
  EXPECT_TRUE(parses_as("minimum(a, b)", expr::Call{}));
}

TEST(ParseExpression, Calls) {
  run_expression_cases({
      {"f()", "", at("operator call requires at least one argument", 2, 3)},
      {"f(a b)", "", at("expected `)` after operator arguments", 4, 5)},
      {"time()", "(call time)", {}},
      {"boundaries()", "(call boundaries)", {}},
      {"time(1)", "(call time 1)", {}},
      {"f(a, b)", "(call f a b)", {}},
      {"f(x = a, y = b)", "(call f | x=a y=b)", {}},
      {"f(a, y = b)", "(call f a | y=b)", {}},
      {"m.f(a)", "(call m.f a)", {}},
      {"f(x = a, b)", "", at("cannot mix named and positional arguments", 9, 10)},
      {"f(x = a, x = b)", "", at("duplicate named argument", 9, 10)},
      {"f(a,)", "", at("expected argument after comma", 4, 5)},
      {"f(a == b)", "(call f (== a b))", {}},
      {"f(a", "", at("expected `)` after operator arguments", 3, 3)},
      {"tensor_value(frame = F, components = [1, 2])",
       "(call tensor_value | frame=F components=(array 1 2))",
       {}},
      {"tensor_value(components = c, frame = P.F)",
       "(call tensor_value | components=c frame=P.F)",
       {}},
      {"tensor_value(frame = F[1], components = c)", "",
       at("tensor_value requires frame = support_name, components = expression", 41, 42)},
      {"tensor_value(frame = F, components = c, extra = 1)", "",
       at("tensor_value requires frame = support_name, components = expression", 49, 50)},
      {"tensor_value(x, frame = F, components = c)", "",
       at("tensor_value requires frame = support_name, components = expression", 41, 42)},
  });
  ParseRun<AstExpression> run = run_expression("f(a, y = b + 1)");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->range, (TextRange{0, 15}));
  const auto& mixed = std::get<call_args::Mixed>(std::get<expr::Call>(run.value->kind).arguments);
  ASSERT_EQ(mixed.named.size(), 1u);
  EXPECT_EQ(mixed.named[0].range, (TextRange{5, 14}));
}

TEST(ParseExpression, CoordinateOperators) {
  run_expression_cases({
      {"evaluate(u, at = (x = 0))", "(evaluate u (at x=0))", {}},
      {"evaluate(u, at = (x = 0, y = 1), side = upper)", "(evaluate u (at x=0 y=1) upper)", {}},
      {"evaluate(u, at = (x = 0), side = lower)", "(evaluate u (at x=0) lower)", {}},
      {"evaluate(u, at = (x = 0, x = 1))", "",
       at("point evaluation repeats a coordinate binding", 27, 28)},
      {"evaluate(u, at = (a.x = 0, a . x = 1))", "",
       at("point evaluation repeats a coordinate binding", 33, 34)},
      {"evaluate(u, at = ())", "", at("expected evaluation coordinate", 18, 19)},
      {"evaluate(u, at = (x = 0), side = middle)", "", at("expected `upper`", 33, 39)},
      {"evaluate(u, x = 0)", "", at("expected `at`", 12, 13)},
      {"evaluate(u at = (x = 0))", "", at("expected `,` before coordinate bindings", 11, 13)},
      {"pullback(u, from = (a, b), at = (x = 0))", "(pullback u (from a b) (at x=0))", {}},
      {"pullback(u, from = (a, a), at = (x = 0))", "",
       at("pullback repeats a source coordinate", 24, 25)},
      {"pullback(u, at = (x = 0))", "", at("expected `from`", 12, 14)},
      {"pullback(u, from = (a), at = (x = 0), side = lower)", "",
       at("expected `)` after evaluate", 36, 37)},
      {"pullback(u, from = (a,), at = (x = 0))", "", at("expected source coordinate", 22, 23)},
      {"jacobian_determinant(from = (a), at = (x = 0))",
       "(jacobian_determinant (from a) (at x=0))",
       {}},
      {"volume_jacobian(from = (a), at = (x = 0))", "(volume_jacobian (from a) (at x=0))", {}},
      {"map_orientation(from = (a.b), at = (x = 0))", "(map_orientation (from a.b) (at x=0))", {}},
      {"m.evaluate(u)", "(call m.evaluate u)", {}},
  });
  ParseRun<AstExpression> run = run_expression("jacobian_determinant(from = (a), at = (x = 0))");
  ASSERT_TRUE(run.value);
  const auto& factor = std::get<expr::CoordinateMapFactor>(run.value->kind);
  EXPECT_EQ(factor.factor, CoordinateMapFactorKind::JacobianDeterminant);
  EXPECT_EQ(run.value->range, (TextRange{0, 46}));
  run = run_expression("evaluate(u, at = (x = 0))");
  ASSERT_TRUE(run.value);
  EXPECT_FALSE(std::get<expr::Evaluate>(run.value->kind).side);
}

TEST(ParseExpression, PartialsAndReductions) {
  run_expression_cases({
      {"partial(f, wrt = x)", "(partial f wrt x (holding))", {}},
      {"partial(f, wrt = x, holding = ())", "(partial f wrt x (holding))", {}},
      {"partial(f, wrt = x, holding = (a, b,))", "(partial f wrt x (holding a b))", {}},
      {"partial(f, wrt = x, holding = (a, a))", "(partial f wrt x (holding a a))", {}},
      {"partial(f, x)", "", at("expected `wrt`", 11, 12)},
      {"partial(f, wrt = x, hold = (a))", "", at("expected `holding`", 20, 24)},
      {"partial(f, wrt = x, holding = (a b))", "",
       at("expected `)` after held-fixed binding set", 33, 34)},
      {"m.partial(x)", "(call m.partial x)", {}},
      {"sum(v[i], over = (i in I))", "(sum (index v i) over i in I)", {}},
      {"max(v, over = (i in P.I))", "(max v over i in P.I)", {}},
      {"sum(v, over = (i of I))", "", at("reduction binder requires `in`", 17, 19)},
      {"sum(a, b)", "", at("reduction requires `over = (member in IndexSet)`", 7, 8)},
      {"product(a, over = (i in I)", "", at("expected `)` after reduction", 26, 26)},
      {"a.sum(x)", "(call a.sum x)", {}},
  });
  ParseRun<AstExpression> run = run_expression("min(v, over = ( i in I ))");
  ASSERT_TRUE(run.value);
  const auto& reduction = std::get<expr::Reduction>(run.value->kind);
  EXPECT_EQ(reduction.op, AstReductionOperator::Min);
  EXPECT_EQ(reduction.binder.range, (TextRange{14, 24}));
  EXPECT_EQ(run.value->range, (TextRange{0, 25}));
}

TEST(ParseExpression, CaseExpressions) {
  run_expression_cases({
      {"case m { Mode.heating => 1, Mode.cooling => 2 }",
       "(case m (Mode.heating => 1) (Mode.cooling => 2))",
       {}},
      {"case m { Mode.heating => 1, Mode.cooling => 2, }",
       "(case m (Mode.heating => 1) (Mode.cooling => 2))",
       {}},
      {"case m { Mode.a => 1 } + 1", "(+ (case m (Mode.a => 1)) 1)", {}},
      {"case m { }", "", at("case requires at least one arm", 9, 10)},
      {"case m { heating => 1 }", "",
       at("case requires distinct qualified enum tags without wildcards", 17, 19)},
      {"case m { Mode._ => 1 }", "",
       at("case requires distinct qualified enum tags without wildcards", 16, 18)},
      {"case m { Mode.a => 1, Mode . a => 2 }", "",
       at("case requires distinct qualified enum tags without wildcards", 31, 33)},
      {"case m { Mode.a => 1 Mode.b => 2 }", "", at("expected `}` after case arms", 21, 25)},
      {"case m { Mode.a: 1 }", "", at("expected `=>` after case pattern", 15, 16)},
      {"case m Mode.a => 1", "", at("expected `{` before case arms", 7, 11)},
      {"1 + case m { Mode.a => 1 }", "", at("conditional operand requires parentheses", 4, 8)},
  });
  ParseRun<AstExpression> run = run_expression("case m { Mode.a => x + 1 }");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->range, (TextRange{0, 26}));
  const auto& arms = std::get<expr::Case>(run.value->kind).arms;
  ASSERT_EQ(arms.size(), 1u);
  EXPECT_EQ(arms[0].range, (TextRange{9, 24}));
  EXPECT_FALSE(arms[0].literal);
}

std::string case_with_arms(std::size_t count) {
  std::string source = "case m {";
  for (std::size_t i = 0; i < count; ++i) source += " E.t" + std::to_string(i) + " => 1,";
  return source + " }";
}

TEST(ParseExpression, CaseArmLimit) {
  ParseRun<AstExpression> run = run_expression(case_with_arms(65536));
  ASSERT_TRUE(run.value);
  EXPECT_EQ(std::get<expr::Case>(run.value->kind).arms.size(), 65536u);

  std::string source = case_with_arms(65537);
  run = run_expression(source);
  EXPECT_FALSE(run.value);
  const std::uint32_t last = static_cast<std::uint32_t>(source.rfind("E.t65536"));
  EXPECT_EQ(run.diagnostics, at("case exceeds the 65536-arm limit", last, last + 1));
}

TEST(ParseExpression, NumberLiteralsAndContextFlag) {
  auto with_flag = [](const char* source) {
    return run_rule(
        source, [](Parser& p) { return parse_expression(p, 0); },
        [](Parser& p) { p.context_flag = true; });
  };
  ParseRun<AstExpression> run = with_flag("2");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(shape(run.value), "(qty 2 1)");
  EXPECT_EQ(std::get<expr::Quantity>(run.value->kind).unit->range, (TextRange{0, 1}));
  EXPECT_EQ(std::get<expr::Quantity>(run.value->kind).unit->kind,
            AstExpressionKind(expr::Number{*parse_exact_decimal("1.0")}));
  EXPECT_EQ(shape(with_flag("2 [s]").value), "(qty 2 s)");
  EXPECT_EQ(shape(run_expression("2 [s]").value), "(qty 2 s)");
  EXPECT_EQ(shape(run_expression("2").value), "2");

  run = run_expression("2 [m/s");
  EXPECT_EQ(run.diagnostics, at("expected `]` after input unit", 6, 6));

  // A number the exact decimals refuse reports their message at the number.
  std::string long_number(257, '1');
  run = run_expression(long_number + " + 1");
  EXPECT_FALSE(run.value);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  const std::string refusal(decimal_error_text(parse_exact_decimal(long_number).error()));
  EXPECT_EQ(run.diagnostics[0], syntax(refusal, 0, 257));
}

// ---- nesting bounds ----------------------------------------------------------

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string nested_parens(std::size_t count) {
  return repeat("(", count) + "a" + repeat(")", count);
}

std::string sum_of_terms(std::size_t count, std::string_view first = "a") {
  std::string out(first);
  for (std::size_t i = 1; i < count; ++i) out += " + a";
  return out;
}

TEST(ParseExpression, RecursionDepthLimit) {
  // 255 parentheses: 256 active calls, the outermost included.
  ParseRun<AstExpression> run = run_expression(nested_parens(255));
  EXPECT_EQ(shape(run.value), "a");
  EXPECT_TRUE(run.diagnostics.empty());

  run = run_expression(nested_parens(256));
  EXPECT_FALSE(run.value);
  EXPECT_EQ(run.diagnostics, at("expression recursion exceeds the 256-level limit", 256, 257));
  EXPECT_EQ(run.depth_after, 0u);

  // A failure restores the depth the parser had before the call.
  ParseFixture f("(((a b)))");
  f.parser().depth = 5;
  EXPECT_FALSE(parse_expression(f.parser(), 0));
  EXPECT_EQ(f.parser().depth, 5u);
}

TEST(ParseExpression, TreeHeightLimit) {
  ParseRun<AstExpression> run = run_expression(sum_of_terms(256));
  EXPECT_TRUE(run.value);
  EXPECT_TRUE(run.diagnostics.empty());

  std::string source = sum_of_terms(257) + " ;";
  run = run_expression(source);
  EXPECT_FALSE(run.value);
  const std::uint32_t semicolon = static_cast<std::uint32_t>(source.size() - 1);
  EXPECT_EQ(run.diagnostics,
            at("expression tree exceeds the 256-level limit", semicolon, semicolon + 1));

  // Parentheses add no height.
  run = run_expression(sum_of_terms(256, "((a))"));
  EXPECT_TRUE(run.value);

  // 255 postfix indices make height 256; one more is refused at its `]`.
  run = run_expression("a" + repeat("[i]", 255));
  EXPECT_TRUE(run.value);
  source = "a" + repeat("[i]", 256);
  run = run_expression(source);
  EXPECT_EQ(run.diagnostics, at("expression tree exceeds the 256-level limit",
                                static_cast<std::uint32_t>(source.size() - 1),
                                static_cast<std::uint32_t>(source.size())));

  // 255 negations of a name have height 256 within 256 active calls.
  run = run_expression(repeat("-", 255) + "a");
  EXPECT_TRUE(run.value);
  run = run_expression(repeat("-", 256) + "a");
  EXPECT_EQ(run.diagnostics, at("expression recursion exceeds the 256-level limit", 256, 257));

  // Tall operands inside calls, tuples and arrays count too.
  for (const std::string& wrapped : {"f(" + sum_of_terms(256) + ")", "(" + sum_of_terms(256) + ",)",
                                     "[" + sum_of_terms(256) + "]"}) {
    run = run_expression(wrapped);
    EXPECT_FALSE(run.value) << wrapped.substr(0, 3);
    ASSERT_EQ(run.diagnostics.size(), 1u);
    EXPECT_EQ(run.diagnostics[0].message, "expression tree exceeds the 256-level limit");
  }
}

// Deep sources on a thread with a small stack: every one is refused with
// one diagnostic, never a crash.
struct DeepSource {
  std::string text;
  bool is_type = false;  // parse_value_type, else parse_expression
};

struct DeepRun {
  const std::vector<DeepSource>* sources;
  std::vector<std::size_t> diagnostics;
};

void* parse_deep_sources(void* arg) {
  auto* run = static_cast<DeepRun*>(arg);
  for (const DeepSource& source : *run->sources) {
    ParseFixture f(source.text);
    if (source.is_type) {
      parse_value_type(f.parser(), 0);
    } else {
      parse_expression(f.parser(), 0);
    }
    run->diagnostics.push_back(f.parser().diagnostics.size());
  }
  return nullptr;
}

TEST(ParseExpression, DeepSourcesOnASmallStack) {
  const std::vector<DeepSource> sources = {
      {nested_parens(257)},
      {repeat("-", 257) + "a"},
      {repeat("not ", 257) + "a"},
      {repeat("f(", 257) + "a" + repeat(")", 257)},
      {repeat("f(x = ", 257) + "a" + repeat(")", 257)},
      {repeat("[", 257) + "a" + repeat("]", 257)},
      {repeat("(a, ", 257) + "a" + repeat(")", 257)},
      {repeat("a[", 257) + "i" + repeat("]", 257)},
      {repeat("if c then ", 257) + "a" + repeat(" else b", 257)},
      {repeat("case m { E.a => ", 257) + "a" + repeat(" }", 257)},
      {repeat("evaluate(", 257) + "u" + repeat(", at = (x = 0))", 257)},
      {repeat("pullback(u, from = (s), at = (x = ", 257) + "0" + repeat("))", 257)},
      {repeat("sum(", 257) + "v" + repeat(", over = (i in I))", 257)},
      {repeat("partial(", 257) + "v" + repeat(", wrt = x)", 257)},
      {repeat("a ^ ", 257) + "a"},
      {"1 [" + repeat("(", 257) + "m" + repeat(")", 257) + "]"},
      {sum_of_terms(100000)},
      {repeat("array<", 257) + "1" + repeat(", n>", 257), true},
      {repeat("vector<", 257) + "1" + repeat(", 2>", 257), true},
      {"complex<" + repeat("(", 257) + "m" + repeat(")", 257) + ">", true},
      // Long dimension products, whose trees grow one level per factor.
      {"1 [" + repeat("m*", 100000) + "m]"},
      {"complex<" + repeat("m*", 100000) + "m>", true},
      {"vector<" + repeat("m/", 100000) + "m, 3>", true},
  };
  DeepRun run{&sources, {}};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &parse_deep_sources, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(run.diagnostics.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(run.diagnostics[i], 1u) << sources[i].text.substr(0, 20);
  }
}

}  // namespace
}  // namespace zentar::lang::test
