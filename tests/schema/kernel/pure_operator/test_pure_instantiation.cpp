#include <gtest/gtest.h>

#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/application_rules.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/typing/expression_type_access.hpp"
#include "schema/kernel/pure_operator/instantiation.hpp"

namespace zentar::schema {
namespace {

using pure_test::length;
using pure_test::open;
using pure_test::real;
using pure_test::tensor;

using core::DimExponents;
using core::ScalarDomain;
using core::ValueType;
using Kind = PureCalculusErrorKind;
using namespace calculus;

PureOperatorDefinition define(std::vector<PureValueClass> formals, PureValueClass result,
                              std::vector<CalculusNode> nodes, CalculusNodeId root) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  for (auto& node : nodes) {
    auto pushed = push_calculus_node(*builder, std::move(node));
    EXPECT_TRUE(pushed.has_value()) << fmt_pure_calculus_error(pushed.error());
  }
  auto definition = finish_pure_operator_definition(std::move(*builder), root);
  if (!definition) ADD_FAILURE() << fmt_pure_calculus_error(definition.error());
  return std::move(*definition);
}

ValueType value(ScalarDomain domain, std::vector<std::uint32_t> extents = {}, bool spatial = false,
                DimExponents dim = {}) {
  auto type = core::new_value_type(domain, dim, std::move(extents), spatial);
  EXPECT_TRUE(type.has_value());
  return std::move(*type);
}

PureArgumentSupport on(SupportKind kind, std::uint64_t dimensions = 0, std::uint64_t domain = 1) {
  return PureArgumentSupport{kind, core::Ulid{0, domain}, dimensions};
}

PureArgumentType arg(ValueType type, std::optional<PureArgumentSupport> support = std::nullopt) {
  return PureArgumentType{std::move(type), std::move(support)};
}

PureResult<PureOperatorInstance<PureArgumentType>> instantiate(
    const PureOperatorDefinition& definition, const std::vector<PureArgumentType>& args) {
  return instantiate_pure_operator<PureArgumentType>(definition, args);
}

// The error of an instantiation, or InvalidFormal(999) as "accepted".
PureCalculusError outcome(const PureOperatorDefinition& definition,
                          const std::vector<PureArgumentType>& args) {
  auto result = instantiate(definition, args);
  return result ? PureCalculusError::invalid_formal(999) : result.error();
}
const PureCalculusError kOk = PureCalculusError::invalid_formal(999);

TEST(PureResultRules, DimensionMonomial) {
  // fixed L, exponent 1/2, applied to L^2: L * L = L^2.
  const FormalDimensionMonomial half{length(), {{1, 2}}};
  const DimExponents square = length(2);
  EXPECT_EQ(evaluate_dimension_monomial(half, std::span(&square, 1)), length(2));
  // Exponents beyond the arguments are ignored.
  EXPECT_EQ(evaluate_dimension_monomial(half, {}), length());
  const FormalDimensionMonomial wide{DimExponents{}, {{1, std::uint64_t{1} << 31}}};
  EXPECT_EQ(evaluate_dimension_monomial(wide, std::span(&square, 1)),
            std::unexpected(Kind::ResultDimensionOverflow));
  const FormalDimensionMonomial steep{DimExponents{}, {{std::int64_t{1} << 31, 1}}};
  EXPECT_EQ(evaluate_dimension_monomial(steep, std::span(&square, 1)),
            std::unexpected(Kind::ResultDimensionOverflow));
}

TEST(PureResultRules, PolynomialClass) {
  const FormalComponent x{0, {}}, y{1, {}}, z{2, {}};
  const std::vector<PureValueClass> three(3, real());
  struct Case {
    const char* name;
    PureOperatorDefinition definition;
    PolynomialClass expected;
  };
  const Case cases[] = {
      {"x*y + 1",
       define(three, real(), {x, y, Mul{0, 1}, Rational{{1, 1}, {}}, Add{2, 3}}, 4),
       {true, 2}},
      {"x*y*z", define(three, open(), {x, y, z, Mul{0, 1}, Mul{3, 2}}, 4), {true, 2}},
      {"-x", define(three, open(), {x, Neg{0}}, 1), {true, 1}},
      {"a constant", define(three, open(), {Rational{{3, 1}, {}}}, 0), {true, 0}},
      {"sin x", define({real()}, real(), {x, UnaryMath{UnaryMathFunction::Sin, 0}}, 1), {false, 0}},
      {"sin feeding a sum",
       define({real()}, real(), {x, UnaryMath{UnaryMathFunction::Sin, 0}, Add{0, 1}}, 2),
       {false, 0}},
      {"x under a node that does not depend on sin",
       define({real()}, real(), {x, UnaryMath{UnaryMathFunction::Sin, 0}, Neg{0}}, 2),
       {true, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pure_operator_polynomial_class(c.definition), c.expected) << c.name;
  }
}

TEST(PureInstantiation, CommonScalarDomain) {
  using D = ScalarDomain;
  const D all[] = {D::Boolean, D::Enum, D::Integer, D::Real, D::Complex};
  for (D a : all) {
    for (D b : all) {
      std::optional<D> expected;
      if (a == b) expected = a;
      if ((a == D::Real && b == D::Complex) || (a == D::Complex && b == D::Real)) {
        expected = D::Complex;
      }
      EXPECT_EQ(common_scalar_domain(a, b), expected);
    }
  }
}

TEST(PureInstantiation, ArgumentsAgainstFormals) {
  const FormalComponent x{0, {}};
  const auto scalar_id = define({open()}, open(), {x}, 0);
  const auto pair = define({open(), open()}, open(), {x, FormalComponent{1, {}}, Mul{0, 1}}, 2);
  // A rank-2 formal applied componentwise, result a scalar.
  const auto matrix =
      define({tensor(2)}, open(), {FormalComponent{0, {FixedAxis{0}, FixedAxis{0}}}}, 0);
  const auto vector_and_scalar =
      define({tensor(1), open()}, open(),
             {FormalComponent{0, {FixedAxis{0}}}, FormalComponent{1, {}}, Mul{0, 1}}, 2);
  const auto real_scalar = value(ScalarDomain::Real);
  struct Case {
    const char* name;
    const PureOperatorDefinition& definition;
    std::vector<PureArgumentType> args;
    PureCalculusError expected;
  };
  const std::vector<Case> cases = {
      {"one argument for two formals", pair, {arg(real_scalar)}, Kind::ArityMismatch},
      {"integer argument",
       scalar_id,
       {arg(value(ScalarDomain::Integer))},
       Kind::FormalTypeMismatch},
      {"boolean argument",
       scalar_id,
       {arg(value(ScalarDomain::Boolean))},
       Kind::FormalTypeMismatch},
      {"two domains",
       pair,
       {arg(real_scalar, on(SupportKind::Volume, 3, 1)),
        arg(real_scalar, on(SupportKind::Volume, 3, 2))},
       Kind::CommonSupportMismatch},
      {"a physical interface",
       scalar_id,
       {arg(real_scalar, on(SupportKind::PhysicalInterface))},
       Kind::FormalTypeMismatch},
      {"an interface",
       scalar_id,
       {arg(real_scalar, on(SupportKind::Interface))},
       Kind::FormalTypeMismatch},
      {"a vector for a scalar formal",
       scalar_id,
       {arg(value(ScalarDomain::Real, {3}, true))},
       Kind::FormalTypeMismatch},
      {"rank 2 of shape [2, 2]", matrix, {arg(value(ScalarDomain::Real, {2, 2}, true))}, kOk},
      {"rank 2 of shape [2, 3]",
       matrix,
       {arg(value(ScalarDomain::Real, {2, 3}, true))},
       Kind::FormalTypeMismatch},
      {"rank 2 in the invariant frame",
       matrix,
       {arg(value(ScalarDomain::Real, {2, 2}, false))},
       Kind::FormalTypeMismatch},
      {"rank 2 on coordinates",
       matrix,
       {arg(value(ScalarDomain::Real, {2, 2}, true), on(SupportKind::Coordinates))},
       Kind::FormalTypeMismatch},
      {"rank 2 given a rank-1 value",
       matrix,
       {arg(value(ScalarDomain::Real, {2}, true))},
       Kind::FormalTypeMismatch},
      {"a vector of 2 beside a volume of 3",
       vector_and_scalar,
       {arg(value(ScalarDomain::Real, {2}, true)), arg(real_scalar, on(SupportKind::Volume, 3))},
       Kind::FormalTypeMismatch},
      {"a vector of 3 beside a volume of 3",
       vector_and_scalar,
       {arg(value(ScalarDomain::Real, {3}, true)), arg(real_scalar, on(SupportKind::Volume, 3))},
       kOk},
      {"a vector on a volume of another dimension",
       vector_and_scalar,
       {arg(value(ScalarDomain::Real, {2}, true), on(SupportKind::Volume, 3)), arg(real_scalar)},
       Kind::FormalTypeMismatch},
      {"a volume beyond 32 bits",
       scalar_id,
       {arg(real_scalar, on(SupportKind::Volume, std::uint64_t{1} << 32))},
       Kind::FormalTypeMismatch},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.definition, c.args), c.expected) << c.name;

  // An array axis in front of a spatial vector is refused for a rank-2 formal.
  auto array = core::array_value_type(value(ScalarDomain::Real, {2}, true), 2);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(outcome(matrix, {arg(*array)}), Kind::FormalTypeMismatch);
}

TEST(PureInstantiation, ResultTypes) {
  const FormalComponent x{0, {}}, y{1, {}};
  const auto pair = define({open(), open()}, open(), {x, y, Mul{0, 1}}, 2);
  const auto real_scalar = value(ScalarDomain::Real);

  // Real and Complex give Complex; no support stays no support; argument copies in order.
  const std::vector<PureArgumentType> mixed{arg(real_scalar), arg(value(ScalarDomain::Complex))};
  auto instance = instantiate(pair, mixed);
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->result_type, arg(value(ScalarDomain::Complex)));
  EXPECT_EQ(instance->argument_types, mixed);
  EXPECT_EQ(instance->definition, &pair);

