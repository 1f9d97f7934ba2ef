#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pure_test_support.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/dimensions.hpp"

namespace zentar::schema {
namespace {

using pure_test::length;
using pure_test::open;
using pure_test::real;
using pure_test::tensor;

using core::DimExponents;
using core::ScalarDomain;
using Kind = PureCalculusErrorKind;
using namespace calculus;

PureCalculusBuilder make(std::vector<PureValueClass> formals, PureValueClass result) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  return std::move(*builder);
}

// Pushes every node, stopping at the first refusal, which is returned.
PureResult<void> push_all(PureCalculusBuilder& builder, std::vector<CalculusNode> nodes) {
  for (auto& node : nodes) ZT_TRY_VOID(push_calculus_node(builder, std::move(node)));
  return {};
}

PureResult<void> build(std::vector<PureValueClass> formals, PureValueClass result,
                       std::vector<CalculusNode> nodes, CalculusNodeId root) {
  PureCalculusBuilder builder = ZT_TRY(new_pure_operator_builder(formals, std::move(result)));
  ZT_TRY_VOID(push_all(builder, std::move(nodes)));
  ZT_TRY_VOID(finish_pure_operator_definition(std::move(builder), root));
  return {};
}

TEST(PureBuilder, ErrorTexts) {
  const std::pair<PureCalculusError, std::string_view> texts[] = {
      {Kind::InvalidRational, "exact rational denominator is zero"},
      {Kind::RationalOverflow, "exact rational exceeds the bounded representation"},
      {Kind::FormalLimit, "pure operator formal count is outside limits"},
      {Kind::NodeLimit, "pure operator node count exceeds its limit"},
      {Kind::DepthLimit, "pure operator depth exceeds its limit"},
      {Kind::DerivativeMismatch,
       "retained derivative value differs from its source and selected input"},
      {PureCalculusError::invalid_formal(3), "pure operator formal 3 is invalid"},
      {PureCalculusError::invalid_formal(65535), "pure operator formal 65535 is invalid"},
      {Kind::InvalidResultRule, "pure operator value class is outside portable limits"},
      {Kind::InvalidNode, "pure calculus node is invalid or forward-referenced"},
      {Kind::ResultAxisOutOfRange, "pure calculus result axis is out of range"},
      {Kind::FormalComponentRank, "pure calculus formal component has the wrong rank"},
      {Kind::AdditiveDimensionMismatch, "pure calculus adds unequal dimensions"},
      {Kind::FormalExponentLimit, "pure calculus formal exponent exceeds its limit"},
      {Kind::ArityMismatch, "pure operator argument count differs from its formals"},
      {Kind::FormalTypeMismatch, "pure operator argument violates its exact type rule"},
      {Kind::CommonSupportMismatch,
       "pure operator arguments do not share one exact spatial support"},
      {Kind::ResultDimensionOverflow, "pure operator result SI dimension overflows"},
  };
  for (const auto& [error, text] : texts) EXPECT_EQ(fmt_pure_calculus_error(error), text);
}

// Every refusal of the builder, with the text a caller would wrap.
TEST(PureBuilder, Refusals) {
  const FormalComponent x{0, {}};
  struct Case {
    const char* name;
    std::function<PureResult<void>()> run;
    std::string_view text;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"64 formals", [] { return build(std::vector(64, open()), open(), {Rational{}}, 0); }, ""},
      {"65 formals", [] { return build(std::vector(65, open()), open(), {Rational{}}, 0); },
       "pure operator formal count is outside limits"},
      {"no formal", [] { return build({}, open(), {Rational{}}, 0); },
       "pure operator formal count is outside limits"},
      {"integer formal",
       [] {
         return build({PureValueClass{{}, {}, {}, ScalarDomain::Integer}}, open(), {}, 0);
       },
       "pure operator value class is outside portable limits"},
      {"rank 0 result", [] { return build({open()}, tensor(0), {}, 0); },
       "pure operator value class is outside portable limits"},
      {"extent without rank",
       [] {
         return build({PureValueClass{std::nullopt, 3, {}, {}}}, open(), {}, 0);
       },
       "pure operator value class is outside portable limits"},
      {"self reference", [] { return build({open()}, open(), {Neg{0}}, 0); },
       "pure calculus node is invalid or forward-referenced"},
      {"forward reference",
       [x] {
         return build({open()}, open(), {x, Add{0, 2}}, 0);
       },
       "pure calculus node is invalid or forward-referenced"},
      {"formal 5 of 2",
       [] {
         return build({open(), open()}, open(), {FormalComponent{5, {}}}, 0);
       },
       "pure operator formal 5 is invalid"},
      {"scalar formal given an axis",
       [] {
         return build({open()}, tensor(1), {FormalComponent{0, {ResultAxis{0}}}}, 0);
       },
       "pure calculus formal component has the wrong rank"},
      {"rank-2 formal given one axis",
       [] {
         return build({tensor(2)}, tensor(1), {FormalComponent{0, {ResultAxis{0}}}}, 0);
       },
       "pure calculus formal component has the wrong rank"},
      {"fixed index beyond the formal extent",
       [] {
         return build({tensor(2, 3)}, tensor(1),
                      {FormalComponent{0, {ResultAxis{0}, FixedAxis{7}}}}, 0);
       },
       "pure operator argument violates its exact type rule"},
      {"result axes are checked before fixed ones",
       [] {
         return build({tensor(2, 3)}, tensor(1),
                      {FormalComponent{0, {ResultAxis{1}, FixedAxis{7}}}}, 0);
       },
       "pure calculus result axis is out of range"},
      {"fixed index against an open extent",
       [] {
         return build({tensor(2)}, tensor(1), {FormalComponent{0, {ResultAxis{0}, FixedAxis{7}}}},
                      0);
       },
       ""},
      {"kronecker delta of fixed axes",
       [] {
         return build({open()}, open(), {KroneckerDelta{FixedAxis{9}, FixedAxis{12}}}, 0);
       },
       ""},
      {"kronecker delta of a result axis of a scalar result",
       [] {
         return build({open()}, open(), {KroneckerDelta{FixedAxis{9}, ResultAxis{0}}}, 0);
       },
       "pure calculus result axis is out of range"},
      {"zero denominator",
       [] {
         return build({open()}, open(), {Rational{ExactRational{1, 0}, {}}}, 0);
       },
       "exact rational denominator is zero"},
      {"unreduced constant",
       [] {
         return build({open()}, open(), {Rational{ExactRational{2, 4}, {}}}, 0);
       },
       "pure calculus node is invalid or forward-referenced"},
      {"derivative with respect to a sum",
       [x] {
         return build({real()}, real(),
                      {x, x, Add{0, 1}, Rational{{1, 1}, {}}, Differentiated{3, 2, 2}}, 0);
       },
       "pure operator argument violates its exact type rule"},
      {"derivative recorded as 2 where it is 1",
       [x] {
         return build({real()}, real(), {x, Rational{{2, 1}, {}}, Differentiated{1, 0, 0}}, 0);
       },
       "retained derivative value differs from its source and selected input"},
      {"derivative recorded as 1",
       [x] {
         return build({real()}, real(), {x, Rational{{1, 1}, {}}, Differentiated{1, 0, 0}}, 2);
       },
       ""},
      {"derivative over an open formal",
       [x] {
         return build({open()}, open(), {x, Rational{{1, 1}, {}}, Differentiated{1, 0, 0}}, 0);
       },
       "pure operator argument violates its exact type rule"},
      {"select with a vector formal",
       [] {
         return build({tensor(1), real()}, real(), {Boolean{true}, Rational{}, Select{0, 1, 1}}, 2);
       },
       "pure operator argument violates its exact type rule"},
      {"real result of real and complex formals",
       [] {
         return build({real(std::nullopt), PureValueClass{{}, {}, {}, ScalarDomain::Complex}},
                      PureValueClass{{}, {}, {}, ScalarDomain::Real},
                      {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1}}, 2);
       },
       "pure operator argument violates its exact type rule"},
      {"complex result of real and complex formals",
       [] {
         return build({real(std::nullopt), PureValueClass{{}, {}, {}, ScalarDomain::Complex}},
                      PureValueClass{{}, {}, {}, ScalarDomain::Complex},
                      {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 1}}, 2);
       },
       ""},
      {"root beyond the nodes", [] { return build({open()}, open(), {Rational{}}, 1); },
       "pure calculus node is invalid or forward-referenced"},
      {"boolean root", [] { return build({real()}, real(), {Boolean{true}}, 0); },
       "pure operator argument violates its exact type rule"},
      {"result dimension differs", [] { return build({open()}, real(length()), {Rational{}}, 0); },
       "pure calculus adds unequal dimensions"},
      {"result dimension depends on an open formal",
       [x] { return build({open()}, real(DimExponents{}), {x}, 0); },
       "pure calculus adds unequal dimensions"},
  };
  for (const Case& c : cases) {
    const PureResult<void> result = c.run();
    EXPECT_EQ(result ? std::string() : fmt_pure_calculus_error(result.error()), c.text) << c.name;
  }
}

