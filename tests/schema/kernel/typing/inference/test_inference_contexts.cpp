#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/typing/inference/typing_contexts.hpp"
#include "schema/kernel/typing/semantic_symbols.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::OntologyKind;
using core::ScalarDomain;
using core::Ulid;

R key(OntologyKind kind, std::uint64_t n) {
  return R{kind, Ulid{0, n}};
}

core::ValueLiteral literal(core::ValueType type) {
  return core::ValueLiteral{std::move(type), core::payload::Zero{}};
}

// The definitions of a small model, searched linearly.
class Definitions final : public ModelDefinitionLookup {
 public:
  std::vector<std::pair<R, ModelDefinition>> entries;
  const ModelDefinition* definition(const R& k) const override {
    for (const auto& [entry_key, definition] : entries) {
      if (entry_key == k) return &definition;
    }
    return nullptr;
  }
};

// The type of the graph's first root, or the rendered errors.
template <class C>
std::string run(ExprDag dag, const C& context) {
  auto outcome = type_expr_dag(std::move(dag), std::nullopt, context, RootContract::Unchecked);
  if (!outcome) return "internal: " + outcome.error().message;
  if (!*outcome) return render_node_typing_errors(outcome->error());
  return render_expression_type((*outcome)->types[(*outcome)->dag.roots().front()]);
}

template <class D>
std::string text(const ExpressionType<D>& type) {
  return render_expression_type(type);
}

ExprDag symbol_graph(ExprSymbol symbol) {
  GraphBuilder g;
  return g.finish({g.symbol(std::move(symbol))});
}

// A symbol under a unary node (Gradient, Trace on a Domain, ...).
ExprDag wrapped(ExprSymbol symbol, const std::function<ExprNode(ExprId)>& wrap) {
  GraphBuilder g;
  const ExprId s = g.symbol(std::move(symbol));
  return g.finish({g.push(wrap(s))});
}

ExprSymbol field(std::uint64_t n) {
  return ExprSymbol{symbol::Field{Ulid{0, n}}};
}
ExprSymbol parameter(std::uint64_t n) {
  return ExprSymbol{symbol::Parameter{Ulid{0, n}}};
}
ExprSymbol observable(std::uint64_t n) {
  return ExprSymbol{symbol::Observable{Ulid{0, n}}};
}
ExprSymbol coordinate(std::uint64_t support, std::uint64_t factor, std::uint64_t axis) {
  return ExprSymbol{symbol::Coordinate{Ulid{0, support}, Ulid{0, factor}, axis}};
}
ExprSymbol time_symbol() {
  return ExprSymbol{symbol::Time{}};
}

