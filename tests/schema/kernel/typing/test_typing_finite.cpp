#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/kernel/typing/finite.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::FiniteBasis;
using core::ScalarDomain;

const std::string kBasis =
    "finite operation requires matching declared basis identities and dualities";
const std::string kDomain = "operation requires compatible admitted scalar domains";

FiniteBasis dual(FiniteBasis b) {
  b.dual = !b.dual;
  return b;
}
FiniteBasis product(std::uint64_t first, std::uint32_t e1, std::uint64_t second, std::uint32_t e2) {
  FiniteBasis b = basis(first, e1);
  b.second = core::FiniteFactor{core::FiniteSpaceId{core::Ulid{0, second}}, e2};
  return b;
}
core::ValueType coords(const FiniteBasis& b, ScalarDomain domain = ScalarDomain::Real,
                       const core::DimExponents& d = none()) {
  return core::coordinates_value_type(b, domain, d).value();
}
core::ValueType map(const FiniteBasis& from, const FiniteBasis& to,
                    ScalarDomain domain = ScalarDomain::Real,
                    const core::DimExponents& d = none()) {
  return core::linear_map_value_type(from, to, domain, d).value();
}
ExpressionType<U> t(core::ValueType value) {
  return typed<U>(std::move(value));
}

TypingResult<U> unary(FiniteUnaryKind kind, core::ValueType operand,
                      std::array<std::uint8_t, 2> order = {}) {
  return type_finite_unary(t(std::move(operand)), FiniteUnaryOp{kind, order});
}
TypingResult<U> binary(core::ValueType left, FiniteBinaryOp op, core::ValueType right) {
  return type_finite_binary(t(std::move(left)), op, t(std::move(right)));
}

TEST(TypingFinite, InvariantsAndBasisOperations) {
  const FiniteBasis x = basis(1, 3);
  const FiniteBasis y = basis(2, 3);
  const core::DimExponents u = length();
  const std::vector<RuleCase> cases = {
      {"trace of a complex map",
       unary(FiniteUnaryKind::MatrixTrace, map(x, x, ScalarDomain::Complex, u)),
       complex(u),
       {}},
      {"determinant of a complex map",
       unary(FiniteUnaryKind::Determinant, map(x, x, ScalarDomain::Complex, u)), std::nullopt,
       kDomain},
      {"determinant over three components",
       unary(FiniteUnaryKind::Determinant, map(x, x, ScalarDomain::Real, u)),
       real(dim(0, 3, 0)),
       {}},
      {"trace between two bases", unary(FiniteUnaryKind::MatrixTrace, map(x, y)), std::nullopt,
       kBasis},
      {"trace across a dual flag", unary(FiniteUnaryKind::MatrixTrace, map(x, dual(x))),
       std::nullopt, kBasis},
      {"inverse between two bases",
       unary(FiniteUnaryKind::Inverse, map(x, y, ScalarDomain::Real, u)),
       map(y, x, ScalarDomain::Real, dim(0, -1, 0)),
       {}},
      {"transpose of coordinates",
       unary(FiniteUnaryKind::Transpose, coords(x)),
       coords(dual(x)),
       {}},
      {"adjoint of coordinates", unary(FiniteUnaryKind::Adjoint, coords(x)), coords(dual(x)), {}},
      {"transpose of a map",
       unary(FiniteUnaryKind::Transpose, map(x, y)),
       map(dual(y), dual(x)),
       {}},
      {"adjoint of a map", unary(FiniteUnaryKind::Adjoint, map(x, y)), map(y, x), {}},
      {"swap of a product basis",
       unary(FiniteUnaryKind::Permutation, coords(product(1, 2, 2, 3)), {1, 0}),
       coords(product(2, 3, 1, 2)),
       {}},
      {"swap of an atomic basis", unary(FiniteUnaryKind::Permutation, coords(x), {1, 0}),
       std::nullopt, kBasis},
      {"permutation [1, 1]",
       unary(FiniteUnaryKind::Permutation, coords(product(1, 2, 2, 3)), {1, 1}), std::nullopt,
       kBasis},
      {"integer coordinates", unary(FiniteUnaryKind::Transpose, coords(x, ScalarDomain::Integer)),
       std::nullopt, kDomain},
      {"trace of ordinary reals", unary(FiniteUnaryKind::MatrixTrace, real()), std::nullopt,
       kBasis},
  };
  check_rules(cases);
}

