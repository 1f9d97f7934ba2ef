#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "core/value_literal.hpp"
#include "schema/kernel/expression/scalar_projection.hpp"
#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {
namespace {

using core::DimExponents;
using core::ScalarDomain;
using namespace calculus;

DimExponents length() {
  DimExponents d;
  d.values[1] = {1, 1};
  return d;
}

PureValueClass real(DimExponents d = {}) {
  return PureValueClass{std::nullopt, std::nullopt, d, ScalarDomain::Real};
}

PureOperatorDefinition definition(std::vector<PureValueClass> formals,
                                  std::vector<CalculusNode> nodes, PureValueClass result = {}) {
  auto builder = new_pure_operator_builder(formals, std::move(result));
  EXPECT_TRUE(builder.has_value());
  for (auto& node : nodes) EXPECT_TRUE(push_calculus_node(*builder, std::move(node)));
  const auto root = static_cast<CalculusNodeId>(builder->node_count() - 1);
  auto out = finish_pure_operator_definition(std::move(*builder), root);
  EXPECT_TRUE(out.has_value()) << fmt_pure_calculus_error(out.error());
  return std::move(*out);
}

PureArgumentType typed(std::vector<std::uint32_t> extents, DimExponents d = {}) {
  core::ValueType type;
  type.dimension = d;
  type.shape.extents = std::move(extents);
  return PureArgumentType{std::move(type), std::nullopt};
}

PureOperatorInstance<PureArgumentType> instance(const PureOperatorDefinition& def,
                                                std::vector<std::uint32_t> result_extents,
                                                std::vector<PureArgumentType> arguments) {
  return {typed(std::move(result_extents)), std::move(arguments), &def};
}

// A builder holding `count` placeholder nodes (real constants).
ExprDagBuilder builder_with(std::size_t count) {
  ExprDagBuilder b;
  for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(push_real_constant(b, {}, 0.5));
  return b;
}

ExprNode real_constant(DimExponents d, double value) {
  auto literal = core::value_literal_from_real(core::plain_real_type(d), value);
  EXPECT_TRUE(literal.has_value());
  return ExprNode{expr::Constant{std::move(*literal)}};
}

constexpr std::uint64_t kNoBudget = UINT64_MAX;

TEST(ScalarProjection, ComponentOffsets) {
  const std::vector<std::uint32_t> max(3, UINT32_MAX);
  const std::vector<std::uint32_t> near_max(3, UINT32_MAX - 1);
  struct Case {
    std::vector<std::uint32_t> extents;
    std::vector<std::uint32_t> coordinates;
    std::variant<std::uint64_t, std::string> expected;
  };
  const std::vector<Case> cases = {
      {{2, 3}, {1, 2}, std::uint64_t{5}},
      {{}, {}, std::uint64_t{0}},
      {{4, 1, 5}, {3, 0, 4}, std::uint64_t{19}},
      {{2, 3}, {2, 0}, "component projection coordinate is out of range"},
      {{2, 3}, {1}, "component projection coordinate rank differs"},
      {{}, {0}, "component projection coordinate rank differs"},
      {max, near_max, "component projection offset overflows"},
  };
  for (const Case& c : cases) {
    const auto offset = component_projection_offset(c.extents, c.coordinates);
    if (const auto* value = std::get_if<std::uint64_t>(&c.expected)) {
      EXPECT_EQ(offset, *value);
    } else {
      ASSERT_FALSE(offset.has_value());
      EXPECT_EQ(offset.error().message, std::get<std::string>(c.expected));
      EXPECT_EQ(offset.error(), expression_diagnostic(std::get<std::string>(c.expected)));
    }
  }
}

TEST(ScalarProjection, RealConstants) {
  ExprDagBuilder b;
  const auto id = push_real_constant(b, length(), 1.0 / 3.0);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(b.nodes()[*id], real_constant(length(), 0.3333333333333333));
  const auto refused = push_real_constant(b, {}, std::numeric_limits<double>::infinity());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, core::Code("ZT0302"));
  EXPECT_EQ(refused.error().message,
            core::value_literal_error_text(core::ValueLiteralError::NonFinite));
  EXPECT_EQ(b.nodes().size(), 1u);
}

