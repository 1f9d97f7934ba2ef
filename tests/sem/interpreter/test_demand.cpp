#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "program_fixture.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/evaluation_point.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {
namespace {

using core::ValueLiteral;
using schema::ExprId;
using schema::ExprNode;
namespace expr = schema::expr;

const core::RawId kOwner{core::OntologyKind::Relation, core::Ulid{0, 7}};
constexpr std::string_view kBudget =
    "expression evaluation exceeds the one-million component work budget";

template <class T, class E>
T unwrap(std::expected<T, E> result) {
  EXPECT_TRUE(result.has_value());
  return std::move(result).value();
}

ValueLiteral integer(std::int64_t n) {
  return unwrap(core::value_literal_from_integer(core::plain_integer_type(), n));
}
ValueLiteral real(double x) {
  return unwrap(core::value_literal_from_real(core::plain_real_type({}), x));
}
ValueLiteral boolean(bool b) {
  return core::value_literal_from_boolean(b);
}
ValueLiteral integer_array(std::vector<std::int64_t> values) {
  std::vector<ValueLiteral> elements;
  for (std::int64_t v : values) elements.push_back(integer(v));
  return unwrap(core::array_value_literal(elements));
}

schema::ExprSymbol parameter(std::uint64_t n) {
  return schema::ExprSymbol{schema::symbol::Parameter{core::Ulid{0, n}}};
}

// Symbol values from a table; counts every request so that tests can tell
// which symbols an evaluation read.
class TableSource : public SymbolValueSource {
 public:
  std::vector<std::pair<schema::ExprSymbol, ValueLiteral>> values;
  int requests = 0;

  core::Expected<std::optional<ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override {
    ++requests;
    for (const auto& [key, value] : values) {
      if (key == symbol) return value;
    }
    return std::optional<ValueLiteral>{};
  }
};

// Appends nodes and finishes the graph.
struct Graph {
  schema::ExprDagBuilder builder;
  template <class N>
  ExprId add(N node) {
    return unwrap(schema::push_expr_node(builder, ExprNode{std::move(node)}));
  }
  ExprId constant(ValueLiteral value) { return add(expr::Constant{std::move(value)}); }
  ExprId symbol(schema::ExprSymbol s) { return add(expr::Symbol{std::move(s)}); }
  // A node that fails when evaluated: an unbound symbol.
  ExprId failing() { return symbol(parameter(999)); }
  schema::ExprDag finish(std::vector<ExprId> roots) {
    return unwrap(schema::finish_expr_dag(std::move(builder), roots));
  }
};

core::Expected<std::vector<ValueLiteral>> run(const schema::ExprDag& graph,
                                              std::shared_ptr<TableSource> source = nullptr) {
  if (!source) source = std::make_shared<TableSource>();
  return evaluate_with_reference_source(kOwner, graph, graph.roots(), source);
}

void expect_failure(const core::Expected<std::vector<ValueLiteral>>& result, std::string_view code,
                    std::string_view message) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.text(), code);
  EXPECT_EQ(result.error().message, message);
}

struct Case {
  std::string name;
  std::function<std::vector<ExprId>(Graph&)> build;
  std::variant<std::vector<ValueLiteral>, std::pair<std::string, std::string>> expected;
};

