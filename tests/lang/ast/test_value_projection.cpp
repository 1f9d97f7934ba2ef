#include <gtest/gtest.h>

#include <map>

#include "ast_builders.hpp"
#include "core/value_literal_construct.hpp"
#include "lang/ast/value_projection.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::message_of;
using test::scalar_type;
using test::ulid;

constexpr TextRange kAt{3, 4};

struct Registry final : EnumRegistry {
  std::map<core::Ulid, schema::EnumDefinition> enums;
  std::optional<schema::EnumDefinition> enum_declaration(const core::Ulid& id) const override {
    auto found = enums.find(id);
    if (found == enums.end()) return std::nullopt;
    return found->second;
  }
};

std::uint64_t count_nodes(const AstExpression& e) {
  std::uint64_t n = 1;
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, expr::Quantity>) n += count_nodes(*k.unit);
        if constexpr (std::is_same_v<K, expr::Array>)
          for (const AstExpression& v : k.values) n += count_nodes(v);
        if constexpr (std::is_same_v<K, expr::Unary>) n += count_nodes(*k.operand);
        if constexpr (std::is_same_v<K, expr::Binary>)
          n += count_nodes(*k.left) + count_nodes(*k.right);
        if constexpr (std::is_same_v<K, expr::Call>) {
          std::visit(
              [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, call_args::Positional>)
                  for (const AstExpression& v : a.values) n += count_nodes(v);
                if constexpr (std::is_same_v<A, call_args::Named>)
                  for (const AstNamedArgument& v : a.arguments) n += count_nodes(*v.value);
              },
              k.arguments);
        }
      },
      e.kind);
  return n;
}

class ValueProjection : public ::testing::Test {
 protected:
  ValueProjection() {
    scope.names[{ulid(1), NominalKind::Enum}] = "Mode";
    scope.names[{ulid(2), NominalKind::FiniteSpace}] = "F";
    registry.enums[ulid(1)] =
        *schema::build_enumeration(core::EnumId{ulid(1)}, std::vector<std::string>{"a", "b"});
  }
  AstResult<AstExpression> project(const core::ValueLiteral& value,
                                   const NamePath* frame = nullptr) {
    return project_value_literal(value, frame, kAt, scope, scope, registry);
  }
  // Projects and checks that the count announced up front is exact.
  AstExpression projected(const core::ValueLiteral& value, const NamePath* frame = nullptr) {
    AstResult<AstExpression> e = project(value, frame);
    EXPECT_TRUE(e) << e.error().message;
    if (!e) return test::number("0");
    EXPECT_EQ(*value_projection_node_count(value, frame != nullptr), count_nodes(*e));
    return std::move(*e);
  }
  test::TableScope scope;
  Registry registry;
};

core::ValueLiteral reals(core::ValueType type, std::vector<double> values) {
  std::vector<core::ComponentPair> pairs;
  for (double v : values) pairs.emplace_back(v, 0.0);
  return core::ValueLiteral{std::move(type), core::payload::Components{std::move(pairs)}};
}

TEST_F(ValueProjection, CountsMatchTheBuiltTrees) {
  const core::ValueType real = scalar_type(core::ScalarDomain::Real);
  EXPECT_EQ(*value_projection_node_count(core::value_literal_from_boolean(true), false), 1u);
  EXPECT_EQ(*value_projection_node_count(test::enum_literal(1, 2, 0), false), 1u);
  EXPECT_EQ(count_nodes(projected(reals(real, {2.5}))), 1u);
  EXPECT_EQ(
      count_nodes(projected(reals(scalar_type(core::ScalarDomain::Real, test::kLength), {2.5}))),
      2u);
  core::ValueLiteral complex{scalar_type(core::ScalarDomain::Complex),
                             core::payload::Components{{{1.5, 2.0}}}};
  EXPECT_EQ(count_nodes(projected(complex)), 3u);
  // A negative number is Neg around the numeral: one more node each.
  EXPECT_EQ(count_nodes(projected(reals(test::shaped(real, {2}, 1, false), {-1.0, 2.0}))), 4u);
  core::ValueLiteral negative_complex{scalar_type(core::ScalarDomain::Complex),
                                      core::payload::Components{{{-1.5, -2.0}}}};
  EXPECT_EQ(count_nodes(projected(negative_complex)), 5u);

  // A zero vector without role or frame source is the single literal 0.0;
  // with a frame source it is written in full.
  const core::ValueLiteral zero{test::shaped(real, {3}, 0, true), core::payload::Zero{}};
  const AstExpression compact = projected(zero);
  EXPECT_EQ(std::get<expr::Number>(compact.kind).value, *parse_exact_decimal("0.0"));
  const NamePath frame = name_path_from_segment("box", kAt);
  EXPECT_EQ(count_nodes(projected(zero, &frame)), 6u);
  EXPECT_EQ(count_nodes(
                projected(reals(test::shaped(real, {2, 3}, 1, true), {1, 2, 3, 4, 5, 6}), &frame)),
            1u + 2 * 2 + 2 * 1 + 6);
}

TEST_F(ValueProjection, OversizedValuesAreRefusedBeforeBuilding) {
  // 65536 complex components in a unit of seven rational factors.
  const core::DimExponents heavy = *core::dim_exponents_from_ratios(
      {{{1, 2}, {1, 3}, {1, 5}, {1, 7}, {1, 11}, {1, 13}, {1, 17}}});
  const core::ValueLiteral big{
      test::shaped(scalar_type(core::ScalarDomain::Complex, heavy), {256, 256}, 2, false),
      core::payload::Components{std::vector<core::ComponentPair>(65536, {1.0, 1.0})}};
  EXPECT_EQ(message_of(value_projection_node_count(big, false)),
            "value projection exceeds the shared expression node limit");
  EXPECT_EQ(message_of(project(big)), "value projection exceeds the shared expression node limit");
  // The source type limits come first.
  const core::ValueLiteral wide{
      test::shaped(scalar_type(core::ScalarDomain::Real), {1000, 1000}, 2, false),
      core::payload::Zero{}};
  EXPECT_EQ(message_of(value_projection_node_count(wide, false)),
            "source type exceeds the 65536-component limit");
}