  // A scalar on a Volume of 3 and one without support: the result is on that Volume,
  // and a result of rank 1 gets the shape [3] without any tensor argument.
  const auto volume = on(SupportKind::Volume, 3);
  const auto lifted =
      define({open(), open()}, tensor(1),
             {x, y, Mul{0, 1}, KroneckerDelta{ResultAxis{0}, FixedAxis{1}}, Mul{2, 3}}, 4);
  instance = instantiate(lifted, {arg(real_scalar, volume), arg(real_scalar)});
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->result_type, arg(value(ScalarDomain::Real, {3}, true), volume));
  // Without a support nothing binds the spatial dimension.
  EXPECT_EQ(outcome(lifted, {arg(real_scalar), arg(real_scalar)}), Kind::FormalTypeMismatch);

  // The monomial: exponent 1/2 on a formal of dimension L^2 gives L.
  const auto root =
      define({real(length(2))}, real(length()), {x, UnaryMath{UnaryMathFunction::Sqrt, 0}}, 1);
  ASSERT_EQ(root.dimension().exponents, (std::vector<ExactRational>{{1, 2}}));
  instance = instantiate(root, {arg(value(ScalarDomain::Real, {}, false, length(2)))});
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->result_type.value_type.dimension, length());
  EXPECT_EQ(outcome(root, {arg(real_scalar)}), Kind::FormalTypeMismatch);

  // A Fixed index 2, even in a node the root does not use, needs a spatial dimension above 2.
  const auto indexed = define({open()}, open(), {x, KroneckerDelta{FixedAxis{2}, FixedAxis{0}}}, 0);
  EXPECT_EQ(outcome(indexed, {arg(real_scalar)}), Kind::FormalTypeMismatch);
  EXPECT_EQ(outcome(indexed, {arg(real_scalar, on(SupportKind::Volume, 2))}),
            Kind::FormalTypeMismatch);
  EXPECT_EQ(outcome(indexed, {arg(real_scalar, on(SupportKind::Volume, 3))}), kOk);
  const auto component = define({tensor(1)}, open(), {FormalComponent{0, {FixedAxis{2}}}}, 0);
  EXPECT_EQ(outcome(component, {arg(value(ScalarDomain::Real, {2}, true))}),
            Kind::FormalTypeMismatch);
  EXPECT_EQ(outcome(component, {arg(value(ScalarDomain::Real, {3}, true))}), kOk);

  // A result extent must match the bound spatial dimension.
  const auto sized =
      define({tensor(1)}, PureValueClass{1, 3, {}, {}}, {FormalComponent{0, {ResultAxis{0}}}}, 0);
  EXPECT_EQ(outcome(sized, {arg(value(ScalarDomain::Real, {3}, true))}), kOk);
  EXPECT_EQ(outcome(sized, {arg(value(ScalarDomain::Real, {2}, true))}), Kind::FormalTypeMismatch);
}

