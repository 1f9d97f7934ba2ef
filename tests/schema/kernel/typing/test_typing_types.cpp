#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;

const std::string kDimless =
    "DimExponents { values: [(0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";
const std::string kLength =
    "DimExponents { values: [(0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";
const std::string kTime =
    "DimExponents { values: [(0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";

std::string real_scalar_text(const std::string& dimension) {
  return "ValueType { scalar_domain: Real, dimension: " + dimension +
         ", shape: ValueShape { extents: [] }, frame: Invariant, array_rank: 0, meaning: Ordinary "
         "}";
}

TEST(TypingSupports, EqualityDependsOnTheDomainForm) {
  // Unnamed references all compare equal; identities and names do not.
  EXPECT_EQ(volume(U{}, 2), volume(U{}, 2));
  EXPECT_NE(volume(U{}, 2), volume(U{}, 3));
  EXPECT_NE(volume(domain_id(1), 2), volume(domain_id(2), 2));
  EXPECT_EQ(volume(domain_id(1), 2), volume(domain_id(1), 2));
  EXPECT_NE(volume(std::string("a"), 2), volume(std::string("b"), 2));
  // A Boundary never equals a Volume.
  EXPECT_NE(boundary(U{}, U{}, 2), volume(U{}, 2));

  // Factor order and interface side order are significant.
  const CoordinateFactor<R> x{domain_id(1), length(), 1};
  const CoordinateFactor<R> t{domain_id(2), time(), 1};
  EXPECT_NE((ExpressionSupport<R>{support::Coordinates<R>{domain_id(3), {x, t}}}),
            (ExpressionSupport<R>{support::Coordinates<R>{domain_id(3), {t, x}}}));
  const auto interface = [](R first, R second) {
    return ExpressionSupport<R>{support::PhysicalInterface<R>{
        domain_id(9), {first, second}, {domain_id(5), domain_id(6)}, 3}};
  };
  EXPECT_NE(interface(domain_id(1), domain_id(2)), interface(domain_id(2), domain_id(1)));
}

TEST(TypingSupports, SupportDimension) {
  EXPECT_EQ(support_dimension(boundary(U{}, U{}, 0)), 0u);
  EXPECT_EQ(support_dimension(boundary(U{}, U{}, 3)), 2u);
  EXPECT_EQ(support_dimension(ExpressionSupport<U>{support::Interface<U>{U{}, 0}}), 0u);
  EXPECT_EQ(support_dimension(ExpressionSupport<U>{support::Coordinates<U>{U{}, {}}}), 0u);
  EXPECT_EQ(support_dimension(ExpressionSupport<U>{
                support::Coordinates<U>{U{}, {{U{}, length(), 1}, {U{}, length(), 2}}}}),
            3u);
  EXPECT_EQ(support_dimension(volume(U{}, 3)), 3u);
}

TEST(TypingSupports, AdditiveAndMultiplicativeCombination) {
  const auto on_p = volume(domain_id(1), 3);
  const auto on_q = volume(domain_id(2), 3);
  const auto edge_of_p = boundary(domain_id(7), domain_id(1), 3);

  EXPECT_EQ(additive_support<R>(std::nullopt, on_p).value(), on_p);
  EXPECT_EQ(additive_support<R>(std::nullopt, std::nullopt).value(), std::nullopt);
  const auto refused = additive_support<R>(on_p, on_q);
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().kind(), K::IncompatibleSupport);
  EXPECT_EQ(refused.error().supports()->left, on_p);

  // A volume value times a value on that volume's boundary lives on the
  // boundary, in either order; a sum of the two is refused.
  EXPECT_EQ(multiplicative_support<R>(on_p, edge_of_p).value(), edge_of_p);
  EXPECT_EQ(multiplicative_support<R>(edge_of_p, on_p).value(), edge_of_p);
  EXPECT_FALSE(multiplicative_support<R>(edge_of_p, on_q));
  EXPECT_FALSE(multiplicative_support<R>(edge_of_p, volume(domain_id(1), 2)));
  EXPECT_FALSE(additive_support<R>(on_p, edge_of_p));
}