struct Case {
  std::string name;
  std::function<std::string()> run;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

const std::string kRefusedField1 =
    "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: () }]";
const std::string kNoBoundaryScope =
    "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]";

// The same graph in three contexts: typed against a program, refused with a
// coded diagnostic when closed pure applications are evaluated, refused
// without detail in a closed finite-operation expression.
TEST(InferenceContexts, OneFieldGraphAcrossContexts) {
  class Program final : public SemanticSymbolEnvironment {
   public:
    std::optional<SemanticSymbolNode> node(const R& k) const override {
      if (k == key(OntologyKind::Field, 1)) return semantic_node::Field{real(length())};
      return std::nullopt;
    }
    std::vector<R> defined_on_targets(const R&) const override { return {}; }
    bool is_clocked(const R&) const override { return false; }
    std::optional<ExpressionSupport<R>> domain_support(const R&) const override { return {}; }
  } program;

  EXPECT_EQ(run(symbol_graph(field(1)), ProgramTypingContext(program)),
            text(typed<R>(real(length()))));
  EXPECT_EQ(run(symbol_graph(field(1)), ClosedPureApplicationTypingContext{}),
            "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: "
            "Diagnostic { severity: Error, code: \"ZT0301\", message: \"closed pure application "
            "contains a symbol\", details: None } }]");
  EXPECT_EQ(run(symbol_graph(field(1)), ClosedTypingContext{}), kRefusedField1);
  EXPECT_EQ(run(symbol_graph(time_symbol()), ClosedTypingContext{}),
            "[Symbol { node_index: 0, symbol: Time, error: () }]");
}

TEST(InferenceContexts, RecordMembers) {
  Definitions model;
  model.entries = {
      {key(OntologyKind::Field, 1), model_definition::Field{real(length()), Ulid{0, 7}}},
      {key(OntologyKind::Parameter, 2), model_definition::Parameter{literal(integer())}},
      {key(OntologyKind::Observable, 3), model_definition::Observable{real()}},
      // A Field definition filed under a Parameter key is not a Parameter.
      {key(OntologyKind::Parameter, 4), model_definition::Field{real(), std::nullopt}},
  };
  const RecordMemberTypingContext context(model);
  check({
      {"a Field: its declared type, never a support",
       [&] { return run(symbol_graph(field(1)), context); }, text(typed<U>(real(length())))},
      {"a Parameter: the type of its declared value",
       [&] { return run(symbol_graph(parameter(2)), context); }, text(typed<U>(integer()))},
      {"a Field symbol naming a Parameter definition",
       [&] { return run(symbol_graph(field(2)), context); },
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000002), error: () }]"},
      {"a Parameter key holding another kind of definition",
       [&] { return run(symbol_graph(parameter(4)), context); },
       "[Symbol { node_index: 0, symbol: Parameter(00000000000000000000000004), error: () }]"},
      {"an Observable is not a record member input",
       [&] { return run(symbol_graph(observable(3)), context); },
       "[Symbol { node_index: 0, symbol: Observable(00000000000000000000000003), error: () }]"},
      {"nothing carries a support, so a gradient has none to work on",
       [&] {
         return run(wrapped(field(1), [](ExprId s) { return ExprNode{expr::Gradient{s}}; }),
                    context);
       },
       "[Type { node_index: 1, error: GradientRequiresSpatialSupport }]"},
      {"no boundary scope is ever found",
       [&] {
         return run(wrapped(field(1),
                            [](ExprId s) {
                              return ExprNode{expr::Trace{s, Ulid{0, 7}}};
                            }),
                    context);
       },
       "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]"},
  });
}

TEST(InferenceContexts, FieldTraces) {
  const R body = key(OntologyKind::Domain, 10);
  const auto on_body = volume(body, 3);
  Definitions model;
  model.entries = {
      {key(OntologyKind::Field, 1), model_definition::Field{real(length()), Ulid{0, 10}}},
      {key(OntologyKind::Field, 2), model_definition::Field{real(), Ulid{0, 10}}},
      {key(OntologyKind::Parameter, 3),
       model_definition::Parameter{core::value_literal_from_real(real(time()), 2.5).value()}},
      {key(OntologyKind::Parameter, 4), model_definition::Parameter{literal(integer())}},
      {key(OntologyKind::Parameter, 5),
       model_definition::Parameter{literal(shaped(ScalarDomain::Real, none(), {3}, true))}},
  };
  const FieldTraceTypingContext context(model, body, on_body, key(OntologyKind::Field, 1),
                                        real(length()));
  check({
      {"the traced Field on its Domain's support",
       [&] { return run(symbol_graph(field(1)), context); },
       text(typed<R>(real(length()), on_body))},
      {"another Field of the same Domain", [&] { return run(symbol_graph(field(2)), context); },
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000002), error: () }]"},
      {"a real scalar Parameter, without support",
       [&] { return run(symbol_graph(parameter(3)), context); }, text(typed<R>(real(time())))},
      {"an Integer Parameter", [&] { return run(symbol_graph(parameter(4)), context); },
       "[Symbol { node_index: 0, symbol: Parameter(00000000000000000000000004), error: () }]"},
      {"a vector Parameter", [&] { return run(symbol_graph(parameter(5)), context); },
       "[Symbol { node_index: 0, symbol: Parameter(00000000000000000000000005), error: () }]"},
      {"a coordinate of the traced Field's Domain",
       [&] { return run(symbol_graph(coordinate(10, 10, 2)), context); },
       text(typed<R>(real(length()), on_body))},
      {"a coordinate of another Domain",
       [&] { return run(symbol_graph(coordinate(11, 11, 0)), context); },
       "[Symbol { node_index: 0, symbol: Coordinate { support: 0000000000000000000000000B, "
       "factor: 0000000000000000000000000B, axis: 0 }, error: () }]"},
      {"a coordinate the kernel rule refuses (axis beyond the volume)",
       [&] { return run(symbol_graph(coordinate(10, 10, 3)), context); },
       "[Symbol { node_index: 0, symbol: Coordinate { support: 0000000000000000000000000A, "
       "factor: 0000000000000000000000000A, axis: 3 }, error: () }]"},
      {"time is not part of a trace", [&] { return run(symbol_graph(time_symbol()), context); },
       "[Symbol { node_index: 0, symbol: Time, error: () }]"},
      {"no boundary scope, even for the traced Field's own Domain",
       [&] {
         return run(wrapped(field(1),
                            [](ExprId s) {
                              return ExprNode{expr::Trace{s, Ulid{0, 10}}};
                            }),
                    context);
       },
       kNoBoundaryScope},
  });
}