TEST(PureBuilder, NodeAndDepthLimits) {
  PureCalculusBuilder wide = make({open()}, open());
  for (std::size_t i = 0; i < kMaxCalculusNodes; ++i) {
    ASSERT_TRUE(push_calculus_node(wide, Rational{})) << i;
  }
  EXPECT_EQ(push_calculus_node(wide, Rational{}), std::unexpected(Kind::NodeLimit));
  // The limit comes before every other check, whatever the node.
  EXPECT_EQ(push_calculus_node(wide, Neg{99999}), std::unexpected(Kind::NodeLimit));
  EXPECT_EQ(wide.node_count(), kMaxCalculusNodes);

  PureCalculusBuilder deep = make({open()}, open());
  ASSERT_TRUE(push_calculus_node(deep, Rational{}));
  for (CalculusNodeId i = 0; i + 1 < kMaxCalculusDepth; ++i) {
    ASSERT_TRUE(push_calculus_node(deep, Neg{i}));
  }
  EXPECT_EQ(deep.depths().back(), kMaxCalculusDepth);
  const auto before = deep.nodes();
  EXPECT_EQ(push_calculus_node(deep, Neg{static_cast<CalculusNodeId>(deep.node_count() - 1)}),
            std::unexpected(Kind::DepthLimit));
  // A refused push leaves the builder as it was; it can continue.
  EXPECT_EQ(deep.nodes(), before);
  EXPECT_TRUE(push_calculus_node(deep, Neg{0}));
}

