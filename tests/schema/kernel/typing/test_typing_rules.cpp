#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/kernel/typing/boolean.hpp"
#include "schema/kernel/typing/construction.hpp"
#include "schema/kernel/typing/spatial.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::ScalarDomain;

ExpressionType<U> t(core::ValueType value) {
  return typed<U>(std::move(value));
}

core::ValueType enum_value(std::uint64_t definition) {
  core::ValueType type = scalar(ScalarDomain::Enum, none());
  type.meaning = core::meaning::Enum{core::EnumId{core::Ulid{0, definition}}, 3};
  return type;
}

// The kind a rule failed with, or nothing when it typed.
std::optional<K> kind_of(const TypingResult<U>& result) {
  if (result) return std::nullopt;
  return result.error().kind();
}

struct KindCase {
  std::string name;
  TypingResult<U> result;
  std::optional<K> kind;  // nothing: the rule must type
};

void check(const std::vector<KindCase>& cases) {
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kind_of(c.result), c.kind) << message_of(c.result);
  }
}

TEST(TypingBoolean, ConnectivesComparisonsAndChoices) {
  core::ValueType boolean_array = boolean();
  boolean_array.shape.extents = {2};
  core::ValueType spatial_boolean = boolean();
  spatial_boolean.frame = core::ValueFrame::SpatialCartesian;
  core::ValueType integer_seconds = integer();
  integer_seconds.dimension = time();

  check({
      {"not of an array", type_not(t(boolean_array)), K::ScalarDomainMismatch},
      {"not of a spatial boolean", type_not(t(spatial_boolean)), K::ScalarDomainMismatch},
      {"and with a real on the left", type_and_or(t(real()), t(boolean())),
       K::ScalarDomainMismatch},
      {"less of two lengths",
       type_comparison(t(real(length())), Comparison::Less, t(real(length()))), std::nullopt},
      {"less of a length and a time",
       type_comparison(t(real(length())), Comparison::Less, t(real(time()))),
       K::AdditiveTypeMismatch},
      {"less of two complex values", type_comparison(t(complex()), Comparison::Less, t(complex())),
       K::ScalarDomainMismatch},
      {"equality of a real and a complex",
       type_comparison(t(real(length())), Comparison::Equal, t(complex(length()))), std::nullopt},
      {"equality of an integer and a real",
       type_comparison(t(integer()), Comparison::Equal, t(real())), K::ScalarDomainMismatch},
      {"less of two dimensioned integers",
       type_comparison(t(integer_seconds), Comparison::Less, t(integer_seconds)),
       K::ScalarDomainMismatch},
      {"equality of one enumeration",
       type_comparison(t(enum_value(1)), Comparison::Equal, t(enum_value(1))), std::nullopt},
      {"ordering of an enumeration",
       type_comparison(t(enum_value(1)), Comparison::Greater, t(enum_value(1))),
       K::ScalarDomainMismatch},
      {"equality of two enumerations",
       type_comparison(t(enum_value(1)), Comparison::Equal, t(enum_value(2))),
       K::ScalarDomainMismatch},
      {"equality of an index and an integer",
       type_comparison(t(index_value(3)), Comparison::Equal, t(integer())),
       K::ScalarDomainMismatch},
      {"select of a real and a complex branch", type_select(t(boolean()), t(real()), t(complex())),
       K::ScalarDomainMismatch},
      {"enum case over an integer", type_enum_case(t(integer()), {t(real())}),
       K::ScalarDomainMismatch},
      {"enum case without branches", type_enum_case(t(enum_value(1)), {}), K::ScalarDomainMismatch},
      {"ordered choice of two lengths", type_ordered_choice(t(real(length())), t(real(length()))),
       std::nullopt},
  });

  // Supports: a condition's support joins the branches'; two Volumes clash.
  const auto on_a = volume(domain_id(1), 2);
  const auto edge = boundary(domain_id(3), domain_id(1), 2);
  EXPECT_EQ(type_not(typed<R>(boolean(), on_a)).value().support, on_a);
  EXPECT_EQ(type_and_or(typed<R>(boolean(), on_a), typed<R>(boolean(), volume(domain_id(2), 2)))
                .error()
                .kind(),
            K::IncompatibleSupport);
  EXPECT_EQ(type_and_or(typed<R>(boolean(), on_a), typed<R>(boolean())).value().support, on_a);
  EXPECT_EQ(type_select(typed<R>(boolean(), edge), typed<R>(real()), typed<R>(real())).value(),
            typed<R>(real(), edge));
  const core::ValueType field_vector = shaped(ScalarDomain::Real, length(), {2}, true);
  EXPECT_EQ(type_require(typed<R>(boolean()), typed<R>(field_vector, on_a)).value(),
            typed<R>(field_vector, on_a));
  EXPECT_EQ(type_enum_case(typed<R>(enum_value(1), on_a), {typed<R>(real())}).value(),
            typed<R>(real(), on_a));
  EXPECT_EQ(type_comparison(typed<R>(real()), Comparison::Less, typed<R>(real(), on_a)).value(),
            typed<R>(boolean(), on_a));
}