TEST(ScalarProjection, InlinesTheCalculus) {
  // min(x, y) + 1/3 m, negated, and the sine of a dimensionless z, guarded by
  // x < y or not z < 0: every kind that appends a node.
  const PureOperatorDefinition def = definition({real(length()), real(length()), real()},
                                                {FormalComponent{0, {}},                // 0 x
                                                 FormalComponent{1, {}},                // 1 y
                                                 Compare{Comparison::LessEqual, 0, 1},  // 2
                                                 Select{2, 0, 1},             // 3 min(x, y)
                                                 Rational{{1, 3}, length()},  // 4
                                                 Add{3, 4},                   // 5
                                                 Neg{5},                      // 6
                                                 FormalComponent{2, {}},      // 7 z
                                                 UnaryMath{UnaryMathFunction::Sin, 7},  // 8
                                                 Mul{6, 8},                             // 9
                                                 Boolean{false},                        // 10
                                                 Not{10},                               // 11
                                                 Rational{{0, 1}, {}},                  // 12
                                                 Compare{Comparison::Less, 7, 12},      // 13
                                                 Or{2, 13},                             // 14
                                                 And{14, 11},                           // 15
                                                 BoundInput{9},                         // 16
                                                 Require{15, 16}},                      // 17
                                                real(length()));
  ExprDagBuilder b = builder_with(3);
  const std::vector<ExprId> args{2, 0, 1};
  const auto id = project_scalar_pure_application(
      b, instance(def, {}, {typed({}, length()), typed({}, length()), typed({})}), args, {},
      kNoBudget);
  ASSERT_TRUE(id.has_value()) << id.error().message;
  const std::vector<ExprNode> appended(b.nodes().begin() + 3, b.nodes().end());
  const std::vector<ExprNode> expected{
      ExprNode{expr::Compare{Comparison::LessEqual, 2, 0}},               // 3
      ExprNode{expr::Select{3, 2, 0}},                                    // 4
      real_constant(length(), 1.0 / 3.0),                                 // 5
      ExprNode{expr::Add{4, 5}},                                          // 6
      ExprNode{expr::Neg{6}},                                             // 7
      ExprNode{expr::UnaryMath{UnaryMathFunction::Sin, 1}},               // 8
      ExprNode{expr::Mul{7, 8}},                                          // 9
      ExprNode{expr::Constant{core::value_literal_from_boolean(false)}},  // 10
      ExprNode{expr::Not{10}},                                            // 11
      real_constant({}, 0.0),                                             // 12
      ExprNode{expr::Compare{Comparison::Less, 1, 12}},                   // 13
      ExprNode{expr::Or{3, 13}},                                          // 14
      ExprNode{expr::And{14, 11}},                                        // 15
      ExprNode{expr::Require{15, 9}},                                     // 16
  };
  EXPECT_EQ(appended, expected);
  EXPECT_EQ(*id, 16u);
}

TEST(ScalarProjection, FormalRootAppendsNothing) {
  const PureOperatorDefinition def = definition({real(), real()}, {FormalComponent{0, {}}});
  ExprDagBuilder b = builder_with(2);
  const std::vector<ExprId> args{1, 0};
  EXPECT_EQ(project_scalar_pure_application(b, instance(def, {}, {typed({}), typed({})}), args, {},
                                            kNoBudget),
            ExprId{1});
  EXPECT_EQ(b.nodes().size(), 2u);
}

// A tensor-valued definition over scalar arguments: the result component
// picks the Kronecker deltas' values.
TEST(ScalarProjection, ResultAxesSelectTheComponent) {
  const PureValueClass vector{1, std::nullopt, std::nullopt, std::nullopt};
  const PureValueClass unit_matrix{2, 1, std::nullopt, std::nullopt};
  // Component i of the vector A[0, 0] * e_1 (A a 1 x 1 matrix).
  const PureOperatorDefinition def =
      definition({unit_matrix},
                 {FormalComponent{0, {FixedAxis{0}, FixedAxis{0}}},
                  KroneckerDelta{ResultAxis{0}, FixedAxis{1}}, Mul{1, 0}},
                 vector);
  const std::vector<ExprId> args{0};
  for (const std::uint32_t i : {0u, 1u, 2u}) {
    ExprDagBuilder b = builder_with(1);
    const std::vector<std::uint32_t> coordinates{i};
    const auto id = project_scalar_pure_application(b, instance(def, {3}, {typed({1, 1})}), args,
                                                    coordinates, kNoBudget);
    ASSERT_TRUE(id.has_value()) << id.error().message;
    EXPECT_EQ(b.nodes()[1], real_constant({}, i == 1 ? 1.0 : 0.0));
    EXPECT_EQ(b.nodes()[2], (ExprNode{expr::Mul{1, 0}}));
  }
}