TEST(TypingSupports, AdditiveTypeCombination) {
  const auto mismatch = type_additive(typed<U>(real(length())), typed<U>(real(time())));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(fmt_kernel_typing_error(mismatch.error()),
            "addition/subtraction combines incompatible types ExpressionType { value_type: " +
                real_scalar_text(kLength) + ", support: None } and ExpressionType { value_type: " +
                real_scalar_text(kTime) + ", support: None }");
  EXPECT_EQ(mismatch.error().additive()->left.value_type, real(length()));

  const auto mixed = type_additive(typed<U>(real(length())), typed<U>(complex(length())));
  EXPECT_EQ(mixed.value().value_type, complex(length()));
  EXPECT_EQ(type_additive(typed<U>(integer()), typed<U>(real())).error().kind(),
            K::ScalarDomainMismatch);

  EXPECT_EQ(check_boolean_operands(typed<U>(boolean()), typed<U>(boolean())).value().value_type,
            boolean());
  // The plain-Boolean test comes before any shape comparison.
  core::ValueType boolean_vector = boolean();
  boolean_vector.shape.extents = {2};
  EXPECT_EQ(check_boolean_operands(typed<U>(boolean_vector), typed<U>(boolean())).error().kind(),
            K::ScalarDomainMismatch);
}

TEST(TypingRendering, SupportsInEachForm) {
  EXPECT_EQ(render_expression_support(volume(U{}, 3)), "Volume { domain: (), dimensions: 3 }");
  EXPECT_EQ(render_expression_support(ExpressionSupport<U>{
                support::PhysicalInterface<U>{U{}, {U{}, U{}}, {U{}, U{}}, 2}}),
            "PhysicalInterface { domain: (), boundaries: [(), ()], parents: [(), ()], "
            "dimensions: 2 }");
  EXPECT_EQ(render_expression_support(boundary(domain_id(1), domain_id(2), 3)),
            "Boundary { domain: RawId { kind: Domain, ulid: Ulid(1) }, parent: RawId { kind: "
            "Domain, ulid: Ulid(2) }, dimensions: 3 }");
  EXPECT_EQ(
      render_expression_support(volume(R{core::OntologyKind::Connection, core::Ulid{1, 0}}, 1)),
      "Volume { domain: RawId { kind: Connection, ulid: Ulid(18446744073709551616) }, "
      "dimensions: 1 }");
  EXPECT_EQ(render_expression_support(volume(std::string("a\"b\\c\n"), 1)),
            R"(Volume { domain: "a\"b\\c\n", dimensions: 1 })");
  EXPECT_EQ(render_expression_support(
                ExpressionSupport<U>{support::Coordinates<U>{U{}, {{U{}, length(), 1}}}}),
            "Coordinates { domain: (), factors: [((), " + kLength + ", 1)] }");
  EXPECT_EQ(render_expression_support(
                ExpressionSupport<std::string>{support::Interface<std::string>{"joint", 3}}),
            R"(Interface { connection: "joint", dimensions: 3 })");
}

TEST(TypingRendering, ValueTypesAndMeanings) {
  EXPECT_EQ(render_expression_type(typed<U>(real(), volume(U{}, 2))),
            "ExpressionType { value_type: " + real_scalar_text(kDimless) +
                ", support: Some(Volume { domain: (), dimensions: 2 }) }");
  EXPECT_EQ(
      render_expression_type(typed<U>(index_value(4))),
      "ExpressionType { value_type: ValueType { scalar_domain: Integer, dimension: " + kDimless +
          ", shape: ValueShape { extents: [] }, frame: Invariant, array_rank: 0, meaning: "
          "Index { set: Ulid(9), extent: 4 } }, support: None }");
  const auto coordinates =
      core::coordinates_value_type(basis(5, 3), core::ScalarDomain::Real, length());
  EXPECT_EQ(render_expression_type(typed<U>(coordinates.value())),
            "ExpressionType { value_type: ValueType { scalar_domain: Real, dimension: " + kLength +
                ", shape: ValueShape { extents: [3] }, frame: Invariant, array_rank: 0, meaning: "
                "Coordinates(FiniteBasis { space: Ulid(5), extent: 3, dual: false, second: None "
                "}) }, support: None }");
  EXPECT_EQ(
      render_expression_type(typed<U>(shaped(core::ScalarDomain::Complex, time(), {2, 3}, true))),
      "ExpressionType { value_type: ValueType { scalar_domain: Complex, dimension: " + kTime +
          ", shape: ValueShape { extents: [2, 3] }, frame: SpatialCartesian, array_rank: "
          "0, meaning: Ordinary }, support: None }");
}