TEST(PureBuilder, NodeValueClass) {
  PureCalculusBuilder builder = make({real(length()), open()}, open());
  ASSERT_TRUE(push_all(builder,
                       {FormalComponent{0, {}}, FormalComponent{1, {}}, Mul{0, 0}, Boolean{true}}));
  using Class = std::pair<ScalarDomain, DimExponents>;
  const auto square = core::dim_exponents_product(length(), length());
  EXPECT_EQ(calculus_node_value_class(builder, 2), (Class{ScalarDomain::Real, *square}));
  EXPECT_EQ(calculus_node_value_class(builder, 3), (Class{ScalarDomain::Boolean, {}}));
  // Formal 1 is open in domain and dimension.
  EXPECT_EQ(calculus_node_value_class(builder, 1), std::unexpected(Kind::FormalTypeMismatch));
  EXPECT_EQ(calculus_node_value_class(builder, 4), std::unexpected(Kind::InvalidNode));

  // The finished definition keeps the root's unresolved monomial (the
  // Boolean node is left out: it would restrict the formals to fixed ones).
  auto definition = finish_pure_operator_definition(builder.prefix(3), 2);
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->dimension().exponents, (std::vector<ExactRational>{{2, 1}, {0, 1}}));
  EXPECT_EQ(definition->dimension().fixed_dimension, DimExponents{});
}

TEST(PureBuilder, DebugRendering) {
  const PureValueClass vector{1, 3, DimExponents{}, ScalarDomain::Real};
  PureCalculusBuilder builder = make({real(length()), vector}, real(length()));
  ASSERT_TRUE(
      push_all(builder, {FormalComponent{0, {}}, FormalComponent{1, {FixedAxis{2}}}, Mul{0, 1}}));
  const auto definition = finish_pure_operator_definition(std::move(builder), 2);
  ASSERT_TRUE(definition.has_value()) << fmt_pure_calculus_error(definition.error());
  const std::string length_text =
      "DimExponents { values: [(0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";
  const std::string none_text =
      "DimExponents { values: [(0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1), (0, 1)] }";
  EXPECT_EQ(
      core::debug_render(*definition),
      "PureOperatorDefinition { formals: [PureValueClass { spatial_rank: None, spatial_extent: "
      "None, "
      "dimension: Some(" +
          length_text +
          "), scalar_domain: Some(Real) }, PureValueClass { "
          "spatial_rank: Some(1), spatial_extent: Some(3), dimension: Some(" +
          none_text +
          "), "
          "scalar_domain: Some(Real) }], result: PureValueClass { spatial_rank: None, "
          "spatial_extent: None, dimension: Some(" +
          length_text +
          "), scalar_domain: Some(Real) }, "
          "nodes: [FormalComponent { formal: 0, axes: [] }, FormalComponent { formal: 1, axes: "
          "[Fixed(2)] }, Mul { left: 0, right: 1 }], root: 2, dimension: FormalDimensionMonomial { "
          "fixed_dimension: " +
          none_text +
          ", exponents: [ExactRational { numerator: 1, denominator: "
          "1 }, ExactRational { numerator: 1, denominator: 1 }] } }");
  // The node kinds and values the definition above does not show.
  const std::vector<CalculusNode> nodes = {Compare{Comparison::LessEqual, 0, 1},
                                           UnaryMath{UnaryMathFunction::Abs2, 0}, Boolean{true},
                                           KroneckerDelta{ResultAxis{1}, FixedAxis{0}}};
  EXPECT_EQ(core::debug_render(nodes),
            "[Compare { comparison: LessEqual, left: 0, right: 1 }, UnaryMath { function: Abs2, "
            "operand: 0 }, Boolean(true), KroneckerDelta { first: Result(1), second: Fixed(0) }]");
  EXPECT_EQ(core::debug_render(PureCalculusError::invalid_formal(3)), "InvalidFormal(3)");
  EXPECT_EQ(core::debug_render(PureCalculusError{Kind::NodeLimit}), "NodeLimit");
}

}  // namespace
}  // namespace zentar::schema