TEST(Demand, ValuesAndDiagnosticsOfSmallGraphs) {
  using Failure = std::pair<std::string, std::string>;
  using Values = std::vector<ValueLiteral>;
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::vector<Case> cases = {
      {"integer arithmetic stays exact",
       [](Graph& g) {
         const ExprId a = g.constant(integer(7));
         const ExprId b = g.constant(integer(2));
         return std::vector{g.add(expr::Add{a, b}), g.add(expr::Sub{a, b}), g.add(expr::Mul{a, b}),
                            g.add(expr::Neg{a})};
       },
       Values{integer(9), integer(5), integer(14), integer(-7)}},
      {"quotient truncates and the remainder follows the dividend",
       [](Graph& g) {
         const ExprId p = g.constant(integer(7));
         const ExprId n = g.constant(integer(-7));
         const ExprId two = g.constant(integer(2));
         return std::vector{g.add(expr::Quotient{p, two}), g.add(expr::Quotient{n, two}),
                            g.add(expr::Remainder{p, two}), g.add(expr::Remainder{n, two})};
       },
       Values{integer(3), integer(-3), integer(1), integer(-1)}},
      {"integer overflow",
       [max](Graph& g) {
         return std::vector{g.add(expr::Add{g.constant(integer(max)), g.constant(integer(1))})};
       },
       Failure{"ZT0001", "exact discrete operation rejected: exact integer arithmetic overflow"}},
      {"zero divisor",
       [](Graph& g) {
         return std::vector{g.add(expr::Quotient{g.constant(integer(1)), g.constant(integer(0))})};
       },
       Failure{"ZT0001", "exact discrete operation rejected: integer divisor must be nonzero"}},
      {"integer division has no exact quotient node",
       [](Graph& g) {
         return std::vector{g.add(expr::Div{g.constant(integer(1)), g.constant(integer(2))})};
       },
       Failure{"ZT0001",
               "exact discrete operation rejected: operation requires the exact admitted scalar "
               "domain, "
               "dimension and shape"}},
      {"integer array arithmetic needs indexing",
       [](Graph& g) {
         return std::vector{
             g.add(expr::Add{g.constant(integer_array({1, 2})), g.constant(integer(1))})};
       },
       Failure{"ZT0001", "channel arrays require explicit indexing before arithmetic"}},
      {"an index into an integer array and arrays of evaluated elements",
       [](Graph& g) {
         const ExprId array = g.constant(integer_array({4, 5}));
         const ExprId element = g.add(expr::Index{array, 1});
         const ExprId sum = g.add(expr::Add{element, g.constant(integer(1))});
         return std::vector{sum, g.add(expr::Array{{element, sum}})};
       },
       Values{integer(6), integer_array({5, 6})}},
      {"index outside the array is a typing failure",
       [](Graph& g) {
         return std::vector{g.add(expr::Index{g.constant(integer_array({4, 5})), 2})};
       },
       Failure{"ZT0301", "array index is outside its exact extent"}},
      {"an array of Booleans is not a channel value",
       [](Graph& g) { return std::vector{g.add(expr::Array{{g.constant(boolean(true))}})}; },
       Failure{"ZT0001", "channel execution requires invariant real, complex or integer values"}},
      {"logic and comparisons give Boolean literals",
       [](Graph& g) {
         const ExprId t = g.constant(boolean(true));
         const ExprId f = g.constant(boolean(false));
         const ExprId two = g.constant(integer(2));
         const ExprId three = g.constant(integer(3));
         return std::vector{g.add(expr::Not{t}),
                            g.add(expr::And{t, f}),
                            g.add(expr::Or{f, t}),
                            g.add(expr::Compare{schema::Comparison::Less, two, three}),
                            g.add(expr::Compare{schema::Comparison::GreaterEqual, two, three}),
                            g.add(expr::Compare{schema::Comparison::NotEqual, two, three})};
       },
       Values{boolean(false), boolean(false), boolean(true), boolean(true), boolean(false),
              boolean(true)}},
      {"a logical operand that is not Boolean",
       [](Graph& g) { return std::vector{g.add(expr::Not{g.constant(integer(1))})}; },
       Failure{"ZT0001", "logical execution requires a scalar Boolean"}},
      {"values of different domains do not compare",
       [](Graph& g) {
         return std::vector{g.add(expr::Compare{schema::Comparison::Less, g.constant(integer(1)),
                                                g.constant(real(1.0))})};
       },
       Failure{"ZT0001",
               "exact discrete operation rejected: operation requires the exact admitted scalar "
               "domain, "
               "dimension and shape"}},
      {"a false domain condition",
       [](Graph& g) {
         return std::vector{
             g.add(expr::Require{g.constant(boolean(false)), g.constant(integer(1))})};
       },
       Failure{"ZT0505", "required expression domain condition is false"}},
      {"conversions, sample and hold",
       [](Graph& g) {
         const ExprId three = g.constant(integer(3));
         const ExprId to_real = g.add(expr::ToReal{three});
         return std::vector{to_real, g.add(expr::ToInteger{to_real}), g.add(expr::Hold{three}),
                            g.add(expr::Sample{three, core::Ulid{0, 3}})};
       },
       Values{real(3.0), integer(3), integer(3), integer(3)}},
      {"a non-integral real does not convert",
       [](Graph& g) { return std::vector{g.add(expr::ToInteger{g.constant(real(2.5))})}; },
       Failure{"ZT0001",
               "exact discrete operation rejected: real-to-integer conversion requires an in-range "
               "integral "
               "value"}},
      {"nodes outside the reference profile",
       [](Graph& g) { return std::vector{g.add(expr::SymmetricPart{g.constant(real(1.0))})}; },
       Failure{"ZT0001", "expression node is outside the reference execution profile"}},
      {"spatial operators need the program",
       [](Graph& g) { return std::vector{g.add(expr::Gradient{g.constant(real(1.0))})}; },
       Failure{"ZT0001", "analytic spatial evaluation requires its exact KernelProgram"}},
      {"point evaluation needs the program",
       [](Graph& g) {
         const ExprId x = g.symbol(
             schema::ExprSymbol{schema::symbol::Coordinate{core::Ulid{0, 1}, core::Ulid{0, 2}, 0}});
         const ExprId at = g.constant(real(0.5));
         return std::vector{
             unwrap(schema::push_point_evaluation(g.builder, x, {{x, at}}, std::nullopt))};
       },
       Failure{"ZT0001", "point evaluation requires its exact KernelProgram"}},
      {"a pullback needs a point",
       [](Graph& g) {
         const ExprId x = g.symbol(
             schema::ExprSymbol{schema::symbol::Coordinate{core::Ulid{0, 1}, core::Ulid{0, 2}, 0}});
         return std::vector{g.add(expr::Pullback{x, {x}, {{x, x}}})};
       },
       Failure{"ZT0502", "coordinate pullback requires an exact source point"}},
      {"a coordinate partial needs a point",
       [](Graph& g) {
         const ExprId f = g.symbol(schema::ExprSymbol{schema::symbol::Field{core::Ulid{0, 4}}});
         const ExprId x = g.symbol(
             schema::ExprSymbol{schema::symbol::Coordinate{core::Ulid{0, 1}, core::Ulid{0, 2}, 0}});
         return std::vector{g.add(expr::CoordinatePartial{f, x})};
       },
       Failure{"ZT0001", "coordinate partial requires an admitted point reconstruction"}},
      {"a map action must act on a map factor",
       [](Graph& g) {
         const ExprId one = g.constant(real(1.0));
         return std::vector{g.add(expr::CoordinateMapFactorAction{one, one, {one}})};
       },
       Failure{"ZT0301", "coordinate-map action lost its exact factor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    const std::vector<ExprId> roots = c.build(g);
    const schema::ExprDag graph = g.finish(roots);
    const auto result = run(graph);
    if (const auto* values = std::get_if<Values>(&c.expected)) {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ(*result, *values);
    } else {
      const auto& [code, message] = std::get<Failure>(c.expected);
      expect_failure(result, code, message);
    }
  }
}

TEST(Demand, RealPlusIntegerIsLeftToTheNumericEvaluator) {
  Graph g;
  const ExprId sum = g.add(expr::Add{g.constant(real(1.0)), g.constant(integer(1))});
  const auto result = run(g.finish({sum}));
  EXPECT_FALSE(result.has_value());
}

TEST(Demand, ControlFlowEvaluatesOnlyWhatItNeeds) {
  Graph g;
  const ExprId t = g.constant(boolean(true));
  const ExprId f = g.constant(boolean(false));
  const ExprId bad = g.failing();
  const ExprId bad_bool = g.add(expr::Not{bad});
  const ExprId one = g.constant(integer(1));
  const ExprId select = g.add(expr::Select{f, bad, one});
  const ExprId select_then = g.add(expr::Select{t, one, bad});
  const ExprId or_node = g.add(expr::Or{t, bad_bool});
  const ExprId and_node = g.add(expr::And{f, bad_bool});
  const ExprId require = g.add(expr::Require{t, one});
  auto source = std::make_shared<TableSource>();
  const auto result = run(g.finish({select, select_then, or_node, and_node, require}), source);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result,
            (std::vector{integer(1), integer(1), boolean(true), boolean(false), integer(1)}));
  EXPECT_EQ(source->requests, 0);

  // A failing condition ends the evaluation, and the right operand of a
  // deciding-later And is evaluated.
  Graph h;
  const ExprId needs_right =
      h.add(expr::And{h.constant(boolean(true)), h.add(expr::Not{h.failing()})});
  expect_failure(run(h.finish({needs_right})), "ZT0502",
                 "no reference-execution value is available for Parameter(" +
                     core::ulid_text(core::Ulid{0, 999}) + ")");
}

TEST(Demand, SymbolsAreReadOnceAndFailuresCarryTheNodePath) {
  Graph g;
  const ExprId p = g.symbol(parameter(1));
  const ExprId doubled = g.add(expr::Add{p, p});
  const ExprId tripled = g.add(expr::Add{doubled, p});
  auto source = std::make_shared<TableSource>();
  source->values.emplace_back(parameter(1), integer(5));
  const auto result = run(g.finish({tripled, doubled, tripled}), source);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (std::vector{integer(15), integer(10), integer(15)}));
  EXPECT_EQ(source->requests, 1);

  Graph h;
  h.constant(integer(1));
  const ExprId unbound = h.symbol(parameter(2));
  const auto failure = run(h.finish({unbound}));
  ASSERT_FALSE(failure.has_value());
  EXPECT_EQ(failure.error().code.text(), "ZT0502");
  ASSERT_NE(failure.error().graph_path(), nullptr);
  EXPECT_EQ(failure.error().graph_path()->segments,
            (std::vector<std::string>{"semantic", "Relation", core::display_raw_id(kOwner),
                                      "expression", "1"}));
}

