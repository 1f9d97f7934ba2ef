#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/semantic_symbols.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::OntologyKind;
using core::Ulid;

R id(OntologyKind kind, std::uint64_t n) {
  return R{kind, Ulid{0, n}};
}

// A small admitted program: node records, DefinedOn and ClockedBy edges and
// Domain supports, searched linearly.
class Program final : public SemanticSymbolEnvironment {
 public:
  std::vector<std::pair<R, SemanticSymbolNode>> nodes;
  std::vector<std::pair<R, R>> defined_on;
  std::vector<R> clocked;
  std::vector<std::pair<R, ExpressionSupport<R>>> supports;

  std::optional<SemanticSymbolNode> node(const R& key) const override {
    for (const auto& [k, record] : nodes) {
      if (k == key) return record;
    }
    return std::nullopt;
  }
  std::vector<R> defined_on_targets(const R& source) const override {
    std::vector<R> targets;
    for (const auto& [s, t] : defined_on) {
      if (s == source) targets.push_back(t);
    }
    return targets;
  }
  bool is_clocked(const R& source) const override {
    for (const R& s : clocked) {
      if (s == source) return true;
    }
    return false;
  }
  std::optional<ExpressionSupport<R>> domain_support(const R& domain) const override {
    for (const auto& [d, support] : supports) {
      if (d == domain) return support;
    }
    return std::nullopt;
  }
};

// "typed", the refusal's rendering.
std::string outcome(const std::expected<ExpressionType<R>, SymbolTypingError>& result) {
  if (result) return "typed";
  std::string out;
  render_symbol_error(result.error(), out);
  return out;
}

class TypingSymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    const R body = id(OntologyKind::Domain, 1);
    const R body2 = id(OntologyKind::Domain, 2);
    const R joint = id(OntologyKind::Domain, 3);
    const R wall = id(OntologyKind::Domain, 4);
    program.supports = {{body, volume(body, 2)},
                        {body2, volume(body2, 2)},
                        {joint, ExpressionSupport<R>{support::Interface<R>{body, 2}}},
                        {wall, boundary(wall, body, 2)}};
    program.nodes = {
        {id(OntologyKind::Field, 10), semantic_node::Field{real(length()), FieldRole::Variable}},
        {id(OntologyKind::Field, 11), semantic_node::Field{real(length()), FieldRole::State}},
        {id(OntologyKind::Field, 12), semantic_node::Field{real(length()), FieldRole::State}},
        {id(OntologyKind::Field, 13), semantic_node::Field{real(), FieldRole::Variable}},
        {id(OntologyKind::Port, 20),
         semantic_node::ScalarPhysicalPort{id(OntologyKind::Domain, 30)}},
        {id(OntologyKind::Port, 21), semantic_node::SignalPort{real()}},
        {id(OntologyKind::Port, 22),
         semantic_node::ScalarPhysicalPort{id(OntologyKind::Domain, 31)}},
        {id(OntologyKind::Port, 23),
         semantic_node::BoundaryPhysicalPort{id(OntologyKind::Domain, 32), wall}},
        {id(OntologyKind::Domain, 31),
         semantic_node::ScalarPhysicalDomain{real(dim(1, 2, -3)), real(dim(0, 0, -1))}},
        {id(OntologyKind::Domain, 32),
         semantic_node::BoundaryPhysicalDomain{real(length()), real(time())}},
    };
    program.defined_on = {
        {id(OntologyKind::Field, 11), body}, {id(OntologyKind::Field, 12), body},
        {id(OntologyKind::Field, 13), body}, {id(OntologyKind::Field, 13), body2},
        {id(OntologyKind::Field, 10), body}, {id(OntologyKind::Field, 10), joint}};
    program.clocked = {id(OntologyKind::Field, 12)};
  }

  std::string type(ExprSymbol symbol) const {
    return outcome(type_semantic_symbol(symbol, program));
  }

  Program program;
};

TEST_F(TypingSymbols, FieldsStatesAndPorts) {
  const R body = id(OntologyKind::Domain, 1);
  EXPECT_EQ(type(ExprSymbol{symbol::Pre{Ulid{0, 10}}}), "StateRequired");
  // DefinedOn a Volume and an Interface: the Volume support.
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Field{Ulid{0, 10}}}, program).value(),
            typed<R>(real(length()), volume(body, 2)));
  // DefinedOn two Volumes: no support.
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Field{Ulid{0, 13}}}, program).value(),
            typed<R>(real()));
  EXPECT_EQ(type(ExprSymbol{symbol::Derivative{Ulid{0, 12}, 1}}), "StateRequired");
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Derivative{Ulid{0, 11}, 2}}, program).value(),
            typed<R>(real(dim(0, 1, -2)), volume(body, 2)));
  EXPECT_EQ(type(ExprSymbol{symbol::Field{Ulid{0, 99}}}), "Unavailable");
  EXPECT_EQ(type(ExprSymbol{symbol::Parameter{Ulid{0, 10}}}), "Unavailable");

  EXPECT_EQ(type(ExprSymbol{symbol::Port{Ulid{0, 20}}}), "PortContract");
  EXPECT_EQ(type(ExprSymbol{symbol::Across{Ulid{0, 21}}}), "PortContract");
  EXPECT_EQ(type(ExprSymbol{symbol::Across{Ulid{0, 20}}}), "Unavailable");
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Through{Ulid{0, 22}}}, program).value(),
            typed<R>(real(dim(0, 0, -1))));
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::PortFlux{Ulid{0, 23}}}, program).value(),
            typed<R>(real(time()), program.domain_support(id(OntologyKind::Domain, 4))));
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Time{}}, program).value(),
            typed<R>(real(time())));

  // On a Connection, a port trace lives on the Connection's interface.
  const ExpressionSupport<R> interface {
    support::Interface<R> { id(OntologyKind::Connection, 7), 2 }
  };
  const InterfaceRelationTypingContext junction(program, interface);
  EXPECT_EQ(junction.type_symbol(ExprSymbol{symbol::PortTrace{Ulid{0, 23}}}).value(),
            typed<R>(real(length()), interface));

  EXPECT_EQ(symbol_node_key(ExprSymbol{symbol::Across{Ulid{0, 20}}}), id(OntologyKind::Port, 20));
  EXPECT_EQ(symbol_node_key(ExprSymbol{symbol::Coordinate{Ulid{0, 1}, Ulid{0, 2}, 0}}),
            id(OntologyKind::Domain, 1));
  EXPECT_EQ(symbol_node_key(ExprSymbol{symbol::Time{}}), std::nullopt);
}

