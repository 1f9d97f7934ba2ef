#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "pure_test_support.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {
namespace {

using pure_test::scalar_definition;
using pure_test::unwrap;

ExprNode symbol(std::uint64_t n) {
  return ExprNode{expr::Symbol{ExprSymbol{symbol::Field{core::Ulid{0, n}}}}};
}

// Symbols 0..count-1.
ExprDagBuilder builder_with(std::size_t count) {
  ExprDagBuilder builder;
  for (std::size_t i = 0; i < count; ++i) unwrap(push_expr_node(builder, symbol(i)));
  return builder;
}

PropertyRelease release_with(PropertyMeaning meaning) {
  PropertyRelease release;
  release.contract = "density";
  release.release = "water";
  release.citation = "handbook";
  release.license = "CC0-1.0";
  release.meaning = std::move(meaning);
  return release;
}

void expect_refusal(const core::Diagnostic& d, std::string_view message) {
  EXPECT_EQ(d.code.text(), "ZT0301");
  EXPECT_EQ(d.severity, core::Severity::Error);
  EXPECT_EQ(d.message, message);
  EXPECT_EQ(d.details, nullptr) << message;
}

constexpr std::string_view kPullback =
    "coordinate pullback requires nonempty source and target coordinates";
constexpr std::string_view kFactor =
    "coordinate map factor requires nonempty coordinate inventories";
constexpr std::string_view kAction =
    "coordinate-map action requires its exact factor and one direction per mapped row";
constexpr std::string_view kAnnotation =
    "property annotation must identify one exact unannotated value occurrence";

TEST(CoordinateMapPushes, AppendTheirNodes) {
  ExprDagBuilder builder = builder_with(4);
  const ExprId pullback = unwrap(push_coordinate_pullback(builder, 0, {1}, {{2, 3}}));
  const ExprId factor = unwrap(push_coordinate_map_factor(
      builder, CoordinateMapFactorKind::VolumeScale, {1, 2}, {{2, 3}, {3, 0}}));
  const ExprId action = unwrap(push_coordinate_map_factor_action(builder, factor, 0, {1, 2}));
  EXPECT_EQ(pullback, 4u);
  EXPECT_EQ(builder.nodes()[pullback], (ExprNode{expr::Pullback{0, {1}, {{2, 3}}}}));
  EXPECT_EQ(builder.nodes()[factor],
            (ExprNode{expr::CoordinateMapFactor{
                CoordinateMapFactorKind::VolumeScale, {1, 2}, {{2, 3}, {3, 0}}}}));
  EXPECT_EQ(builder.nodes()[action],
            (ExprNode{expr::CoordinateMapFactorAction{factor, 0, {1, 2}}}));
}

TEST(CoordinateMapPushes, RefusalsLeaveTheBuilderUnchanged) {
  ExprDagBuilder builder = builder_with(3);
  // 3: a pullback; 4: a factor with three mapped rows.
  unwrap(push_coordinate_pullback(builder, 0, {1}, {{2, 0}}));
  const ExprId factor = unwrap(push_coordinate_map_factor(
      builder, CoordinateMapFactorKind::SignedJacobian, {0}, {{1, 0}, {2, 0}, {1, 2}}));
  const std::vector<ExprNode> before = builder.nodes();

  struct Case {
    core::Expected<ExprId> result;
    std::string_view message;
    std::string_view path;  // empty: no details
  };
  using enum CoordinateMapFactorKind;
  const Case cases[] = {
      {push_coordinate_pullback(builder, 0, {1}, {}), kPullback, ""},
      {push_coordinate_pullback(builder, 0, {}, {{1, 2}}), kPullback, ""},
      // The shape check runs before the operand check.
      {push_coordinate_pullback(builder, 99, {}, {}), kPullback, ""},
      {push_coordinate_map_factor(builder, Orientation, {}, {{1, 2}}), kFactor, ""},
      {push_coordinate_map_factor(builder, Orientation, {1}, {}), kFactor, ""},
      {push_coordinate_map_factor_action(builder, 3, 0, {1}), kAction, ""},  // a Pullback
      {push_coordinate_map_factor_action(builder, 99, 0, {1}), kAction, ""},
      {push_coordinate_map_factor_action(builder, factor, 0, {1, 2}), kAction, ""},
      {push_coordinate_map_factor_action(builder, factor, 0, {}), kAction, ""},
      // Past the shape checks, undefined operands are the builder's refusal.
      {push_coordinate_map_factor_action(builder, factor, 7, {0, 1, 2}),
       "expression ID 7 is not defined before use", "semantic.expression.7"},
      {push_coordinate_map_factor_action(builder, factor, 0, {0, 1, 19}),
       "expression ID 19 is not defined before use", "semantic.expression.19"},
      {push_coordinate_pullback(builder, 0, {1}, {{2, 8}}),
       "expression ID 8 is not defined before use", "semantic.expression.8"},
      {push_coordinate_map_factor(builder, Orientation, {6}, {{1, 2}}),
       "expression ID 6 is not defined before use", "semantic.expression.6"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.message;
    if (c.path.empty()) {
      expect_refusal(c.result.error(), c.message);
    } else {
      EXPECT_EQ(c.result.error().code.text(), "ZT0301");
      EXPECT_EQ(c.result.error().message, c.message);
      ASSERT_NE(c.result.error().graph_path(), nullptr);
      EXPECT_EQ(core::display_graph_path(*c.result.error().graph_path()), c.path);
    }
  }
  EXPECT_EQ(builder.nodes(), before);
}

TEST(PropertyAnnotation, MatchesTheMeaning) {
  ExprDagBuilder builder = builder_with(1);
  const core::ValueLiteral two = *core::value_literal_from_real(core::plain_real_type({}), 2.0);
  const core::ValueLiteral integer_two =
      *core::value_literal_from_integer(core::plain_integer_type(), 2);
  const ExprId real_constant = unwrap(push_expr_node(builder, ExprNode{expr::Constant{two}}));
  const ExprId integer_constant =
      unwrap(push_expr_node(builder, ExprNode{expr::Constant{integer_two}}));
  // An application of a definition built apart from the release's.
  const ExprId identity =
      unwrap(add_pure_operator_application(builder, scalar_definition({}, false), 0));
  const ExprId negation =
      unwrap(add_pure_operator_application(builder, scalar_definition({}, true), 0));

  const PropertyRelease constant = release_with(property_meaning::Constant{two});
  const PropertyRelease analytic =
      release_with(property_meaning::Analytic{scalar_definition({}, false)});
  AcceptedRealTable table{ResolvedF64Array{{2, 2}, {0.0, 1.0, 1.0, 2.0}},
                          {},
                          {},
                          PropertyTableProfile::PiecewiseAffineOpenIntervalsV1,
                          {ExactRational{0, 1}, ExactRational{1, 1}},
                          scalar_definition({}, true),
                          scalar_definition({}, false)};
  const PropertyRelease tabled = release_with(property_meaning::Table{table});

  struct Case {
    ExprId row;
    const PropertyRelease* release;
    bool accepted;
  };
  const Case cases[] = {
      {integer_constant, &constant, false},  // 2 of another value type
      {identity, &constant, false},
      {0, &constant, false},  // a symbol
      {negation, &analytic, false},
      {real_constant, &analytic, false},
      {identity, &tabled, false},  // the table's derivative is not its value
      {99, &constant, false},
      {real_constant, &constant, true},
      {identity, &analytic, true},
      {negation, &tabled, true},
  };
  for (const Case& c : cases) {
    auto result = annotate_property(builder, c.row, *c.release);
    EXPECT_EQ(result.has_value(), c.accepted) << "row " << c.row;
    if (!result) expect_refusal(result.error(), kAnnotation);
  }
  ASSERT_EQ(builder.properties().size(), 3u);
  EXPECT_EQ(builder.properties().at(real_constant), constant);
  EXPECT_EQ(builder.properties().at(negation), tabled);

  // A second annotation of a node is refused and the first one stays.
  auto again = annotate_property(builder, identity, analytic);
  ASSERT_FALSE(again.has_value());
  expect_refusal(again.error(), kAnnotation);
  EXPECT_EQ(builder.properties().at(identity), analytic);

  // The annotations travel into the finished graph.
  const ExprDag dag = unwrap(finish_expr_dag(std::move(builder), negation));
  EXPECT_EQ(dag.properties().size(), 3u);
}

TEST(PropertyAnnotation, ConstantsCompareNumerically) {
  // A negative zero component equals a positive one.
  ExprDagBuilder builder;
  const core::ValueType real = core::plain_real_type({});
  const core::ValueLiteral one = *core::value_literal_from_real(real, -1.0);
  const core::ValueLiteral hand_made{real, core::payload::Components{{{-1.0, -0.0}}}};
  const ExprId row = unwrap(push_expr_node(builder, ExprNode{expr::Constant{hand_made}}));
  EXPECT_TRUE(annotate_property(builder, row, release_with(property_meaning::Constant{one})));
}

}  // namespace
}  // namespace zentar::schema