TEST(Demand, RootsAndOperandsOutsideTheGraph) {
  Graph g;
  const ExprId one = g.constant(integer(1));
  const schema::ExprDag graph = g.finish({one});
  DemandContext context{kOwner, reference_value_source(std::make_shared<TableSource>()), &graph,
                        nullptr};
  const ExprId roots[] = {one, 5};
  const auto result = evaluate_demand(context, roots, nullptr, 0);
  expect_failure(result, "ZT0301", "requested expression root is unavailable");

  const std::vector<std::optional<ValueLiteral>> memo(2);
  const auto operand = demand_operand(memo, kOwner, 1);
  ASSERT_FALSE(operand.has_value());
  EXPECT_EQ(operand.error().message, "expression operand 1 is unavailable");
  EXPECT_EQ(operand.error().graph_path()->segments.back(), "1");

  // An empty request touches no counter.
  DemandContext fresh{kOwner, nullptr, &graph, nullptr};
  const auto empty = evaluate_demand(fresh, {}, nullptr, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(fresh.component_work, 0u);
}

TEST(Demand, ComponentBudgetCountsStoredValues) {
  const core::ValueType wide =
      unwrap(core::new_value_type(core::ScalarDomain::Real, {}, {1000001}, false));
  const core::ValueType half =
      unwrap(core::new_value_type(core::ScalarDomain::Real, {}, {600000}, false));
  {
    Graph g;
    const ExprId c = g.constant(unwrap(core::value_literal_from_real(wide, 0.0)));
    expect_failure(run(g.finish({c})), "ZT0001", kBudget);
  }
  {
    // Each constant fits; together they pass the budget.
    Graph g;
    const ExprId a = g.constant(unwrap(core::value_literal_from_real(half, 0.0)));
    const ExprId b = g.constant(unwrap(core::value_literal_from_real(half, 0.0)));
    expect_failure(run(g.finish({a, b})), "ZT0001", kBudget);
  }
  {
    Graph g;
    const ExprId a = g.constant(unwrap(core::value_literal_from_real(half, 0.0)));
    const schema::ExprDag graph = g.finish({a, a});
    DemandContext context{kOwner, nullptr, &graph, nullptr};
    ASSERT_TRUE(evaluate_demand(context, graph.roots(), nullptr, 0).has_value());
    EXPECT_EQ(context.component_work, 600000u);
  }
}

TEST(Demand, ProgramEvaluationsCountGraphWorkAndDepth) {
  Graph g;
  const ExprId one = g.constant(integer(1));
  const schema::ExprDag graph = g.finish({one});
  const SemanticProgram program;
  DemandContext context{kOwner, nullptr, &graph, &program};
  EXPECT_TRUE(
      evaluate_demand(context, graph.roots(), nullptr, kMaxPointEvaluationDepth).has_value());
  EXPECT_EQ(context.graph_work, 1u);
  expect_failure(evaluate_demand(context, graph.roots(), nullptr, kMaxPointEvaluationDepth + 1),
                 "ZT0001", kBudget);
  context.graph_work = kExpressionWorkBudget;
  expect_failure(evaluate_demand(context, graph.roots(), nullptr, 0), "ZT0001", kBudget);

  // Without a program neither is counted.
  DemandContext plain{kOwner, nullptr, &graph, nullptr};
  EXPECT_TRUE(evaluate_demand(plain, graph.roots(), nullptr, 1000).has_value());
  EXPECT_EQ(plain.graph_work, 0u);
}

TEST(Demand, PointsSupplyCoordinatesAndRefuseBranchesWhenOneSided) {
  const core::Ulid support{0, 1};
  const core::Ulid factor{0, 2};
  const schema::ExprSymbol coordinate{schema::symbol::Coordinate{support, factor, 0}};
  EvaluationPoint point{
      support,
      {PointCoordinate{core::RawId{core::OntologyKind::Domain, factor}, 0, 0.25, {}}},
      PointSide::None};

  Graph g;
  const ExprId x = g.symbol(coordinate);
  const schema::ExprDag graph = g.finish({x});
  auto source = std::make_shared<TableSource>();
  source->values.emplace_back(coordinate, real(0.75));
  DemandContext context{kOwner, reference_value_source(source), &graph, nullptr};
  EXPECT_EQ(unwrap(evaluate_demand(context, graph.roots(), &point, 0)), std::vector{real(0.25)});
  EXPECT_EQ(unwrap(evaluate_demand(context, graph.roots(), nullptr, 0)), std::vector{real(0.75)});

  // A Select anywhere below the root, even with a constant condition.
  Graph h;
  const ExprId y = h.symbol(coordinate);
  const ExprId select = h.add(expr::Select{h.constant(boolean(true)), y, y});
  const ExprId root = h.add(expr::Add{y, select});
  const schema::ExprDag branched = h.finish({root});
  point.side = PointSide::Lower;
  DemandContext one_sided{kOwner, reference_value_source(source), &branched, nullptr};
  expect_failure(
      evaluate_demand(one_sided, branched.roots(), &point, 0), "ZT0301",
      "one-sided analytic evaluation requires admitted continuous arithmetic; piecewise or branch "
      "limits are unavailable");
}

TEST(Demand, OneSidedPointsRefuseApplicationsWithBranches) {
  const schema::PureValueClass real_class{std::nullopt, std::nullopt, core::DimExponents{},
                                          core::ScalarDomain::Real};
  // |x| written with a Select, and x * x.
  auto branching = unwrap(schema::new_pure_operator_builder({real_class}, real_class));
  const auto x =
      unwrap(schema::push_calculus_node(branching, schema::calculus::FormalComponent{0, {}}));
  const auto zero =
      unwrap(schema::push_calculus_node(branching, schema::calculus::Rational{{0, 1}, {}}));
  const auto negative = unwrap(schema::push_calculus_node(
      branching, schema::calculus::Compare{schema::Comparison::Less, x, zero}));
  const auto minus = unwrap(schema::push_calculus_node(branching, schema::calculus::Neg{x}));
  const auto abs =
      unwrap(schema::push_calculus_node(branching, schema::calculus::Select{negative, minus, x}));
  const auto abs_definition =
      unwrap(schema::finish_pure_operator_definition(std::move(branching), abs));
  auto smooth = unwrap(schema::new_pure_operator_builder({real_class}, real_class));
  const auto y =
      unwrap(schema::push_calculus_node(smooth, schema::calculus::FormalComponent{0, {}}));
  const auto square = unwrap(schema::push_calculus_node(smooth, schema::calculus::Mul{y, y}));
  const auto square_definition =
      unwrap(schema::finish_pure_operator_definition(std::move(smooth), square));

  const core::Ulid support{0, 1};
  const EvaluationPoint lower{
      support,
      {PointCoordinate{core::RawId{core::OntologyKind::Domain, support}, 0, 0.5, {}}},
      PointSide::Lower};
  for (const auto* definition : {&square_definition, &abs_definition}) {
    Graph g;
    const ExprId argument = g.constant(real(-3.0));
    const ExprId application =
        unwrap(schema::add_pure_operator_application(g.builder, *definition, argument));
    const schema::ExprDag graph = g.finish({application});
    DemandContext context{kOwner, nullptr, &graph, nullptr};
    const auto result = evaluate_demand(context, graph.roots(), &lower, 0);
    if (definition == &square_definition) {
      EXPECT_EQ(unwrap(result), std::vector{real(9.0)});
    } else {
      expect_failure(
          result, "ZT0301",
          "one-sided analytic evaluation requires admitted continuous arithmetic; piecewise or "
          "branch limits are unavailable");
    }
  }
}

TEST(Demand, ReferenceSourceRefusesPartialsAndNamesUnboundSymbols) {
  TableSource provider;
  const auto partial = reference_demand_value(provider, DemandRequest{FieldPartial{}});
  ASSERT_FALSE(partial.has_value());
  EXPECT_EQ(partial.error().code.text(), "ZT0001");
  EXPECT_EQ(partial.error().message,
            "coordinate partial requires an admitted point reconstruction");

  const core::Ulid a{0, 1};
  const core::Ulid b{0, 2};
  const std::string ta = core::ulid_text(a);
  const std::string tb = core::ulid_text(b);
  const std::vector<std::pair<schema::ExprSymbol, std::string>> symbols = {
      {schema::ExprSymbol{schema::symbol::Field{a}}, "Field(" + ta + ")"},
      {schema::ExprSymbol{schema::symbol::Derivative{a, 2}}, "Derivative(" + ta + ", 2)"},
      {schema::ExprSymbol{schema::symbol::Coordinate{a, b, 1}},
       "Coordinate { support: " + ta + ", factor: " + tb + ", axis: 1 }"},
      {schema::ExprSymbol{schema::symbol::Time{}}, "Time"},
  };
  for (const auto& [symbol, text] : symbols) {
    const auto value = reference_demand_value(provider, DemandRequest{symbol});
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().code.text(), "ZT0502");
    EXPECT_EQ(value.error().message, "no reference-execution value is available for " + text);
  }
}