TEST_F(ValueProjection, FramesMustSuitTheValue) {
  const NamePath frame = name_path_from_segment("box", kAt);
  const core::ValueType velocity =
      test::shaped(scalar_type(core::ScalarDomain::Real, test::kLength), {3}, 0, true);
  EXPECT_EQ(message_of(project(reals(velocity, {1, 0, 0}))),
            "nonzero spatial values require an explicit frame-bearing source constructor");
  EXPECT_EQ(message_of(project(reals(scalar_type(core::ScalarDomain::Real), {1}), &frame)),
            "invariant values cannot supply a spatial frame");
  const NamePath bad = name_path_from_segment("2box", kAt);
  EXPECT_EQ(message_of(project(reals(velocity, {1, 0, 0}), &bad)),
            test::id_message("NamePath segment", "2box"));
  const AstExpression written = projected(reals(velocity, {1, 0, 0}), &frame);
  EXPECT_EQ(std::get<expr::Call>(written.kind).callee.text, "tensor_value");
}

TEST_F(ValueProjection, EnumMembersAreBoundPaths) {
  const AstExpression b = projected(test::enum_literal(1, 2, 1));
  EXPECT_EQ(std::get<expr::Path>(b.kind).path.text, "Mode.b");
  EXPECT_EQ(b.range, kAt);
  ASSERT_TRUE(b.nominal_value);
  EXPECT_EQ(**b.nominal_value, test::enum_literal(1, 2, 1));

  const NamePath frame = name_path_from_segment("box", kAt);
  EXPECT_EQ(message_of(project(test::enum_literal(1, 2, 0), &frame)),
            "enum values cannot supply a spatial frame");
  core::ValueLiteral untyped = test::enum_literal(1, 2, 0);
  untyped.value_type.meaning = core::meaning::Ordinary{};
  EXPECT_EQ(message_of(project(untyped)), "enum literal requires exact declaration identity");
  EXPECT_EQ(message_of(project(test::enum_literal(5, 2, 0))),
            "enum member projection requires its exact registered declaration");
  EXPECT_EQ(message_of(project(test::enum_literal(1, 3, 0))),
            "enum literal does not match its registered declaration");
  EXPECT_EQ(message_of(project(test::enum_literal(1, 2, 2))),
            "enum tag is outside declaration bounds");
  scope.names.erase({ulid(1), NominalKind::Enum});
  EXPECT_EQ(message_of(project(test::enum_literal(1, 2, 0))),
            "enum declaration is absent from lexical scope");
}

TEST_F(ValueProjection, NominalValuesAreBoundConstructorCalls) {
  const core::ValueType primal = *core::coordinates_value_type(
      test::atomic_basis(2, 2), core::ScalarDomain::Real, core::DimExponents{});
  const AstExpression coordinates = projected(reals(primal, {1, -2}));
  const auto& call = std::get<expr::Call>(coordinates.kind);
  EXPECT_EQ(call.callee.text, "coordinates");
  ASSERT_TRUE(coordinates.value_type);
  EXPECT_EQ(**coordinates.value_type, primal);

  const core::ValueType dual = *core::coordinates_value_type(
      test::atomic_basis(2, 2, true), core::ScalarDomain::Real, core::DimExponents{});
  const AstExpression dual_call = projected(core::ValueLiteral{dual, core::payload::Zero{}});
  const auto& args =
      std::get<call_args::Positional>(std::get<expr::Call>(dual_call.kind).arguments);
  EXPECT_EQ(std::get<expr::Call>(args.values[0].kind).callee.text, "dual");

  scope.names[{ulid(3), NominalKind::FiniteSpace}] = "G";
  scope.names[{ulid(4), NominalKind::IndexSet}] = "I";
  const core::ValueType map =
      *core::linear_map_value_type(test::atomic_basis(2, 2), test::atomic_basis(3, 3, true),
                                   core::ScalarDomain::Real, test::kLength);
  const AstExpression linear = projected(reals(map, {1, 2, 3, -4, 5, 6}));
  EXPECT_EQ(std::get<expr::Call>(linear.kind).callee.text, "linear_map");
  const core::ValueType index =
      *schema::index_set_value_type(*schema::new_index_set(core::IndexSetId{ulid(4)}, 5));
  const AstExpression indexed = projected(core::ValueLiteral{index, core::payload::Integers{{3}}});
  EXPECT_EQ(std::get<expr::Call>(indexed.kind).callee.text, "index");
  const AstExpression counted =
      projected(core::ValueLiteral{*core::counts_value_type(core::FiniteSpaceId{ulid(3)}, 3),
                                   core::payload::Integers{{1, 0, 2}}});
  EXPECT_EQ(std::get<expr::Call>(counted.kind).callee.text, "counts");

  const core::ValueType unknown = *core::coordinates_value_type(
      test::atomic_basis(7, 2), core::ScalarDomain::Real, core::DimExponents{});
  EXPECT_EQ(message_of(project(reals(unknown, {1, 2}))),
            "finite basis is absent from lexical declaration scope");
}

}  // namespace
}  // namespace zentar::lang
