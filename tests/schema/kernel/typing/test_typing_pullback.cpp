#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/pullback.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::Ulid;

// The source is the plane (x, y) in metres on Domain 1; the target has the
// coordinates r (metres, factor Domain 3) and theta (dimensionless, factor
// Domain 4) on Domain 2. Field 1 lives on the target.
const R kSource = domain_id(1);
const R kTarget = domain_id(2);

ExpressionSupport<R> source_support() {
  return volume(kSource, 2);
}
ExpressionSupport<R> target_support() {
  return ExpressionSupport<R>{
      support::Coordinates<R>{kTarget, {{domain_id(3), length(), 1}, {domain_id(4), none(), 1}}}};
}

struct MapContext {
  using Domain = R;
  using SymbolError = EmptySymbolError;

  std::expected<ExpressionType<R>, EmptySymbolError> type_symbol(const ExprSymbol& symbol) const {
    if (const auto* c = std::get_if<symbol::Coordinate>(&symbol.value)) {
      const R support = R{core::OntologyKind::Domain, c->support};
      auto typed = type_coordinate_symbol(
          R{core::OntologyKind::Domain, c->factor}, c->axis,
          support == kSource ? std::optional(source_support()) : std::optional(target_support()));
      if (typed) return std::move(*typed);
    } else if (std::holds_alternative<symbol::Time>(symbol.value)) {
      return typed<R>(real(time()));
    } else if (const auto* f = std::get_if<symbol::Field>(&symbol.value)) {
      if (f->id == Ulid{0, 1}) return typed<R>(real(), target_support());
    }
    return std::unexpected(EmptySymbolError{});
  }
  std::optional<ExpressionSupport<R>> domain_support(const Ulid&) const { return std::nullopt; }
};

ExprSymbol coordinate(std::uint64_t support, std::uint64_t factor, std::uint64_t axis) {
  return ExprSymbol{symbol::Coordinate{Ulid{0, support}, Ulid{0, factor}, axis}};
}

// The nodes of one map: source selectors x, y; target selectors r, theta;
// assignments r := x, theta := y / metre.
struct Map {
  GraphBuilder g;
  ExprId x = g.symbol(coordinate(1, 1, 0));
  ExprId y = g.symbol(coordinate(1, 1, 1));
  ExprId r = g.symbol(coordinate(2, 3, 0));
  ExprId theta = g.symbol(coordinate(2, 4, 0));
  ExprId angle = g.constant(real());
  std::vector<ExprId> source = {x, y};
  std::vector<ExprIdPair> at = {{r, x}, {theta, angle}};
};

std::string run(ExprDag dag) {
  auto outcome = type_expr_dag(std::move(dag), {}, MapContext{}, RootContract::Unchecked);
  if (!outcome) return "internal: " + outcome.error().message;
  return *outcome ? std::string("typed") : render_node_typing_errors(outcome->error());
}

std::string refused(ExprId node) {
  return "[Type { node_index: " + std::to_string(node) +
         ", error: CoordinatePullbackRequiresExactMap }]";
}

TEST(TypingPullback, PullbackOfAScalar) {
  {
    Map m;
    const ExprId u = m.g.field(1);
    const ExprId pulled = m.g.push(ExprNode{expr::Pullback{u, m.source, m.at}});
    auto outcome = type_expr_dag(m.g.finish({pulled}), {}, MapContext{}, RootContract::Unchecked);
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->types[pulled], typed<R>(real(), source_support()));
  }
  const auto refusal = [](auto change) {
    Map m;
    const ExprId u = m.g.field(1);
    change(m);
    const ExprId pulled = m.g.push(ExprNode{expr::Pullback{u, m.source, m.at}});
    return std::pair{run(m.g.finish({pulled})), refused(pulled)};
  };
  // One coordinate twice; one selector for a two-dimensional support; a
  // Field as a selector; a complex assignment; an assignment in seconds for
  // a target in metres.
  for (const auto& [got, want] : {
           refusal([](Map& m) {
             m.source = {m.x, m.x};
           }),
           refusal([](Map& m) { m.source = {m.x}; }),
           refusal([](Map& m) {
             m.source = {m.x, m.g.field(1)};
           }),
           refusal([](Map& m) { m.at[1].second = m.g.constant(complex()); }),
           refusal([](Map& m) { m.at[0].second = m.g.constant(real(time())); }),
       }) {
    EXPECT_EQ(got, want);
  }

  // An untyped assignment with an invalid source list is untyped, not an error.
  Map m;
  const ExprId u = m.g.field(1);
  const ExprId unknown = m.g.field(9);
  m.at[1].second = unknown;
  const ExprId pulled = m.g.push(ExprNode{expr::Pullback{u, {m.x}, m.at}});
  EXPECT_EQ(run(m.g.finish({pulled})),
            "[Symbol { node_index: 6, symbol: Field(00000000000000000000000009), error: () }]");
}