TEST_F(TypingSymbols, Coordinates) {
  const R body = id(OntologyKind::Domain, 1);
  EXPECT_EQ(type(ExprSymbol{symbol::Coordinate{Ulid{0, 1}, Ulid{0, 1}, 2}}),
            "Kernel(CoordinateAxisOutOfRange { axis: 2, dimensions: 2 })");
  EXPECT_EQ(type_semantic_symbol(ExprSymbol{symbol::Coordinate{Ulid{0, 1}, Ulid{0, 1}, 1}}, program)
                .value(),
            typed<R>(real(length()), volume(body, 2)));
  // On a boundary the factor is the parent Domain, not the boundary itself.
  EXPECT_EQ(type(ExprSymbol{symbol::Coordinate{Ulid{0, 4}, Ulid{0, 4}, 0}}),
            "Kernel(CoordinateFactorMismatch)");
  EXPECT_EQ(type(ExprSymbol{symbol::Coordinate{Ulid{0, 4}, Ulid{0, 1}, 0}}), "typed");
  EXPECT_EQ(type(ExprSymbol{symbol::Coordinate{Ulid{0, 9}, Ulid{0, 1}, 0}}), "Unavailable");

  const ExpressionSupport<std::string> clock_and_space{
      support::Coordinates<std::string>{"phase", {{"space", length(), 1}, {"clock", time(), 2}}}};
  EXPECT_EQ(type_coordinate_symbol<std::string>("clock", 1, clock_and_space).value(),
            typed<std::string>(real(time()), clock_and_space));
  EXPECT_EQ(type_coordinate_symbol<std::string>("clock", 1, std::nullopt).error().kind(),
            K::CoordinateRequiresSpatialScope);

  const auto on_body = volume(body, 2);
  EXPECT_EQ(type_coordinate_partial(typed<R>(real(dim(1, 0, 0))), typed<R>(real(length()), on_body))
                .value(),
            typed<R>(real(dim(1, -1, 0)), on_body));
  EXPECT_EQ(type_coordinate_partial(typed<R>(complex()), typed<R>(real(length()), on_body))
                .error()
                .kind(),
            K::RootRequiresRealScalar);
  EXPECT_EQ(
      type_coordinate_partial(typed<R>(real()), typed<R>(real(length()), boundary(body, body, 2)))
          .error()
          .kind(),
      K::CoordinatePartialRequiresCoordinate);
}

TEST_F(TypingSymbols, GraphsWithCoordinatesAndPointEvaluation) {
  // u(x, y) on the 2-d body, its partial by x, and u at a point.
  const ProgramTypingContext context(program);
  const auto coordinate = [](std::uint64_t axis) {
    return ExprSymbol{symbol::Coordinate{Ulid{0, 1}, Ulid{0, 1}, axis}};
  };
  const auto build = [&](std::vector<std::pair<std::uint64_t, core::ValueType>> points,
                         std::optional<EvaluationSide> side) {
    GraphBuilder g;
    const ExprId u = g.field(11);
    std::vector<ExprIdPair> at;
    for (auto& [axis, point] : points) {
      const ExprId x = g.symbol(coordinate(axis));
      at.emplace_back(x, g.constant(point));
    }
    const ExprId slope = g.push(ExprNode{expr::CoordinatePartial{u, at.front().first}});
    const ExprId value = g.push(ExprNode{expr::Evaluate{u, at, side}});
    return g.finish({slope, value});
  };
  const auto run = [&](ExprDag dag) {
    auto outcome = type_expr_dag(std::move(dag), {}, context, RootContract::Unchecked);
    if (!outcome) return "internal: " + outcome.error().message;
    return *outcome ? std::string("typed") : render_node_typing_errors(outcome->error());
  };

  auto typed_graph = type_expr_dag(build({{0, real(length())}, {1, real(length())}}, std::nullopt),
                                   {}, context, RootContract::Unchecked);
  ASSERT_TRUE(typed_graph && *typed_graph);
  const auto& types = (*typed_graph)->types;
  EXPECT_EQ(types[5], typed<R>(real(), volume(id(OntologyKind::Domain, 1), 2)));  // du/dx
  EXPECT_EQ(types[6], typed<R>(real(length())));                                  // u(p)

  const auto refused = [](int node) {
    return "[Type { node_index: " + std::to_string(node) +
           ", error: PointEvaluationRequiresExactCoordinates }]";
  };
  EXPECT_EQ(run(build({{0, real(length())}}, std::nullopt)), refused(4));  // one of two axes
  EXPECT_EQ(run(build({{0, real(length())}, {0, real(length())}}, std::nullopt)), refused(6));
  EXPECT_EQ(run(build({{0, real(length())}, {1, real(time())}}, std::nullopt)), refused(6));
  EXPECT_EQ(run(build({{0, real(length())}, {1, real(length())}}, EvaluationSide::Lower)),
            refused(6));
}

}  // namespace
}  // namespace zentar::schema::typing_test