TEST(Demand, AcceptedRateValueAndQuantityLiterals) {
  core::DimExponents length;
  length.values[1] = {1, 1};
  const auto rate = unwrap(accepted_rate_value(
      unwrap(core::value_literal_from_real(core::plain_real_type(length), 2.5))));
  EXPECT_EQ(rate.first, 2.5);
  EXPECT_EQ(rate.second, length);
  EXPECT_EQ(unwrap(accepted_rate_value(real(0.0))).first, 0.0);
  for (const ValueLiteral& refused : {integer(1), boolean(true), integer_array({1, 2})}) {
    const auto value = accepted_rate_value(refused);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().message, "numerical reference execution requires a real scalar value");
  }
  EXPECT_EQ(unwrap(quantity_literal(core::DynQuantity{1.5, {}})), real(1.5));
  const auto infinite =
      quantity_literal(core::DynQuantity{std::numeric_limits<double>::infinity(), {}});
  ASSERT_FALSE(infinite.has_value());
  EXPECT_EQ(infinite.error().code.text(), "ZT0505");
}

TEST(Demand, PureApplicationsEvaluateThroughTheFiniteEvaluator) {
  const schema::PureValueClass real_class{std::nullopt, std::nullopt, core::DimExponents{},
                                          core::ScalarDomain::Real};
  auto builder = unwrap(schema::new_pure_operator_builder({real_class, real_class}, real_class));
  unwrap(schema::push_calculus_node(builder, schema::calculus::FormalComponent{0, {}}));
  unwrap(schema::push_calculus_node(builder, schema::calculus::FormalComponent{1, {}}));
  const schema::CalculusNodeId product =
      unwrap(schema::push_calculus_node(builder, schema::calculus::Mul{0, 1}));
  const schema::PureOperatorDefinition definition =
      unwrap(schema::finish_pure_operator_definition(std::move(builder), product));

  Graph g;
  const ExprId args[] = {g.constant(real(1.5)), g.constant(real(4.0))};
  const ExprId application =
      unwrap(schema::add_pure_operator_application(g.builder, definition, args));
  EXPECT_EQ(unwrap(run(g.finish({application}))), std::vector{real(6.0)});
}