TEST(TypingPullback, MapFactorsAndTheirActions) {
  Map m;
  const ExprId jacobian = m.g.push(
      ExprNode{expr::CoordinateMapFactor{CoordinateMapFactorKind::VolumeScale, m.source, m.at}});
  const ExprId orientation = m.g.push(
      ExprNode{expr::CoordinateMapFactor{CoordinateMapFactorKind::Orientation, m.source, m.at}});
  const ExprId time_symbol = m.g.symbol(ExprSymbol{symbol::Time{}});
  const ExprId dr = m.g.constant(real(dim(0, 1, -1)));
  const ExprId dtheta = m.g.constant(real(dim(0, 0, -1)));
  const ExprId rate =
      m.g.push(ExprNode{expr::CoordinateMapFactorAction{jacobian, time_symbol, {dr, dtheta}}});
  auto outcome = type_expr_dag(m.g.finish({jacobian, orientation, rate}), {}, MapContext{},
                               RootContract::Unchecked);
  ASSERT_TRUE(outcome && *outcome);
  const auto& types = (*outcome)->types;
  EXPECT_EQ(types[jacobian], typed<R>(real(dim(0, -1, 0)), source_support()));
  EXPECT_EQ(types[orientation], typed<R>(real(), source_support()));
  EXPECT_EQ(types[rate], typed<R>(real(dim(0, -1, -1)), source_support()));

  // Two sources and three rows: refused before any operand is looked at.
  {
    Map n;
    const ExprId unknown = n.g.field(9);
    std::vector<ExprIdPair> rows = n.at;
    rows.emplace_back(unknown, unknown);
    const ExprId factor = n.g.push(ExprNode{
        expr::CoordinateMapFactor{CoordinateMapFactorKind::SignedJacobian, n.source, rows}});
    EXPECT_EQ(run(n.g.finish({factor})),
              "[Symbol { node_index: 5, symbol: Field(00000000000000000000000009), error: () }, " +
                  refused(factor).substr(1));
  }
  // A direction in metres where metres per second are due; a Field as the
  // parameter.
  for (const bool field_parameter : {false, true}) {
    Map n;
    const ExprId factor = n.g.push(
        ExprNode{expr::CoordinateMapFactor{CoordinateMapFactorKind::VolumeScale, n.source, n.at}});
    const ExprId parameter =
        field_parameter ? n.g.field(1) : n.g.symbol(ExprSymbol{symbol::Time{}});
    const ExprId metres = n.g.constant(real(length()));
    const ExprId per_second = n.g.constant(real(dim(0, 0, -1)));
    const ExprId action = n.g.push(
        ExprNode{expr::CoordinateMapFactorAction{factor, parameter, {metres, per_second}}});
    EXPECT_EQ(run(n.g.finish({action})), refused(action));
  }
}

TEST(TypingPullback, RulesOnTypesAlone) {
  const auto x = typed<R>(real(length()), source_support());
  const auto r = typed<R>(real(length()), target_support());
  const auto theta = typed<R>(real(), target_support());
  const std::vector<ExpressionType<R>> sources = {x, x};
  const std::vector<MapRowTypes<R>> rows = {{r, x}, {theta, typed<R>(real())}};
  EXPECT_EQ(scalar_pullback_type<R>(typed<R>(complex()), sources, rows).value(),
            typed<R>(complex(), source_support()));
  EXPECT_EQ(scalar_pullback_type<R>(typed<R>(shaped(core::ScalarDomain::Real, none(), {2}, false)),
                                    sources, rows)
                .error()
                .kind(),
            K::CoordinatePullbackRequiresExactMap);
  // An assignment on the target support, which differs from the source's.
  const std::vector<MapRowTypes<R>> on_target = {{r, r}, {theta, theta}};
  EXPECT_EQ(scalar_pullback_type<R>(typed<R>(real()), sources, on_target).error().kind(),
            K::CoordinatePullbackRequiresExactMap);
  EXPECT_EQ(
      coordinate_map_factor_type<R>(CoordinateMapFactorKind::SignedJacobian, sources, rows).value(),
      typed<R>(real(dim(0, -1, 0)), source_support()));
}

}  // namespace
}  // namespace zentar::schema::typing_test