TEST(ScalarProjection, NodeBudget) {
  // Three nodes that are not formal components: Rational, Add, Neg.
  const PureOperatorDefinition def =
      definition({real()}, {FormalComponent{0, {}}, Rational{{2, 1}, {}}, Add{0, 1}, Neg{2}});
  const std::vector<ExprId> args{0};
  ExprDagBuilder refused = builder_with(4);
  const auto over =
      project_scalar_pure_application(refused, instance(def, {}, {typed({})}), args, {}, 6);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(
      over.error(),
      expression_diagnostic("scalar pure-operator projection exceeds the expression node budget"));
  EXPECT_EQ(refused.nodes().size(), 4u);
  ExprDagBuilder accepted = builder_with(4);
  EXPECT_EQ(project_scalar_pure_application(accepted, instance(def, {}, {typed({})}), args, {}, 7),
            ExprId{6});
}

TEST(ScalarProjection, Refusals) {
  const PureOperatorDefinition scalar = definition({real()}, {FormalComponent{0, {}}});
  const PureValueClass open_matrix{2, std::nullopt, std::nullopt, std::nullopt};
  const PureValueClass vector{1, std::nullopt, std::nullopt, std::nullopt};
  // A[1, 0] of a matrix whose extent the definition leaves open.
  const PureOperatorDefinition off_diagonal =
      definition({open_matrix}, {FormalComponent{0, {FixedAxis{1}, FixedAxis{0}}}});
  // A delta naming result axis 0 of a vector result.
  const PureOperatorDefinition delta =
      definition({real()}, {KroneckerDelta{ResultAxis{0}, FixedAxis{0}}}, vector);
  struct Case {
    const char* name;
    const PureOperatorDefinition& def;
    std::vector<std::uint32_t> result_extents;
    std::vector<PureArgumentType> argument_types;
    std::vector<ExprId> args;
    std::vector<std::uint32_t> coordinates;
    core::Diagnostic expected;
  };
  const std::vector<Case> cases = {
      // The rank is looked at before the arity.
      {"rank before arity",
       scalar,
       {},
       {typed({})},
       {0, 0},
       {0},
       expression_diagnostic("component projection coordinate rank differs")},
      {"out of range",
       scalar,
       {2},
       {typed({})},
       {0},
       {2},
       expression_diagnostic("component projection coordinate is out of range")},
      {"arity",
       scalar,
       {},
       {typed({})},
       {0, 0},
       {},
       expression_diagnostic("component projection has incorrect formal arity")},
      {"a vector argument",
       scalar,
       {},
       {typed({2})},
       {0},
       {},
       expression_diagnostic("component projection has incorrect argument shape")},
      {"an empty argument",
       scalar,
       {},
       {typed({0})},
       {0},
       {},
       expression_diagnostic("component projection has incorrect argument shape")},
      {"an argument of 2^64 components",
       scalar,
       {},
       {typed({65536, 65536, 65536, 65536})},
       {0},
       {},
       expression_diagnostic("component projection has incorrect argument shape")},
      {"an undefined argument", scalar, {}, {typed({})}, {7}, {}, undefined_expr_id_diagnostic(7)},
      {"a fixed index beyond the argument",
       off_diagonal,
       {},
       {typed({1, 1})},
       {0},
       {},
       expression_diagnostic("component projection coordinate is out of range")},
      {"a result axis beyond the coordinates",
       delta,
       {},
       {typed({})},
       {0},
       {},
       expression_diagnostic("pure calculus result axis is out of range")},
  };
  for (const Case& c : cases) {
    ExprDagBuilder b = builder_with(1);
    const auto id = project_scalar_pure_application(
        b, instance(c.def, c.result_extents, c.argument_types), c.args, c.coordinates, kNoBudget);
    ASSERT_FALSE(id.has_value()) << c.name;
    EXPECT_EQ(id.error(), c.expected) << c.name << ": " << id.error().message;
  }
}

}  // namespace
}  // namespace zentar::schema