// The box 2 = [0 m, 1 m] and its one coordinate.
const SemanticProgram& box_program() {
  static const SemanticProgram program = [] {
    testing::ProgramBuilder b;
    b.box(2, {{testing::fixed(0.0), testing::fixed(1.0)}});
    return unwrap(b.admit());
  }();
  return program;
}

const schema::ExprSymbol kX{schema::symbol::Coordinate{testing::u(2), testing::u(2), 0}};

ValueLiteral metres(double x) {
  return testing::real(x, testing::length());
}

EvaluationPoint box_point(double x, PointSide side = PointSide::None) {
  return EvaluationPoint{
      testing::u(2), {PointCoordinate{testing::dom(2), 0, x, testing::length()}}, side};
}

// Records every request and answers each with 2 m.
class RecordingSource : public ValueSource {
 public:
  std::vector<DemandRequest> requests;
  core::Expected<ValueLiteral> value(const DemandRequest& request,
                                     const EvaluationPoint* point) override {
    return demand(request, point);
  }
  core::Expected<ValueLiteral> demand(const DemandRequest& request,
                                      const EvaluationPoint*) override {
    requests.push_back(request);
    return metres(2.0);
  }
};

TEST(DemandPoints, EvaluateAndPullbackBindCoordinatesOneLevelDeeper) {
  Graph g;
  const ExprId x = g.symbol(kX);
  const ExprId doubled = g.add(expr::Add{x, x});
  const ExprId quarter = g.constant(metres(0.25));
  const ExprId evaluate =
      unwrap(schema::push_point_evaluation(g.builder, doubled, {{x, quarter}}, std::nullopt));
  const ExprId pullback = g.add(expr::Pullback{doubled, {x}, {{x, g.constant(metres(0.125))}}});
  const schema::ExprDag graph = g.finish({evaluate, pullback});
  const auto source = std::make_shared<RecordingSource>();
  const EvaluationPoint point = box_point(0.75);
  EXPECT_EQ(unwrap(evaluate_graph_at_point(kOwner, source, graph, box_program(), &point)),
            (std::vector{metres(0.5), metres(0.25)}));
  EXPECT_TRUE(source->requests.empty());

  // A bound coordinate outside the box is the point's refusal.
  Graph h;
  const ExprId y = h.symbol(kX);
  const ExprId outside = unwrap(
      schema::push_point_evaluation(h.builder, y, {{y, h.constant(metres(2.0))}}, std::nullopt));
  const auto refused =
      evaluate_graph_at_point(kOwner, source, h.finish({outside}), box_program(), nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0301");

  const EvaluationPoint lower = box_point(0.75, PointSide::Lower);
  DemandContext one_sided{kOwner, source, &graph, &box_program()};
  const ExprId root[] = {pullback};
  expect_failure(evaluate_demand(one_sided, root, &lower, 0), "ZT0001",
                 "one-sided coordinate pullback requires an admitted orientation transform");
}

TEST(DemandPoints, PointEvaluationsNestAtMost128Deep) {
  for (const std::uint32_t levels : {kMaxPointEvaluationDepth, kMaxPointEvaluationDepth + 1}) {
    Graph g;
    const ExprId x = g.symbol(kX);
    const ExprId at = g.constant(metres(0.5));
    ExprId value = x;
    for (std::uint32_t i = 0; i < levels; ++i) {
      value = unwrap(schema::push_point_evaluation(g.builder, value, {{x, at}}, std::nullopt));
    }
    const auto result = evaluate_graph_at_point(kOwner, std::make_shared<RecordingSource>(),
                                                g.finish({value}), box_program(), nullptr);
    if (levels == kMaxPointEvaluationDepth) {
      EXPECT_EQ(unwrap(result), std::vector{metres(0.5)});
    } else {
      expect_failure(result, "ZT0001", kBudget);
    }
  }
}

TEST(DemandPoints, CoordinatePartialsAskTheSourceForTheFieldPartial) {
  Graph g;
  const ExprId field = g.symbol(schema::ExprSymbol{schema::symbol::Field{testing::u(4)}});
  const ExprId x = g.symbol(kX);
  const ExprId partial = g.add(expr::CoordinatePartial{field, x});
  const ExprId swapped = g.add(expr::CoordinatePartial{x, field});
  const schema::ExprDag graph = g.finish({partial, swapped});
  const auto source = std::make_shared<RecordingSource>();
  const EvaluationPoint point = box_point(0.5);
  DemandContext context{kOwner, source, &graph, &box_program()};
  const ExprId first[] = {partial};
  EXPECT_EQ(unwrap(evaluate_demand(context, first, &point, 0)), std::vector{metres(2.0)});
  ASSERT_EQ(source->requests.size(), 1u);
  EXPECT_EQ(source->requests[0],
            DemandRequest{(FieldPartial{testing::fld(4), testing::dom(2), 0})});
  const ExprId second[] = {swapped};
  expect_failure(evaluate_demand(context, second, &point, 0), "ZT0001",
                 "point partial requires a Field and exact coordinate selector");

  // Jacobian sources must be coordinates; coordinates are read at the point.
  const ExprId coordinates[] = {x};
  EXPECT_EQ(unwrap(evaluate_jacobian_sources(context, coordinates, &point, 0)),
            std::vector{metres(0.5)});
  const ExprId not_coordinates[] = {x, field};
  expect_failure(evaluate_jacobian_sources(context, not_coordinates, &point, 0), "ZT0301",
                 "Jacobian source is not an exact coordinate");
}

TEST(DemandPoints, TheProgramIsKeptOnlyWhereItIsNeeded) {
  // Without a point and without point nodes the program is dropped, so a
  // spatial operator reports the missing program rather than the point.
  Graph g;
  const ExprId gradient = g.add(expr::Gradient{g.constant(real(1.0))});
  const schema::ExprDag graph = g.finish({gradient});
  const auto source = std::make_shared<RecordingSource>();
  expect_failure(evaluate_graph_at_point(kOwner, source, graph, box_program(), nullptr), "ZT0001",
                 "analytic spatial evaluation requires its exact KernelProgram");
  DemandContext with_program{kOwner, source, &graph, &box_program()};
  expect_failure(evaluate_demand(with_program, graph.roots(), nullptr, 0), "ZT0001",
                 "analytic spatial evaluation requires an exact point");
}

}  // namespace
}  // namespace zentar::sem