TEST(InferenceContexts, FunctionalVariations) {
  const R body = key(OntologyKind::Domain, 10);
  const R wall = key(OntologyKind::Domain, 12);
  const auto on_body = volume(body, 3);
  const auto on_wall = boundary(wall, body, 3);
  Definitions model;
  model.entries = {
      {key(OntologyKind::Field, 1), model_definition::Field{real(length()), Ulid{0, 10}}},
      {key(OntologyKind::Field, 2), model_definition::Field{real(), Ulid{0, 11}}},
      {key(OntologyKind::Field, 3), model_definition::Field{real(), std::nullopt}},
      {key(OntologyKind::Parameter, 4), model_definition::Parameter{literal(integer())}},
      {key(OntologyKind::Observable, 5), model_definition::Observable{real(time())}},
  };
  const VariationTypingContext in_body(model, body, on_body);
  const VariationTypingContext on_surface(model, body, on_wall);
  const VariationTypingContext without_domain(model, std::nullopt, on_body);
  const auto trace_on = [](std::uint64_t domain) {
    return [domain](ExprId s) { return ExprNode{expr::Trace{s, Ulid{0, domain}}}; };
  };
  check({
      {"a Field of the variation's Domain lives on its volume",
       [&] { return run(symbol_graph(field(1)), in_body); },
       text(typed<R>(real(length()), on_body))},
      {"on a boundary variation too, a Field lives on the parent volume",
       [&] { return run(symbol_graph(field(1)), on_surface); },
       text(typed<R>(real(length()), on_body))},
      {"a Field of another Domain", [&] { return run(symbol_graph(field(2)), in_body); },
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000002), error: () }]"},
      {"a Field defined on no Domain", [&] { return run(symbol_graph(field(3)), in_body); },
       "[Symbol { node_index: 0, symbol: Field(00000000000000000000000003), error: () }]"},
      {"a Field when the variation has no Domain",
       [&] { return run(symbol_graph(field(1)), without_domain); }, kRefusedField1},
      {"a Parameter, without support", [&] { return run(symbol_graph(parameter(4)), in_body); },
       text(typed<R>(integer()))},
      {"an Observable, without support", [&] { return run(symbol_graph(observable(5)), in_body); },
       text(typed<R>(real(time())))},
      {"time is refused", [&] { return run(symbol_graph(time_symbol()), in_body); },
       "[Symbol { node_index: 0, symbol: Time, error: () }]"},
      {"a coordinate of the boundary itself, on the boundary support",
       [&] { return run(symbol_graph(coordinate(12, 10, 1)), on_surface); },
       text(typed<R>(real(length()), on_wall))},
      {"a coordinate of the parent volume, against the parent's volume support",
       [&] { return run(symbol_graph(coordinate(10, 10, 2)), on_surface); },
       text(typed<R>(real(length()), on_body))},
      {"a coordinate of an unrelated Domain",
       [&] { return run(symbol_graph(coordinate(11, 11, 0)), on_surface); },
       "[Symbol { node_index: 0, symbol: Coordinate { support: 0000000000000000000000000B, "
       "factor: 0000000000000000000000000B, axis: 0 }, error: () }]"},
      {"the variation's own boundary is the Trace's scope",
       [&] { return run(wrapped(field(1), trace_on(12)), on_surface); },
       text(typed<R>(real(length()), on_wall))},
      {"a Trace naming another Domain than the variation's",
       [&] { return run(wrapped(field(1), trace_on(13)), on_surface); }, kNoBoundaryScope},
      {"a volume variation offers its volume, which no Trace accepts",
       [&] { return run(wrapped(field(1), trace_on(10)), in_body); }, kNoBoundaryScope},
  });
}

}  // namespace
}  // namespace zentar::schema::typing_test
