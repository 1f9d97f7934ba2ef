#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/polynomial.hpp"

namespace zentar::schema {
namespace {

using core::DimExponents;
using core::ScalarDomain;
using namespace calculus;
using Poly = ExactPolynomial<std::string>;
using Monomial = Poly::Monomial;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

PureValueClass real() {
  return PureValueClass{std::nullopt, std::nullopt, DimExponents{}, ScalarDomain::Real};
}

PureOperatorDefinition define(std::vector<PureValueClass> formals, PureValueClass result,
                              std::vector<CalculusNode> nodes, CalculusNodeId root) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  for (auto& node : nodes) EXPECT_TRUE(push_calculus_node(*builder, std::move(node)));
  auto definition = finish_pure_operator_definition(std::move(*builder), root);
  if (!definition) ADD_FAILURE() << fmt_pure_calculus_error(definition.error());
  return std::move(*definition);
}

// `count` terms, each the product of `width` distinct variables named by prefix.
Poly wide(const std::string& prefix, std::size_t count, std::size_t width) {
  Poly p;
  for (std::size_t i = 0; i < count; ++i) {
    Monomial m;
    for (std::size_t k = 0; k < width; ++k) m.push_back(prefix + std::to_string(i * width + k));
    EXPECT_TRUE(p.add_term(m, ExactRational{1, 1}));
  }
  return p;
}

PolynomialResult<void> free_charge(const Poly&) {
  return {};
}

PolynomialResult<std::optional<Poly>> evaluate(const PureOperatorDefinition& definition,
                                               const std::vector<Poly>& inputs) {
  return evaluate_pure_polynomial<std::string>(definition, inputs, free_charge);
}

TEST(PurePolynomial, Arithmetic) {
  const Poly x = variable_polynomial<std::string>("x");
  const Poly y = variable_polynomial<std::string>("y");
  EXPECT_TRUE(constant_polynomial<std::string>(ExactRational{0, 1}).is_zero());

  // x + (-x) cancels: the term is removed and the factor count falls back.
  auto sum = add_polynomials(x, *negate_polynomial(x));
  ASSERT_TRUE(sum.has_value());
  EXPECT_TRUE(sum->is_zero());
  EXPECT_EQ(sum->factor_count(), 0u);

  // x*y and y*x give the same monomial; x*x is [x, x].
  EXPECT_EQ(*multiply_polynomials(x, y), *multiply_polynomials(y, x));
  EXPECT_EQ(multiply_polynomials(x, y)->terms().begin()->first, (Monomial{"x", "y"}));
  const auto square = multiply_polynomials(x, x);
  EXPECT_EQ(square->terms().begin()->first, (Monomial{"x", "x"}));
  EXPECT_EQ(square->factor_count(), 2u);

  // (x + 1)(x - 1) = x^2 - 1, terms in order: constant first.
  Poly xp1 = x, xm1 = x;
  ASSERT_TRUE(xp1.add_term({}, {1, 1}));
  ASSERT_TRUE(xm1.add_term({}, {-1, 1}));
  const auto product = multiply_polynomials(xp1, xm1);
  ASSERT_TRUE(product.has_value());
  EXPECT_EQ(product->terms(), (Poly::Terms{{{}, {-1, 1}}, {{"x", "x"}, {1, 1}}}));

  // Exact overflow is a Calculus error, and the polynomial stays as it was.
  Poly big = constant_polynomial<std::string>(ExactRational{kMax, 1});
  const auto refused = big.add_term({}, ExactRational{kMax, 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), PolynomialError::from(PureCalculusErrorKind::RationalOverflow));
  EXPECT_EQ(refused.error().code(), 1);
  EXPECT_EQ(big.terms().begin()->second, (ExactRational{kMax, 1}));
  EXPECT_EQ(PolynomialError::limit_exceeded().code(), 17);
  EXPECT_FALSE(negate_polynomial(constant_polynomial<std::string>(
      ExactRational{std::numeric_limits<std::int64_t>::min(), 1})));
}

TEST(PurePolynomial, Limits) {
  Poly full = wide("v", kMaxPolynomialTerms, 1);
  EXPECT_EQ(full.add_term({"new"}, {1, 1}), std::unexpected(PolynomialError::limit_exceeded()));
  EXPECT_TRUE(full.add_term({"v0"}, {1, 1}));  // an existing monomial still changes
  EXPECT_EQ(full.term_count(), kMaxPolynomialTerms);

  // Factor count: one monomial of 65536 variables fills it.
  Poly heavy;
  ASSERT_TRUE(heavy.add_term(Monomial(kMaxPolynomialFactors, "x"), {1, 1}));
  EXPECT_EQ(heavy.add_term({"y"}, {1, 1}), std::unexpected(PolynomialError::limit_exceeded()));

  // Product pre-checks: pairs, then factors before merging.
  EXPECT_EQ(multiply_polynomials(wide("a", 129, 1), wide("b", 129, 1)),
            std::unexpected(PolynomialError::limit_exceeded()));
  const auto passes = multiply_polynomials(wide("a", 128, 1), wide("b", 128, 1));
  ASSERT_TRUE(passes.has_value());
  EXPECT_EQ(passes->term_count(), 16384u);
  EXPECT_EQ(passes->factor_count(), 32768u);
  EXPECT_EQ(multiply_polynomials(wide("a", 128, 3), wide("b", 128, 3)),
            std::unexpected(PolynomialError::limit_exceeded()));
}

TEST(PurePolynomial, EvaluateDefinitions) {
  const FormalComponent x{0, {}}, y{1, {}};
  const std::vector<PureValueClass> two(2, real());
  const std::vector<Poly> inputs{variable_polynomial<std::string>("x"),
                                 variable_polynomial<std::string>("y")};

  // (x + 1/2) * y - y, with a BoundInput and a retained derivative on the way.
  const auto definition = define(
      two, real(),
      {x, y, Rational{{1, 2}, {}}, Add{0, 2}, BoundInput{3}, Mul{4, 1}, Neg{1}, Add{5, 6}}, 7);
  auto result = evaluate(definition, inputs);
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_EQ((*result)->terms(), (Poly::Terms{{{"x", "y"}, {1, 1}}, {{"y"}, {-1, 2}}}));

  // The charge hook sees every node and may end the evaluation.
  std::size_t charged = 0;
  const auto counting = [&](const Poly& p) -> PolynomialResult<void> {
    ++charged;
    if (p.factor_count() > 3) return std::unexpected(PolynomialError::limit_exceeded());
    return {};
  };
  EXPECT_TRUE(evaluate_pure_polynomial<std::string>(definition, inputs, counting));
  EXPECT_EQ(charged, 8u);
  const auto fourth = define({real()}, real(), {x, Mul{0, 0}, Mul{1, 1}}, 2);
  EXPECT_EQ(evaluate_pure_polynomial<std::string>(fourth, std::span(inputs).first(1), counting),
            std::unexpected(PolynomialError::limit_exceeded()));

  // A zero constant is the zero polynomial.
  const auto zero = define({real()}, real(), {Rational{{0, 1}, {}}}, 0);
  result = evaluate(zero, {inputs[0]});
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_TRUE((*result)->is_zero());

  // A retained derivative evaluates to its value: d(x*x)/dx = 1*x + x*1 = 2x.
  auto builder = new_pure_operator_builder(std::vector{real()}, real());
  ASSERT_TRUE(builder.has_value());
  ASSERT_TRUE(push_calculus_node(*builder, x));
  ASSERT_TRUE(push_calculus_node(*builder, Mul{0, 0}));
  ASSERT_TRUE(push_calculus_node(*builder, Rational{{1, 1}, {}}));
  ASSERT_TRUE(push_calculus_node(*builder, Mul{2, 0}));
  ASSERT_TRUE(push_calculus_node(*builder, Mul{0, 2}));
  ASSERT_TRUE(push_calculus_node(*builder, Add{3, 4}));
  const auto recorded = push_calculus_node(*builder, Differentiated{5, 1, 0});
  ASSERT_TRUE(recorded.has_value()) << fmt_pure_calculus_error(recorded.error());
  const auto derivative = finish_pure_operator_definition(std::move(*builder), *recorded);
  ASSERT_TRUE(derivative.has_value());
  result = evaluate(*derivative, {inputs[0]});
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_EQ((*result)->terms(), (Poly::Terms{{{"x"}, {2, 1}}}));
}

TEST(PurePolynomial, NotPolynomial) {
  const FormalComponent x{0, {}};
  const std::vector<Poly> one{variable_polynomial<std::string>("x")};
  struct Case {
    const char* name;
    PureOperatorDefinition definition;
    std::vector<Poly> inputs;
  };
  const Case cases[] = {
      {"sqrt not feeding the root",
       define({real()}, real(), {x, UnaryMath{UnaryMathFunction::Sqrt, 0}}, 0), one},
      {"select", define({real()}, real(), {Boolean{true}, x, Select{0, 1, 1}}, 2), one},
      {"kronecker delta",
       define({real()}, real(), {x, KroneckerDelta{FixedAxis{0}, FixedAxis{0}}}, 0), one},
      {"vector result", define({PureValueClass{}}, PureValueClass{1, {}, {}, {}}, {x}, 0), one},
      {"one input too few", define({real(), real()}, real(), {x}, 0), one},
  };
  for (const Case& c : cases) {
    const auto result = evaluate(c.definition, c.inputs);
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_FALSE(result->has_value()) << c.name;
  }
}

}  // namespace
}  // namespace zentar::schema
