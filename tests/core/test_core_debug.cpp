#include <gtest/gtest.h>

#include <string>

#include "core/core_debug.hpp"

namespace zentar::core {
namespace {

constexpr const char* kDimensionless =
    "DimExponents { values: [(0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";

core::Ulid ulid(unsigned value) {
  return core::Ulid::from_u128(value);
}
std::string ulid_text(unsigned value) {
  return core::ulid_text(ulid(value));
}

TEST(CoreDebug, DiagnosticRendersDetailsLast) {
  core::Diagnostic note(core::Severity::Note, "ZT0603", "say \"hi\"\n");
  EXPECT_EQ(core::debug_render(note),
            "Diagnostic { severity: Note, code: Code(\"ZT0603\"), message: \"say \\\"hi\\\"\\n\", "
            "details: None }");

  core::Diagnostic located = core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0002", "m"), core::GraphPath{{"doc", "x"}});
  located = core::diagnostic_with_source_span(std::move(located), core::Span{"a.znt", 1, 4});
  EXPECT_EQ(core::debug_render(located),
            "Diagnostic { severity: Error, code: Code(\"ZT0002\"), message: \"m\", "
            "details: Some(Details { graph_path: Some(GraphPath { segments: [\"doc\", \"x\"] }), "
            "source_span: Some(Span { file: \"a.znt\", start: 1, end: 4 }), suggestion: None }) }");
}

TEST(CoreDebug, ValueTypeFieldsInDeclarationOrder) {
  core::ValueType type = core::plain_real_type(core::DimExponents::dimensionless());
  type.shape.extents = {2, 3};
  type.array_rank = 1;
  EXPECT_EQ(core::debug_render(type),
            std::string("ValueType { scalar_domain: Real, dimension: ") + kDimensionless +
                ", shape: ValueShape { extents: [2, 3] }, frame: Invariant, "
                "array_rank: 1, meaning: Ordinary }");

  const auto velocity =
      core::dim_exponents_from_ratios({{{0, 1}, {1, 1}, {-1, 1}, {0, 1}, {0, 1}, {1, 2}, {0, 1}}});
  ASSERT_TRUE(velocity.has_value());
  EXPECT_EQ(core::debug_render(*velocity),
            "DimExponents { values: [(0, 1), (1, 1), (-1, 1), (0, 1), (0, 1), (1, 2), (0, 1)] }");
}

TEST(CoreDebug, FrameRendersFromItsByte) {
  EXPECT_EQ(core::debug_render(core::ValueFrame::Invariant), "Invariant");
  EXPECT_EQ(core::debug_render(core::ValueFrame::SpatialCartesian), "SpatialCartesian");
  EXPECT_EQ(core::debug_render(static_cast<core::ValueFrame>(7)), "SpatialCartesian");
}

TEST(CoreDebug, MeaningsAndBases) {
  const core::FiniteBasis plain{core::FiniteSpaceId{ulid(1)}, 2, false, std::nullopt};
  const core::FiniteBasis product{core::FiniteSpaceId{ulid(2)}, 4, true,
                                  core::FiniteFactor{core::FiniteSpaceId{ulid(3)}, 3}};
  const std::string plain_text = "FiniteBasis { space: Id<FiniteSpace>(" + ulid_text(1) +
                                 "), extent: 2, dual: false, second: None }";
  const std::string product_text = "FiniteBasis { space: Id<FiniteSpace>(" + ulid_text(2) +
                                   "), extent: 4, dual: true, second: Some((Id<FiniteSpace>(" +
                                   ulid_text(3) + "), 3)) }";
  EXPECT_EQ(ulid_text(1), "00000000000000000000000001");
  EXPECT_EQ(core::debug_render(plain), plain_text);
  EXPECT_EQ(core::debug_render(product), product_text);

  const auto render = [](core::ValueMeaning meaning) { return core::debug_render(meaning); };
  EXPECT_EQ(render(core::meaning::Ordinary{}), "Ordinary");
  EXPECT_EQ(render(core::meaning::Enum{core::EnumId{ulid(4)}, 3}),
            "Enum { definition: Id<Enum>(" + ulid_text(4) + "), members: 3 }");
  EXPECT_EQ(render(core::meaning::Coordinates{plain}), "Coordinates(" + plain_text + ")");
  EXPECT_EQ(render(core::meaning::Counts{plain}), "Counts(" + plain_text + ")");
  EXPECT_EQ(render(core::meaning::LinearMap{plain, product}),
            "LinearMap((" + plain_text + ", " + product_text + "))");
  EXPECT_EQ(render(core::meaning::Index{core::IndexSetId{ulid(5)}, 6}),
            "Index { set: Id<IndexSet>(" + ulid_text(5) + "), extent: 6 }");
}

TEST(CoreDebug, LiteralsAndTheirErrors) {
  const std::string boolean_type = std::string("ValueType { scalar_domain: Boolean, dimension: ") +
                                   kDimensionless +
                                   ", shape: ValueShape { extents: [] }, frame: Invariant, "
                                   "array_rank: 0, meaning: Ordinary }";
  EXPECT_EQ(core::debug_render(core::value_literal_from_boolean(true)),
            "ValueLiteral { value_type: " + boolean_type + ", payload: Boolean(true) }");

  core::ValueLiteral integers{core::plain_integer_type(), core::payload::Integers{{-1, 2}}};
  EXPECT_TRUE(core::debug_render(integers).ends_with("payload: Integers([-1, 2]) }"));
  core::ValueLiteral zero{core::plain_integer_type(), core::payload::Zero{}};
  EXPECT_TRUE(core::debug_render(zero).ends_with("payload: Zero }"));
  core::ValueLiteral complex{core::plain_real_type({}), core::payload::Components{{{1.5, -2}}}};
  EXPECT_TRUE(core::debug_render(complex).ends_with("payload: Components([(1.5, -2)]) }"));
  core::ValueLiteral tag{core::plain_integer_type(), core::payload::Enum{7}};
  EXPECT_TRUE(core::debug_render(tag).ends_with("payload: Enum(7) }"));

  const std::pair<core::ValueLiteralError, const char*> errors[] = {
      {core::ValueLiteralError::ScalarDomain, "ScalarDomain"},
      {core::ValueLiteralError::NominalRange, "NominalRange"},
      {core::ValueLiteralError::IntegerOverflow, "IntegerOverflow"},
      {core::ValueLiteralError::ZeroDivisor, "ZeroDivisor"},
      {core::ValueLiteralError::IntegerConversion, "IntegerConversion"},
      {core::ValueLiteralError::NonFinite, "NonFinite"},
      {core::ValueLiteralError::NonzeroShape, "NonzeroShape"},
      {core::ValueLiteralError::ComponentCount, "ComponentCount"},
      {core::ValueLiteralError::ImaginaryInReal, "ImaginaryInReal"},
      {core::ValueLiteralError::Allocation, "Allocation"},
  };
  for (const auto& [error, text] : errors) EXPECT_EQ(core::debug_render(error), text);
  EXPECT_EQ(core::debug_render(core::ScalarDomain::Complex), "Complex");
  EXPECT_EQ(core::debug_render(core::Severity::Warning), "Warning");
}

}  // namespace
}  // namespace zentar::core
