#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/expression/observable.hpp"

namespace zentar::schema {
namespace {

using core::Ulid;

const Ulid kNode = *core::parse_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV");

template <class T>
T unwrap(core::Expected<T> result) {
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return std::move(result).value();
}

ExprNode symbol(std::uint64_t n) {
  return ExprNode{expr::Symbol{ExprSymbol{symbol::Field{Ulid{0, n}}}}};
}

// `count` symbols, finished with the given roots.
ExprDag graph(std::size_t count, std::vector<ExprId> roots) {
  ExprDagBuilder builder;
  for (std::size_t i = 0; i < count; ++i) unwrap(push_expr_node(builder, symbol(i)));
  return unwrap(finish_expr_dag(std::move(builder), roots));
}

// Symbols 0 accumulation, 1 flux, 2 source, 3 storage value; then
// 4 Divergence(flux), 5 Add(accumulation, 4); roots as given.
ExprDag law_graph(std::vector<ExprId> roots) {
  ExprDagBuilder builder;
  for (std::uint64_t i = 0; i < 4; ++i) unwrap(push_expr_node(builder, symbol(i)));
  unwrap(push_expr_node(builder, ExprNode{expr::Divergence{1}}));
  unwrap(push_expr_node(builder, ExprNode{expr::Add{0, 4}}));
  unwrap(push_expr_node(builder, ExprNode{expr::Add{4, 0}}));    // 6: operands swapped
  unwrap(push_expr_node(builder, ExprNode{expr::Gradient{1}}));  // 7: not a divergence
  return unwrap(finish_expr_dag(std::move(builder), roots));
}

std::string node_path(const core::Diagnostic& d) {
  return d.graph_path() ? core::display_graph_path(*d.graph_path()) : "";
}

TEST(KernelDefinitions, ConditionRelations) {
  const RelationId node{kNode};
  using enum ConditionKind;
  auto four = new_condition_relation(node, graph(2, {0, 1, 1, 0}), {Inequality, Complementarity});
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ(std::get<relation_meaning::Conditions>(four->meaning).conditions,
            (std::vector<ConditionKind>{Inequality, Complementarity}));
  EXPECT_EQ(relation_meaning_name(four->meaning), "conditions");

  auto equation = unwrap(new_equation_relation(node, graph(2, {0, 1})));
  EXPECT_EQ(std::get<relation_meaning::Conditions>(equation.meaning).conditions,
            std::vector<ConditionKind>{Equality});

  constexpr std::string_view kMessage =
      "Relation conditions require one descriptor per consecutive left/right root pair";
  const std::vector<core::Expected<RelationDefinition>> refused = {
      new_condition_relation(node, graph(1, {0, 0, 0}), {Equality}),
      new_condition_relation(node, graph(1, {0, 0, 0, 0}), {Equality}),
      new_condition_relation(node, graph(1, {0, 0}), {}),
      new_equation_relation(node, graph(1, {0})),
      new_equation_relation(node, graph(1, {0, 0, 0})),
  };
  for (const auto& result : refused) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0302");
    EXPECT_EQ(result.error().message, kMessage);
    EXPECT_EQ(result.error().details, nullptr);
  }
}

TEST(KernelDefinitions, ConservationLawRoots) {
  struct Case {
    const char* name;
    std::vector<ExprId> roots;
    ConservationLawRoots law;
    bool accepted;
  };
  const ConservationStorage storage{3, 0};
  const Case cases[] = {
      {"with storage", {5, 2}, {storage, 1, 2}, true},
      {"without storage", {4, 2}, {std::nullopt, 1, 2}, true},
      {"one root", {5}, {storage, 1, 2}, false},
      {"three roots", {5, 2, 2}, {storage, 1, 2}, false},
      {"source is not the right root", {5, 3}, {storage, 1, 2}, false},
      {"source beyond the graph", {5, 2}, {storage, 1, 99}, false},
      {"flux beyond the graph", {5, 2}, {storage, 99, 2}, false},
      {"storage value beyond the graph", {5, 2}, {ConservationStorage{99, 0}, 1, 2}, false},
      {"add with swapped operands", {6, 2}, {storage, 1, 2}, false},
      {"accumulation differs", {5, 2}, {ConservationStorage{3, 2}, 1, 2}, false},
      {"divergence of another node", {4, 2}, {std::nullopt, 0, 2}, false},
      {"gradient instead of divergence", {7, 2}, {std::nullopt, 1, 2}, false},
      {"storage missing from the roots", {4, 2}, {storage, 1, 2}, false},
      {"storage expected but absent", {5, 2}, {std::nullopt, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = new_conservation_relation(RelationId{kNode}, law_graph(c.roots), c.law);
    ASSERT_EQ(result.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(std::get<relation_meaning::Conservation>(result->meaning).law, c.law);
      EXPECT_EQ(relation_meaning_name(result->meaning), "conservation");
    } else {
      EXPECT_EQ(result.error().code.text(), "ZT0302");
      EXPECT_EQ(result.error().message,
                "conservation Law requires exact d(storage)/dt + div(outward flux) = source roots");
      EXPECT_EQ(result.error().details, nullptr);
    }
  }
}

TEST(KernelDefinitions, Activations) {
  const ActivationId node{kNode};
  for (ActivationKind kind :
       {ActivationKind{activation::Continuous{}}, ActivationKind{activation::Periodic{}},
        ActivationKind{activation::Guard{graph(1, {0})}},
        ActivationKind{activation::Event{graph(2, {1}), EventDirection::Falling, -3}}}) {
    const std::string_view name = activation_kind_name(kind);
    auto result = check_activation(node, kind);
    ASSERT_TRUE(result.has_value()) << name;
    EXPECT_EQ(result->kind, kind) << name;
  }
  for (ActivationKind kind :
       {ActivationKind{activation::Event{graph(2, {0, 1}), EventDirection::Rising, 0}},
        ActivationKind{activation::Guard{graph(1, {0, 0})}}}) {
    auto result = check_activation(node, kind);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0302");
    EXPECT_EQ(result.error().message, "event and guard Activations require exactly one guard root");
    EXPECT_EQ(node_path(result.error()),
              "semantic.Activation.Activation:01ARZ3NDEKTSV4RRFFQ69G5FAV");
  }
  EXPECT_EQ(event_direction_name(EventDirection::Rising), "rising");
}

TEST(KernelDefinitions, PeriodicClocks) {
  const ClockDomainId node{kNode};
  auto clock = new_periodic_clock(node, unwrap(new_model_time(1, 1000)), ModelTime{});
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(clock_domain_kind_name(clock->kind), "periodic");
  EXPECT_EQ(std::get<clock::Periodic>(clock->kind).period, (ModelTime{1, 1000}));

  auto zero = new_periodic_clock(node, unwrap(new_model_time(0, 7)), ModelTime{});
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().code.text(), "ZT0305");
  EXPECT_EQ(zero.error().message, "periodic ClockDomain requires a strictly positive period");
  EXPECT_EQ(node_path(zero.error()), "semantic.ClockDomain.ClockDomain:01ARZ3NDEKTSV4RRFFQ69G5FAV");
}

TEST(KernelDefinitions, ObservableConstruction) {
  const core::ValueType real =
      *core::new_value_type(core::ScalarDomain::Real, core::DimExponents{}, {}, false);
  const ObservableId id{kNode};
  const auto reduction = [](std::optional<std::pair<ExprId, ExprId>> limits) {
    return ObservableReduction{ObservableReductionKind::VolumeIntegral, DomainId{Ulid{0, 1}},
                               DomainId{Ulid{0, 1}}, limits};
  };
  auto lumped = new_observable_definition(id, real, graph(1, {0}), std::nullopt);
  ASSERT_TRUE(lumped.has_value());
  EXPECT_EQ(lumped->id, id);
  EXPECT_TRUE(new_observable_definition(id, real, graph(3, {2}),
                                        reduction(std::pair<ExprId, ExprId>{0, 1})));

  struct Case {
    ExprDag dag;
    std::optional<ObservableReduction> reduction;
    std::string_view message;
  };
  const Case cases[] = {
      {graph(2, {0, 1}), std::nullopt, "Observable requires exactly one expression root"},
      // The root count is checked before the limits.
      {graph(2, {0, 1}), reduction(std::pair<ExprId, ExprId>{0, 5}),
       "Observable requires exactly one expression root"},
      {graph(2, {1}), reduction(std::pair<ExprId, ExprId>{0, 2}),
       "Observable integral limit is outside its retained expression DAG"},
      {graph(2, {1}), reduction(std::pair<ExprId, ExprId>{2, 0}),
       "Observable integral limit is outside its retained expression DAG"},
  };
  for (const Case& c : cases) {
    auto result = new_observable_definition(id, real, c.dag, c.reduction);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0302");
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().details, nullptr);
  }
}

TEST(KernelDefinitions, LengthMeasure) {
  EXPECT_EQ(unwrap(length_measure(0)), core::DimExponents{});
  EXPECT_EQ(unwrap(length_measure(3)), *core::dim_exponents_from_integers({0, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(unwrap(length_measure(2147483647)),
            *core::dim_exponents_from_integers({0, 2147483647, 0, 0, 0, 0, 0}));
  auto too_large = length_measure(std::uint64_t{1} << 31);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().message,
            "Observable measure dimension exceeds its exact representation");
}

}  // namespace
}  // namespace zentar::schema