TEST(TypingErrors, FixedMessagesOfEveryKind) {
  const std::vector<std::pair<K, std::string>> cases = {
      {K::CoordinatePullbackRequiresExactMap,
       "scalar pullback requires complete exact coordinate inventories, matching coordinate "
       "units and an invariant scalar value"},
      {K::ScalarDomainMismatch, "operation requires compatible admitted scalar domains"},
      {K::FiniteBasisMismatch,
       "finite operation requires matching declared basis identities and dualities"},
      {K::EmptyArray, "array requires at least one element"},
      {K::IndexRequiresArray, "indexing requires an outer channel-array axis"},
      {K::IndexOutOfBounds, "array index is outside its exact extent"},
      {K::ComplexRequiresRealScalars, "complex construction requires real scalar operands"},
      {K::MultiplicationRequiresScalar, "multiplication requires at least one scalar operand"},
      {K::IncompatibleFrame, "value frame is incompatible with this scalar or spatial operation"},
      {K::DivisionDenominatorNotScalar, "division denominator must be scalar"},
      {K::PowerRequiresScalar, "integer power requires a scalar operand"},
      {K::MathRequiresDimensionlessScalar,
       "mathematical function requires a dimensionless scalar operand"},
      {K::CoordinateRequiresSpatialScope,
       "coordinate operator requires a Cartesian Relation scope"},
      {K::CoordinateFactorMismatch, "coordinate factor is outside its exact declared support"},
      {K::CoordinatePartialRequiresCoordinate,
       "coordinate partial requires an exact independent coordinate on a volume or coordinate "
       "support"},
      {K::PointEvaluationRequiresExactCoordinates,
       "point evaluation requires every exact coordinate once, lumped real points with matching "
       "units, and a one-dimensional support for a side"},
      {K::GradientRequiresSpatialSupport, "gradient operand has no spatial Domain support"},
      {K::GradientRequiresVolume, "gradient requires a Cartesian volume Domain"},
      {K::SpatialExtentInvalid, "spatial extent is not a positive portable u32"},
      {K::DivergenceRequiresSpatialSupport, "divergence operand has no spatial Domain support"},
      {K::DivergenceRequiresVolume, "divergence requires a Cartesian volume Domain"},
      {K::DivergenceRequiresTensor, "divergence requires a spatial tensor operand"},
      {K::SymmetricPartRequiresVolume, "symmetric_part requires a Cartesian volume operand"},
      {K::SymmetricPartRequiresSquareSpatialTensor,
       "symmetric_part requires an exact [d,d] spatial Cartesian tensor"},
      {K::IsotropicLiftRequiresVolume, "isotropic_lift requires a Cartesian volume operand"},
      {K::IsotropicLiftRequiresInvariantScalar,
       "isotropic_lift requires an invariant scalar on its Cartesian volume"},
      {K::BoundaryOperatorRequiresBoundaryScope,
       "trace/normal operator requires an AppliesOn boundary Domain"},
      {K::BoundaryOperandSupportMismatch,
       "boundary operator operand must be supported on its exact parent Domain"},
      {K::TraceRegularityInsufficient,
       "boundary trace exceeds the operand's authored spatial regularity"},
      {K::WeakTraceOperationUnsupported,
       "weak boundary trace requires an admitted linear operation or smooth multiplier"},
      {K::NormalRequiresTensor, "normal component requires a spatial tensor"},
      {K::RootRequiresRealScalar, "this expression root must be a real invariant scalar"},
  };
  for (const auto& [kind, message] : cases) {
    const KernelTypingError<U> error(kind);
    EXPECT_EQ(fmt_kernel_typing_error(error), message) << kernel_typing_error_kind_name(kind);
    // A fieldless error renders as its name alone.
    EXPECT_EQ(render_kernel_typing_error(error), kernel_typing_error_kind_name(kind));
  }
}