TEST(TypingConstruction, ArraysIndicesAndComplexValues) {
  const core::ValueType vec2 = shaped(ScalarDomain::Real, none(), {2}, false);
  check({
      {"empty array", type_array<U>({}), K::EmptyArray},
      {"one boolean", type_array<U>({t(boolean())}), K::SpatialExtentInvalid},
      {"two booleans", type_array<U>({t(boolean()), t(boolean())}), K::ScalarDomainMismatch},
      {"integer and real", type_array<U>({t(integer()), t(real())}), K::ScalarDomainMismatch},
      {"length and time", type_array<U>({t(real(length())), t(real(time()))}),
       K::AdditiveTypeMismatch},
      {"index of a scalar", type_index(t(real()), 0), K::IndexRequiresArray},
      {"index at the extent", type_index(t(vec2), 2), K::IndexOutOfBounds},
      {"complex of an integer", type_complex_construction(t(integer()), t(real())),
       K::ComplexRequiresRealScalars},
      {"complex of a complex", type_complex_construction(t(real()), t(complex())),
       K::ComplexRequiresRealScalars},
      {"complex of a vector", type_complex_construction(t(vec2), t(real())),
       K::ComplexRequiresRealScalars},
      {"complex of a length and a time",
       type_complex_construction(t(real(length())), t(real(time()))), K::AdditiveTypeMismatch},
  });

  EXPECT_EQ(type_array<U>({t(real(length())), t(complex(length()))}).value().value_type,
            shaped(ScalarDomain::Complex, length(), {2}, false));
  const auto mismatch = type_array<U>({t(real(length())), t(real(time()))});
  EXPECT_EQ(mismatch.error().additive()->left, t(real(length())));
  EXPECT_EQ(mismatch.error().additive()->right, t(real(time())));
  const auto on_a = volume(domain_id(1), 2);
  EXPECT_EQ(type_array<R>({typed<R>(real()), typed<R>(real(), on_a)}).value().support, on_a);
  const auto matrix = type_array<U>({t(vec2), t(vec2), t(vec2)}).value().value_type;
  EXPECT_EQ(matrix.shape.extents, (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(matrix.array_rank, 2u);

  EXPECT_EQ(type_index(t(vec2), 1).value().value_type, real());
  // An array of four spatial vectors: the element is the spatial vector.
  core::ValueType spatial_array =
      core::array_value_type(shaped(ScalarDomain::Real, length(), {3}, true), 4).value();
  EXPECT_EQ(type_index(t(spatial_array), 3).value().value_type,
            shaped(ScalarDomain::Real, length(), {3}, true));
  EXPECT_EQ(type_index(t(shaped(ScalarDomain::Real, none(), {2, 5}, false)), 0).value().value_type,
            shaped(ScalarDomain::Real, none(), {5}, false));
  EXPECT_EQ(type_complex_construction(t(real(length())), t(real(length()))).value().value_type,
            complex(length()));
}

TEST(TypingSpatial, DifferentialAndBoundaryOperators) {
  const auto on_body = volume(domain_id(1), 3);
  const auto wall = boundary(domain_id(2), domain_id(1), 3);
  const core::ValueType vec3 = shaped(ScalarDomain::Real, length(), {3}, true);
  const core::ValueType mat3 = shaped(ScalarDomain::Real, length(), {3, 3}, true);

  // Gradient of a length field on a 3-d body: a dimensionless [3] vector.
  EXPECT_EQ(type_gradient(typed<R>(real(length()), on_body)).value(),
            typed<R>(shaped(ScalarDomain::Real, none(), {3}, true), on_body));
  EXPECT_EQ(type_gradient(typed<R>(real())).error().kind(), K::GradientRequiresSpatialSupport);
  EXPECT_EQ(type_gradient(typed<R>(real(), wall)).error().kind(), K::GradientRequiresVolume);
  EXPECT_EQ(type_gradient(typed<R>(integer(), on_body)).error().kind(), K::ScalarDomainMismatch);
  EXPECT_EQ(type_divergence(typed<R>(vec3, on_body)).value(), typed<R>(real(), on_body));
  EXPECT_EQ(type_divergence(typed<R>(real(), on_body)).error().kind(), K::DivergenceRequiresTensor);
  EXPECT_EQ(type_symmetric_part(typed<R>(mat3, on_body)).value(), typed<R>(mat3, on_body));
  EXPECT_EQ(type_symmetric_part(typed<R>(vec3, on_body)).error().kind(),
            K::SymmetricPartRequiresSquareSpatialTensor);
  EXPECT_EQ(type_isotropic_lift(typed<R>(real(length()), on_body)).value(),
            typed<R>(mat3, on_body));
  EXPECT_EQ(type_isotropic_lift(typed<R>(real(length()))).error().kind(),
            K::IsotropicLiftRequiresVolume);

  EXPECT_EQ(type_boundary_operator<R>(typed<R>(boolean(), on_body), wall, false).value(),
            typed<R>(boolean(), wall));
  EXPECT_EQ(type_boundary_operator<R>(typed<R>(real(), wall), wall, false).error().kind(),
            K::BoundaryOperandSupportMismatch);
  EXPECT_EQ(type_boundary_operator<R>(typed<R>(real(), on_body), on_body, false).error().kind(),
            K::BoundaryOperatorRequiresBoundaryScope);
  EXPECT_EQ(type_boundary_operator<R>(typed<R>(vec3, wall), wall, true).value(),
            typed<R>(real(length()), wall));
  EXPECT_EQ(type_boundary_operator<R>(typed<R>(mat3, on_body), wall, true).value(),
            typed<R>(vec3, wall));
  EXPECT_EQ(type_boundary_operator<R>(
                typed<R>(shaped(ScalarDomain::Real, none(), {2}, true), on_body), wall, true)
                .error()
                .kind(),
            K::NormalRequiresTensor);

  // The second time derivative of a position is an acceleration.
  EXPECT_EQ(type_field_derivative(typed<R>(real(length()), on_body), 2).value(),
            typed<R>(real(dim(0, 1, -2)), on_body));
  EXPECT_EQ(
      fmt_kernel_typing_error(type_field_derivative(typed<R>(real(length())), 4000000000u).error()),
      "Field derivative overflows the physical-dimension exponent range");
}

}  // namespace
}  // namespace zentar::schema::typing_test
