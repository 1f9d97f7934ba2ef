#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/kernel/pure_operator/dimensions.hpp"

namespace zentar::schema {
namespace {

using core::DimExponents;
using core::ScalarDomain;
using Kind = PureCalculusErrorKind;
using namespace calculus;

DimExponents dim(std::int32_t length_num, std::int32_t length_den = 1, std::int32_t time = 0) {
  DimExponents d;
  d.values[1] = {length_num, length_den};
  d.values[2] = {time, 1};
  return d;
}

PureValueClass open() {
  return {};
}
PureValueClass real(std::optional<DimExponents> d = std::nullopt) {
  return PureValueClass{std::nullopt, std::nullopt, d, ScalarDomain::Real};
}
PureValueClass with_domain(ScalarDomain domain) {
  return PureValueClass{std::nullopt, std::nullopt, std::nullopt, domain};
}

ExactRational q(std::int64_t n, std::uint64_t d = 1) {
  return ExactRational{n, d};
}

// The error of the derivation, or InvalidFormal(999) as "no error".
PureCalculusError derivation_error(std::vector<PureValueClass> formals,
                                   std::vector<CalculusNode> nodes) {
  auto result = derive_pure_operator_dimensions(formals, nodes);
  return result ? PureCalculusError::invalid_formal(999) : result.error();
}
const PureCalculusError kOk = PureCalculusError::invalid_formal(999);

TEST(PureDimensions, DerivationRulesAndRefusals) {
  const FormalComponent x{0, {}};
  const Rational one{q(1), {}};
  const Rational metre{q(1), dim(1)};
  struct Case {
    const char* name;
    std::vector<PureValueClass> formals;
    std::vector<CalculusNode> nodes;
    PureCalculusError expected;
  };
  const std::vector<Case> cases = {
      {"empty list", {open()}, {}, kOk},
      {"forward reference", {open()}, {Neg{0}}, Kind::InvalidNode},
      {"formal beyond the count",
       {open()},
       {FormalComponent{5, {}}},
       PureCalculusError::invalid_formal(5)},
      {"sin of a free dimension",
       {real()},
       {x, UnaryMath{UnaryMathFunction::Sin, 0}},
       Kind::FormalTypeMismatch},
      {"sin of a dimensionless formal",
       {real(DimExponents{})},
       {x, UnaryMath{UnaryMathFunction::Sin, 0}},
       kOk},
      {"sin of a length",
       {real(dim(1))},
       {x, UnaryMath{UnaryMathFunction::Sin, 0}},
       Kind::FormalTypeMismatch},
      {"unary math of an open domain",
       {open()},
       {x, UnaryMath{UnaryMathFunction::Sqrt, 0}},
       Kind::FormalTypeMismatch},
      {"unary math of a complex formal",
       {with_domain(ScalarDomain::Complex)},
       {x, UnaryMath{UnaryMathFunction::Abs, 0}},
       Kind::FormalTypeMismatch},
      {"negation of an open formal", {open()}, {x, Neg{0}}, kOk},
      {"less between booleans",
       {open()},
       {Boolean{true}, Boolean{false}, Compare{Comparison::Less, 0, 1}},
       Kind::FormalTypeMismatch},
      {"equal between booleans",
       {open()},
       {Boolean{true}, Boolean{false}, Compare{Comparison::Equal, 0, 1}},
       kOk},
      {"compare boolean with real",
       {open()},
       {Boolean{true}, one, Compare{Comparison::Equal, 0, 1}},
       Kind::FormalTypeMismatch},
      {"compare unequal dimensions",
       {open()},
       {one, metre, Compare{Comparison::Less, 0, 1}},
       Kind::AdditiveDimensionMismatch},
      {"select of real and open branches",
       {open()},
       {Boolean{true}, one, x, Select{0, 1, 2}},
       Kind::FormalTypeMismatch},
      {"select with a real condition",
       {open()},
       {one, one, Select{0, 0, 1}},
       Kind::FormalTypeMismatch},
      {"add of unequal dimensions",
       {open()},
       {one, metre, Add{0, 1}},
       Kind::AdditiveDimensionMismatch},
      {"add of a boolean", {open()}, {one, Boolean{true}, Add{0, 1}}, Kind::FormalTypeMismatch},
      {"require with a real condition", {open()}, {one, Require{0, 0}}, Kind::FormalTypeMismatch},
      // Checked before the second operand's id.
      {"require condition before value id",
       {open()},
       {one, Require{0, 7}},
       Kind::FormalTypeMismatch},
      {"not of a real", {open()}, {one, Not{0}}, Kind::FormalTypeMismatch},
      {"and of a real", {open()}, {Boolean{true}, one, And{0, 1}}, Kind::FormalTypeMismatch},
      // Differentiated value must carry source / wrt; here it carries source.
      {"derivative with the source's dimension",
       {real(dim(1))},
       {x, Mul{0, 0}, Differentiated{1, 1, 0}},
       Kind::AdditiveDimensionMismatch},
      {"derivative with the right dimension",
       {real(dim(1))},
       {x, Mul{0, 0}, Differentiated{0, 1, 0}},
       kOk},
      // A fixed formal and a constant of equal dimension add.
      {"add a fixed formal to an equal constant", {real(dim(1))}, {x, metre, Add{0, 1}}, kOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(derivation_error(c.formals, c.nodes), c.expected) << c.name;
  }
}

TEST(PureDimensions, ExponentsAndDomains) {
  // Repeated squaring of a free dimension: 2, 4, ..., 128, then 256 is too many.
  std::vector<CalculusNode> nodes{FormalComponent{0, {}}};
  for (int i = 0; i < 7; ++i) {
    nodes.push_back(UnaryMath{UnaryMathFunction::Abs2, static_cast<CalculusNodeId>(i)});
  }
  auto classes = derive_pure_operator_dimensions(std::vector{real()}, nodes);
  ASSERT_TRUE(classes.has_value());
  EXPECT_EQ(classes->back().dimension.exponents[0], q(128));
  nodes.push_back(UnaryMath{UnaryMathFunction::Abs2, 7});
  EXPECT_EQ(derivation_error({real()}, nodes), Kind::FormalExponentLimit);

  // Mul of a formal with itself fails the same way past 255.
  std::vector<CalculusNode> muls{FormalComponent{0, {}}};
  for (CalculusNodeId i = 0; i < 254; ++i) muls.push_back(Mul{i, 0});
  EXPECT_EQ(derivation_error({open()}, muls), kOk);  // exponent 255
  muls.push_back(Mul{254, 0});
  EXPECT_EQ(derivation_error({open()}, muls), Kind::FormalExponentLimit);

  // Sqrt halves exponents and the fixed part.
  classes = derive_pure_operator_dimensions(
      std::vector{real()},
      std::vector<CalculusNode>{FormalComponent{0, {}}, UnaryMath{UnaryMathFunction::Sqrt, 0},
                                Rational{q(2), dim(3)}, UnaryMath{UnaryMathFunction::Sqrt, 2}});
  ASSERT_TRUE(classes.has_value());
  EXPECT_EQ((*classes)[1].dimension.exponents[0], q(1, 2));
  EXPECT_EQ((*classes)[3].dimension.fixed_dimension, dim(3, 2));

  // Domain join: Real with Complex is Complex, Real with open is open.
  classes = derive_pure_operator_dimensions(
      std::vector{real(), with_domain(ScalarDomain::Complex), open()},
      std::vector<CalculusNode>{FormalComponent{0, {}}, FormalComponent{1, {}},
                                FormalComponent{2, {}}, Mul{0, 1}, Mul{0, 2}});
  ASSERT_TRUE(classes.has_value());
  EXPECT_EQ((*classes)[3].scalar_domain, ScalarDomain::Complex);
  EXPECT_EQ((*classes)[4].scalar_domain, std::nullopt);
  EXPECT_EQ((*classes)[3].dimension.exponents, (std::vector{q(1), q(1), q(0)}));
}

TEST(PureDimensions, ResolutionAndResultChecks) {
  const std::vector<PureValueClass> formals{real(dim(1)), real()};
  // A fixed formal: exponent 1 unresolved, folded into the fixed part by resolution.
  const FormalDimensionMonomial x{DimExponents{}, {q(1), q(0)}};
  const auto resolved = resolve_dimension_monomial(formals, x);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(*resolved, (FormalDimensionMonomial{dim(1), {q(0), q(0)}}));
  EXPECT_TRUE(dimension_monomials_equal(formals, x, *resolved).has_value());

  // The free formal keeps its exponent, so a fixed result dimension refuses it.
  const FormalDimensionMonomial xy{DimExponents{}, {q(1), q(1)}};
  PureValueClass length_result = real(dim(1));
  EXPECT_TRUE(check_result_dimension(formals, length_result, x).has_value());
  EXPECT_EQ(check_result_dimension(formals, length_result, xy),
            std::unexpected(Kind::AdditiveDimensionMismatch));
  EXPECT_TRUE(check_result_dimension(formals, real(), xy).has_value());

  // An exponent beyond the 32-bit range cannot be resolved.
  const FormalDimensionMonomial huge{DimExponents{}, {q(1, std::uint64_t{1} << 31), q(0)}};
  EXPECT_EQ(resolve_dimension_monomial(formals, huge),
            std::unexpected(Kind::ResultDimensionOverflow));

  // Root queries.
  const std::vector<CalculusNode> boolean_root{Boolean{true}};
  EXPECT_EQ(derive_root_scalar_domain(formals, boolean_root, 0), ScalarDomain::Boolean);
  EXPECT_EQ(derive_root_class(formals, boolean_root, 0), std::unexpected(Kind::FormalTypeMismatch));
  EXPECT_EQ(derive_root_class(formals, boolean_root, 1), std::unexpected(Kind::InvalidNode));

  // Profile: restricted kinds need invariant Real scalars with fixed dimensions.
  const std::vector<CalculusNode> with_bool{Boolean{true}};
  const std::vector<CalculusNode> polynomial{FormalComponent{0, {}}, Neg{0}};
  EXPECT_EQ(check_scalar_calculus_profile(formals, real(), with_bool),
            std::unexpected(Kind::FormalTypeMismatch));
  EXPECT_TRUE(check_scalar_calculus_profile(std::vector{real(dim(1))}, real(dim(1)), with_bool));
  EXPECT_TRUE(check_scalar_calculus_profile(std::vector{open()}, open(), polynomial));
}

}  // namespace
}  // namespace zentar::schema
