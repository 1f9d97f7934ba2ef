// Expression and type printing: parentheses from precedence alone, the
// fixed spacing of every form, and the canonical text of each type form.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/formatter/format.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::name;
using test::number;

AstExpression parsed(std::string_view source) {
  test::ParseRun<AstExpression> run = test::run_expression(source);
  EXPECT_TRUE(run.value && run.diagnostics.empty() && run.at_end) << source;
  return run.value ? std::move(*run.value) : name("<none>");
}

AstExpression binary(AstBinaryOperator op, AstExpression left, AstExpression right) {
  return make_expression(
      expr::Binary{op, core::Box<AstExpression>(std::move(left)), core::Box<AstExpression>(std::move(right))},
      test::kRange);
}

AstExpression negated_literal(std::string_view text) {
  DecimalLiteral value = *parse_exact_decimal(text);
  value.negative = true;
  return make_expression(expr::Number{std::move(value)}, test::kRange);
}

TEST(FormatExpression, ParenthesesFollowPrecedenceOnly) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a - (b - c)", "a - (b - c)"},
      {"(a - b) - c", "a - b - c"},
      {"((a))", "a"},
      {"a ^ b ^ c", "a ^ b ^ c"},
      {"(a ^ b) ^ c", "(a ^ b) ^ c"},
      {"-x ^ 2", "-x ^ 2"},
      {"(-x) ^ 2", "(-x) ^ 2"},
      {"a ^ -b", "a ^ -b"},
      {"-(a * b)", "-(a * b)"},
      {"a * -b", "a * -b"},
      {"(a == b) == c", "(a == b) == c"},
      {"not a and b", "not a and b"},
      {"not (a and b)", "not (a and b)"},
      {"not a == b", "not a == b"},
      {"(not a) == b", "(not a) == b"},
      {"a or b and c", "a or b and c"},
      {"(a or b) and c", "(a or b) and c"},
      {"a * (b + c) / d", "a * (b + c) / d"},
      {"(if a then b else c) + 1", "(if a then b else c) + 1"},
      {"if (if a then b else c) then d else e", "if (if a then b else c) then d else e"},
      {"if a or b then c else d + 1", "if a or b then c else d + 1"},
      {"(case m { M.a => 1, M.b => 2 }) * 2", "(case m { M.a => 1, M.b => 2 }) * 2"},
      {"-(if a then b else c)", "-(if a then b else c)"},
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(format_expression(parsed(source)), expected) << source;
  }
}

TEST(FormatExpression, EveryFormHasItsFixedSpacing) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1.50", "1.5"},
      {"2.5[m/s]", "2.5 [m / s]"},
      {"true", "true"},
      {"a.b.c", "a.b.c"},
      {"p[i].x", "p[i].x"},
      {"u[1:n]", "u[1:n]"},
      {"(2)[i]", "(2)[i]"},
      {"p[f=top]", "p[f = top]"},
      {"[1,2,3]", "[1, 2, 3]"},
      {"(x,)", "(x,)"},
      {"()", "()"},
      {"(a,b)", "(a, b)"},
      {"f(a,b,scale=2)", "f(a, b, scale = 2)"},
      {"time()", "time()"},
      {"case m{M.a=>1,M.b=>2}", "case m { M.a => 1, M.b => 2 }"},
      {"sum(x[i],over=(i in Cells))", "sum(x[i], over = (i in Cells))"},
      {"max(x[i], over = (i in a.Cells))", "max(x[i], over = (i in a.Cells))"},
      {"pullback(u,from=(x,y),at=(x=a,y=b))", "pullback(u, from = (x, y), at = (x = a, y = b))"},
      {"volume_jacobian(from=(x),at=(x=a))", "volume_jacobian(from = (x), at = (x = a))"},
      {"evaluate(u,at=(x=0))", "evaluate(u, at = (x = 0))"},
      {"evaluate(u,at=(x=0),side=upper)", "evaluate(u, at = (x = 0), side = upper)"},
      {"partial(u,wrt=x)", "partial(u, wrt = x)"},
      {"partial(u,wrt=x,holding=(y,z))", "partial(u, wrt = x, holding = (y, z))"},
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(format_expression(parsed(source)), expected) << source;
  }
}

TEST(FormatExpression, TreesTheParserNeverBuilds) {
  // A negative literal binds like a negation: bare before "*", parenthesised
  // before "^" and as an indexed target.
  EXPECT_EQ(format_expression(binary(AstBinaryOperator::Mul, negated_literal("1.5"), name("x"))),
            "-1.5 * x");
  EXPECT_EQ(format_expression(binary(AstBinaryOperator::Pow, negated_literal("1.5"), number("2"))),
            "(-1.5) ^ 2");
  EXPECT_EQ(format_expression(make_expression(expr::Index{core::Box<AstExpression>(negated_literal("2")),
                                                          core::Box<AstExpression>(name("i"))},
                                              test::kRange)),
            "((-2))[i]");
  EXPECT_EQ(format_expression(make_expression(expr::Array{}, test::kRange)), "[]");
  // Positional arguments come first whatever order a caller kept.
  std::vector<AstNamedArgument> named;
  named.push_back(AstNamedArgument{{}, "k", core::Box<AstExpression>(number("1")), test::kRange});
  std::vector<AstExpression> positional;
  positional.push_back(name("a"));
  EXPECT_EQ(
      format_expression(make_expression(
          expr::Call{test::path({"f"}), call_args::Mixed{std::move(positional), std::move(named)}},
          test::kRange)),
      "f(a, k = 1)");
}

TEST(FormatType, EveryFormAsWritten) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"integer", "integer"},
      {"bool", "bool"},
      {"L/T^2", "L / T ^ 2"},
      {"1", "1"},
      {"Length", "Length"},
      {"lib.Length", "lib.Length"},
      {"complex<V>", "complex<V>"},
      {"vector<bool,3>", "vector<bool, 3>"},
      {"tensor<integer,3,3>", "tensor<integer, 3, 3>"},
      {"array<integer,(n>2)>", "array<integer, (n > 2)>"},
      {"array<integer,n+1>", "array<integer, n + 1>"},
      {"array<L,(a and b)>", "array<L, (a and b)>"},
      {"coordinates<L,S>", "coordinates<L, S>"},
      {"map<1,S,dual<T>>", "map<1, S, dual<T>>"},
      {"counts<S>", "counts<S>"},
      {"index<lib.I>", "index<lib.I>"},
  };
  for (const auto& [source, expected] : cases) {
    test::ParseRun<AstType> run = test::run_type(source);
    ASSERT_TRUE(run.value && run.diagnostics.empty()) << source;
    EXPECT_EQ(format_type(*run.value), expected) << source;
    EXPECT_EQ(ast_type_source_text(*run.value).value_or("<error>"), expected) << source;
  }
}

}  // namespace
}  // namespace zentar::lang