TEST(TypingErrors, ComposedMessagesAndRenderings) {
  const auto division = KernelTypingError<U>::dimension_overflow("division");
  EXPECT_EQ(fmt_kernel_typing_error(division),
            "division overflows the physical-dimension exponent range");
  EXPECT_EQ(render_kernel_typing_error(division), R"(DimensionOverflow { operation: "division" })");

  const auto axis = KernelTypingError<U>::coordinate_axis_out_of_range(3, 3);
  EXPECT_EQ(fmt_kernel_typing_error(axis), "coordinate axis 3 is outside Domain dimension 3");
  EXPECT_EQ(render_kernel_typing_error(axis),
            "CoordinateAxisOutOfRange { axis: 3, dimensions: 3 }");

  const auto arity =
      KernelTypingError<U>::pure_operator_application(PureCalculusErrorKind::ArityMismatch);
  EXPECT_EQ(fmt_kernel_typing_error(arity),
            "pure operator application is invalid: pure operator argument count differs from "
            "its formals");
  EXPECT_EQ(render_kernel_typing_error(arity), "PureOperatorApplication(ArityMismatch)");
  EXPECT_EQ(render_kernel_typing_error(KernelTypingError<U>::pure_operator_application(
                PureCalculusError::invalid_formal(3))),
            "PureOperatorApplication(InvalidFormal(3))");

  const auto residual = KernelTypingError<U>::residual_support_mismatch(volume(U{}, 2), {});
  EXPECT_EQ(fmt_kernel_typing_error(residual),
            "residual support Some(Volume { domain: (), dimensions: 2 }) differs from Relation "
            "scope None");
  EXPECT_EQ(render_kernel_typing_error(residual),
            "ResidualSupportMismatch { residual: Some(Volume { domain: (), dimensions: 2 }), "
            "relation: None }");

  const auto supports = KernelTypingError<std::string>::incompatible_support(
      volume(std::string("a"), 2), volume(std::string("b"), 2));
  EXPECT_EQ(
      fmt_kernel_typing_error(supports),
      R"(expression combines incompatible supports Volume { domain: "a", dimensions: 2 } and Volume { domain: "b", dimensions: 2 })");
  EXPECT_EQ(
      render_kernel_typing_error(supports),
      R"(IncompatibleSupport { left: Volume { domain: "a", dimensions: 2 }, right: Volume { domain: "b", dimensions: 2 } })");
}

TEST(TypingErrors, NodeErrorRenderings) {
  using EmptyError = NodeTypingError<U, EmptySymbolError>;
  const std::vector<EmptyError> errors = {
      EmptyError{EmptyError::Symbol{0, ExprSymbol{symbol::Time{}}, EmptySymbolError{}}},
      EmptyError{EmptyError::Type{4, K::EmptyArray}},
  };
  EXPECT_EQ(render_node_typing_errors(errors),
            "[Symbol { node_index: 0, symbol: Time, error: () }, Type { node_index: 4, error: "
            "EmptyArray }]");

  using DiagnosticError = NodeTypingError<R, core::Diagnostic>;
  const DiagnosticError symbol{DiagnosticError::Symbol{
      2, ExprSymbol{symbol::Derivative{core::Ulid{0, 1}, 2}},
      core::diagnostic_with_graph_path(
          core::new_error_diagnostic("ZT0301", "closed pure application contains a symbol"),
          core::GraphPath{{"semantic", "expression"}})}};
  EXPECT_EQ(render_node_typing_error(symbol),
            "Symbol { node_index: 2, symbol: Derivative(00000000000000000000000001, 2), error: "
            "Diagnostic { severity: Error, code: \"ZT0301\", message: \"closed pure application "
            "contains a symbol\", details: Some(Details { graph_path: Some(GraphPath { segments: "
            "[\"semantic\", \"expression\"] }), source_span: None, suggestion: None }) } }");
}

}  // namespace
}  // namespace zentar::schema::typing_test