// The kernel's expression types are read the same way, whatever names their Domains.
TEST(PureInstantiation, KernelExpressionTypes) {
  using Type = ExpressionType<core::RawId>;
  const FormalComponent x{0, {}}, y{1, {}};
  const auto lifted =
      define({open(), open()}, tensor(1),
             {x, y, Mul{0, 1}, KroneckerDelta{ResultAxis{0}, FixedAxis{1}}, Mul{2, 3}}, 4);
  const core::RawId domain{core::OntologyKind::Domain, core::Ulid{0, 7}};
  const ExpressionSupport<core::RawId> volume{support::Volume<core::RawId>{domain, 3}};
  const std::vector<Type> args{Type{value(ScalarDomain::Real), volume},
                               Type{value(ScalarDomain::Complex), std::nullopt}};
  auto instance = instantiate_pure_operator<Type>(lifted, args);
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->result_type, (Type{value(ScalarDomain::Complex, {3}, true), volume}));

  const ExpressionSupport<core::RawId> other{
      support::Volume<core::RawId>{core::RawId{core::OntologyKind::Domain, core::Ulid{0, 8}}, 3}};
  EXPECT_EQ(instantiate_pure_operator<Type>(
                lifted, std::vector<Type>{args[0], Type{value(ScalarDomain::Real), other}}),
            std::unexpected(Kind::CommonSupportMismatch));
  const ExpressionSupport<core::RawId> interface {
    support::Interface<core::RawId> { domain, 2 }
  };
  EXPECT_EQ(instantiate_pure_operator<Type>(
                lifted, std::vector<Type>{args[0], Type{value(ScalarDomain::Real), interface}}),
            std::unexpected(Kind::FormalTypeMismatch));
}

}  // namespace
}  // namespace zentar::schema