TEST(TypingFinite, Contractions) {
  const FiniteBasis x = basis(1, 3);
  const FiniteBasis y = basis(2, 2);
  const FiniteBasis z = basis(3, 4);
  const std::vector<RuleCase> cases = {
      {"apply a real map to complex coordinates",
       binary(map(x, y, ScalarDomain::Real, length()), FiniteBinaryOp::Apply,
              coords(x, ScalarDomain::Complex, time())),
       coords(y, ScalarDomain::Complex, dim(0, 1, 1)),
       {}},
      {"apply to dual coordinates", binary(map(x, y), FiniteBinaryOp::Apply, coords(dual(x))),
       std::nullopt, kBasis},
      {"compose", binary(map(y, z), FiniteBinaryOp::Compose, map(x, y)), map(x, z), {}},
      {"compose mismatched", binary(map(y, z), FiniteBinaryOp::Compose, map(y, x)), std::nullopt,
       kBasis},
      {"pair with itself", binary(coords(x), FiniteBinaryOp::Pair, coords(x)), std::nullopt,
       kBasis},
      {"pair with its transpose",
       binary(coords(x), FiniteBinaryOp::Pair, coords(dual(x))),
       real(),
       {}},
      {"tensor product of coordinates",
       binary(coords(x), FiniteBinaryOp::TensorProduct, coords(y)),
       coords(product(1, 3, 2, 2)),
       {}},
      {"tensor product of maps",
       binary(map(x, y), FiniteBinaryOp::TensorProduct, map(y, z)),
       map(product(1, 3, 2, 2), product(2, 2, 3, 4)),
       {}},
      {"tensor product over a product basis",
       binary(coords(product(1, 2, 2, 3)), FiniteBinaryOp::TensorProduct, coords(y)), std::nullopt,
       kBasis},
      {"tensor product of coordinates and a map",
       binary(coords(x), FiniteBinaryOp::TensorProduct, map(x, y)), std::nullopt, kBasis},
  };
  check_rules(cases);

  // Supports are compared only once the bases agree.
  const auto on_a = volume(domain_id(1), 2);
  const auto on_b = volume(domain_id(2), 2);
  EXPECT_EQ(
      type_finite_binary(typed<R>(coords(x), on_a), FiniteBinaryOp::Pair, typed<R>(coords(x), on_b))
          .error()
          .kind(),
      K::FiniteBasisMismatch);
  EXPECT_EQ(type_finite_binary(typed<R>(coords(x), on_a), FiniteBinaryOp::Pair,
                               typed<R>(coords(dual(x)), on_b))
                .error()
                .kind(),
            K::IncompatibleSupport);
}

TEST(TypingFinite, OperationsByCode) {
  const std::vector<ExpressionType<U>> tensor = {
      t(shaped(ScalarDomain::Real, length(), {3, 3}, true))};
  EXPECT_EQ(type_finite_operation<U>({1, 0, 0}, tensor).value().value_type, real(length()));
  EXPECT_EQ(type_finite_operation<U>({0, 0, 0}, tensor).value().value_type,
            shaped(ScalarDomain::Real, length(), {3, 3}, true));
  const std::vector<ExpressionType<U>> vector = {
      t(shaped(ScalarDomain::Real, length(), {3}, true))};
  EXPECT_EQ(type_finite_operation<U>({1, 0, 0}, vector).error().kind(), K::FiniteBasisMismatch);

  const std::vector<ExpressionType<U>> one = {t(coords(basis(1, 3)))};
  EXPECT_EQ(type_finite_operation<U>({kFiniteContractionCode, 2, 0}, one).error().kind(),
            K::FiniteBasisMismatch);
  EXPECT_EQ(type_finite_operation<U>({0, 0, 0}, one).value().value_type, coords(dual(basis(1, 3))));
  const std::vector<ExpressionType<U>> pair = {t(coords(basis(1, 3))),
                                               t(coords(dual(basis(1, 3))))};
  EXPECT_EQ(type_finite_operation<U>({kFiniteContractionCode, 2, 0}, pair).value().value_type,
            real());
}

TEST(TypingFinite, GraphNodes) {
  GraphBuilder g;
  const ExprId m = g.constant(map(basis(1, 3), basis(1, 3), ScalarDomain::Real, length()));
  const ExprId v = g.constant(coords(basis(1, 3), ScalarDomain::Real, time()));
  const ExprId applied = g.push(ExprNode{expr::FiniteBinary{m, v, FiniteBinaryOp::Apply}});
  const ExprId det =
      g.push(ExprNode{expr::FiniteUnary{m, FiniteUnaryOp{FiniteUnaryKind::Determinant, {}}}});
  auto outcome =
      type_expr_dag(g.finish({applied, det}), {}, TableContext{}, RootContract::Unchecked);
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ((*outcome)->types[applied].value_type,
            coords(basis(1, 3), ScalarDomain::Real, dim(0, 1, 1)));
  EXPECT_EQ((*outcome)->types[det].value_type, real(dim(0, 3, 0)));
}

}  // namespace
}  // namespace zentar::schema::typing_test
