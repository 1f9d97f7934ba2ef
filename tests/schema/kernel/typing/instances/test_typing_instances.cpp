#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "schema/kernel/typing/instances/formulation_resolvers.hpp"
#include "schema/kernel/typing/instances/numeric_contexts.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::OntologyKind;
using core::Ulid;

R key(OntologyKind kind, std::uint64_t n) {
  return R{kind, Ulid{0, n}};
}

// A small admitted program, searched linearly. Edges keep their stored
// order; `defined_on` marks the DefinedOn ones.
class Program final : public AdmittedProgramView {
 public:
  struct Edge {
    R source;
    R target;
    bool defined_on = true;
  };
  std::vector<std::pair<R, AdmittedProgramNode>> nodes;
  std::vector<std::pair<R, ExpressionSupport<R>>> supports;
  std::vector<Edge> edges;

  std::optional<AdmittedProgramNode> node(const R& id) const override {
    for (const auto& [k, node] : nodes) {
      if (k == id) return node;
    }
    return std::nullopt;
  }
  std::optional<ExpressionSupport<R>> domain_support(const R& domain) const override {
    for (const auto& [k, support] : supports) {
      if (k == domain) return support;
    }
    return std::nullopt;
  }
  std::optional<R> first_defined_on_target(const R& source) const override {
    for (const Edge& edge : edges) {
      if (edge.defined_on && edge.source == source) return edge.target;
    }
    return std::nullopt;
  }
};

ExpressionSupport<R> volume10() {
  return volume(domain_id(10), 3);
}
ExpressionSupport<R> volume11() {
  return volume(domain_id(11), 2);
}

// Field 1 (a length) and Field 3 live on Domain 10 (Field 3 is first
// applied on Domain 11); Field 4 is "defined on" a Parameter, Field 5 on a
// Domain without support, Field 6 on nothing. Parameter 2 is a time.
Program model() {
  Program p;
  const auto add = [&p](R k, std::optional<core::ValueType> type) {
    p.nodes.emplace_back(k, AdmittedProgramNode{k.kind, std::move(type)});
  };
  add(key(OntologyKind::Field, 1), real(length()));
  add(key(OntologyKind::Parameter, 2), real(time()));
  add(key(OntologyKind::Field, 3), real());
  add(key(OntologyKind::Field, 4), real());
  add(key(OntologyKind::Field, 5), real());
  add(key(OntologyKind::Field, 6), integer());
  add(domain_id(10), std::nullopt);
  add(domain_id(11), std::nullopt);
  add(domain_id(12), std::nullopt);
  p.supports = {{domain_id(10), volume10()}, {domain_id(11), volume11()}};
  p.edges = {{key(OntologyKind::Field, 1), domain_id(10)},
             {key(OntologyKind::Field, 3), domain_id(11), false},
             {key(OntologyKind::Field, 3), domain_id(10)},
             {key(OntologyKind::Field, 4), key(OntologyKind::Parameter, 2)},
             {key(OntologyKind::Field, 5), domain_id(12)}};
  return p;
}

ExprSymbol field(std::uint64_t n) {
  return ExprSymbol{symbol::Field{Ulid{0, n}}};
}
ExprSymbol parameter(std::uint64_t n) {
  return ExprSymbol{symbol::Parameter{Ulid{0, n}}};
}
ExprSymbol coordinate(std::uint64_t support, std::uint64_t factor, std::uint64_t axis) {
  return ExprSymbol{symbol::Coordinate{Ulid{0, support}, Ulid{0, factor}, axis}};
}

// "code: message", or the rendered type of the first root.
template <class D>
std::string outcome_text(const core::Expected<TypedExprDag<D>>& outcome) {
  if (!outcome) {
    return std::string(outcome.error().code.text()) + ": " + outcome.error().message;
  }
  return render_expression_type(outcome->types[outcome->dag.roots().front()]);
}
template <class D>
std::string type_text(const ExpressionType<D>& type) {
  return render_expression_type(type);
}

ExprDag symbol_graph(ExprSymbol s) {
  GraphBuilder g;
  return g.finish({g.symbol(std::move(s))});
}
// -s, so that the symbol has a user that must stay silent.
ExprDag negated(ExprSymbol s) {
  GraphBuilder g;
  const ExprId id = g.symbol(std::move(s));
  return g.finish({g.push(ExprNode{expr::Neg{id}})});
}
ExprDag constant_graph(core::ValueType type) {
  GraphBuilder g;
  return g.finish({g.constant(std::move(type))});
}
ExprDag traced(ExprSymbol s) {
  GraphBuilder g;
  const ExprId id = g.symbol(std::move(s));
  return g.finish({g.push(ExprNode{expr::Trace{id, Ulid{0, 10}}})});
}
ExprDag compared_parameters() {
  GraphBuilder g;
  const ExprId a = g.symbol(parameter(2));
  const ExprId b = g.symbol(parameter(2));
  return g.finish({g.push(ExprNode{expr::Compare{Comparison::Less, a, b}})});
}

std::string diagnostic_record(std::string_view code, std::string_view message) {
  return "Diagnostic { severity: Error, code: \"" + std::string(code) + "\", message: \"" +
         std::string(message) + "\", details: None }";
}

TEST(TypingInstances, FiniteParameterIrRefusesEverySymbolAndNonNumericRoots) {
  const core::Span span{"src/a.znt", 4, 9};
  const std::string prefix = "ZT0603: finite Parameter IR typing failed: ";
  const std::vector<std::tuple<std::string, ExprDag, std::string>> cases = {
      {"real constant", constant_graph(real(length())), type_text(typed<U>(real(length())))},
      {"complex constant", constant_graph(complex()), type_text(typed<U>(complex()))},
      {"Field used by a negation", negated(field(1)),
       prefix + "[Symbol { node_index: 0, symbol: Field(00000000000000000000000001), error: () }]"},
      {"Time", symbol_graph(ExprSymbol{symbol::Time{}}),
       prefix + "[Symbol { node_index: 0, symbol: Time, error: () }]"},
      {"integer root", constant_graph(integer()),
       prefix + "[Type { node_index: 0, error: ScalarDomainMismatch }]"},
      {"Trace over a constant",
       [] {
         GraphBuilder g;
         const ExprId c = g.constant(real());
         return g.finish({g.push(ExprNode{expr::Trace{c, Ulid{0, 10}}})});
       }(),
       prefix + "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]"},
  };
  for (const auto& [name, dag, expected] : cases) {
    SCOPED_TRACE(name);
    auto outcome = type_finite_parameter_ir(dag, span);
    EXPECT_EQ(outcome_text(outcome), expected);
    if (!outcome) {
      ASSERT_NE(outcome.error().source_span(), nullptr);
      EXPECT_EQ(*outcome.error().source_span(), span);
    }
  }
}

// The same graphs typed as a finite expression and as original operands:
// the symbol rule is shared, the roots are checked only in the first.
TEST(TypingInstances, FiniteNumericalContexts) {
  const Program program = model();
  const std::string expression_symbol =
      diagnostic_record("ZT0807", "finite coordinate references an unavailable Model symbol");
  const std::string operand_symbol =
      diagnostic_record("ZT0807", "finite expression symbol is outside the admitted Model");
  const auto symbol_failure = [&](std::string rendered_symbol, const std::string& record) {
    return "[Symbol { node_index: 0, symbol: " + rendered_symbol + ", error: " + record + " }]";
  };
  const std::string field1 = "00000000000000000000000001";
  struct Case {
    std::string name;
    ExprDag dag;
    std::string expression;  // outcome of finite expression typing
    std::string operand;     // outcome of finite original operand typing
  };
  const std::string expression_failed = "ZT0807: finite expression typing failed: ";
  const std::string operand_failed = "ZT0807: finite original operand typing failed: ";
  const std::vector<Case> cases = {
      {"Parameter", symbol_graph(parameter(2)), type_text(typed<R>(real(time()))),
       type_text(typed<R>(real(time())))},
      {"Field on a Domain is invariant", negated(field(1)), type_text(typed<R>(real(length()))),
       type_text(typed<R>(real(length())))},
      {"Derivative of a known Field", negated(ExprSymbol{symbol::Derivative{Ulid{0, 1}, 1}}),
       expression_failed + symbol_failure("Derivative(" + field1 + ", 1)", expression_symbol),
       operand_failed + symbol_failure("Derivative(" + field1 + ", 1)", operand_symbol)},
      {"Pre of a known Field", symbol_graph(ExprSymbol{symbol::Pre{Ulid{0, 1}}}),
       expression_failed + symbol_failure("Pre(" + field1 + ")", expression_symbol),
       operand_failed + symbol_failure("Pre(" + field1 + ")", operand_symbol)},
      {"Time", symbol_graph(ExprSymbol{symbol::Time{}}),
       expression_failed + symbol_failure("Time", expression_symbol),
       operand_failed + symbol_failure("Time", operand_symbol)},
      {"Parameter symbol naming a Field", symbol_graph(parameter(1)),
       expression_failed + symbol_failure("Parameter(" + field1 + ")", expression_symbol),
       operand_failed + symbol_failure("Parameter(" + field1 + ")", operand_symbol)},
      {"unknown Field", symbol_graph(field(9)),
       expression_failed + symbol_failure("Field(00000000000000000000000009)", expression_symbol),
       operand_failed + symbol_failure("Field(00000000000000000000000009)", operand_symbol)},
      {"Boolean root", compared_parameters(),
       expression_failed + "[Type { node_index: 2, error: ScalarDomainMismatch }]",
       type_text(typed<R>(boolean()))},
      {"Integer root", symbol_graph(field(6)),
       expression_failed + "[Type { node_index: 0, error: ScalarDomainMismatch }]",
       type_text(typed<R>(integer()))},
      {"Trace over a typed Parameter", traced(parameter(2)),
       expression_failed + "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]",
       operand_failed + "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_text(type_finite_expression(program, c.dag)), c.expression);
    EXPECT_EQ(outcome_text(type_finite_original_operands(program, c.dag)), c.operand);
  }
}

// A root on a support cannot arise from these symbols, so the residual check
// is shown through the context and the driver directly.
TEST(TypingInstances, FiniteExpressionRootOnASupportIsAResidualMismatch) {
  const Program program = model();
  struct OnVolume {
    using Domain = R;
    using SymbolError = core::Diagnostic;
    FiniteExpressionTypingContext base;
    std::expected<ExpressionType<R>, core::Diagnostic> type_symbol(const ExprSymbol& s) const {
      auto type = base.type_symbol(s);
      if (type) type->support = volume10();
      return type;
    }
    std::optional<ExpressionSupport<R>> domain_support(const Ulid& d) const {
      return base.domain_support(d);
    }
  } context{FiniteExpressionTypingContext(program)};
  auto outcome = type_expr_dag(symbol_graph(parameter(2)), std::nullopt, context,
                               RootContract::ScopedNumericResiduals);
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  ASSERT_EQ(outcome->error().size(), 1U);
  const auto* error =
      std::get_if<NodeTypingError<R, core::Diagnostic>::Type>(&outcome->error().front().value);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->error.residual(), nullptr);
  EXPECT_EQ(error->error.residual()->residual, std::optional(volume10()));
  EXPECT_EQ(error->error.residual()->relation, std::nullopt);
}

TEST(TypingInstances, HarmonicCoefficientSymbolRule) {
  const Program program = model();
  const std::string typed_length = type_text(typed<R>(real(length()), std::optional(volume10())));
  const std::vector<
      std::tuple<std::string, ExprSymbol, std::optional<ExpressionSupport<R>>, std::string>>
      cases = {
          {"coordinate of its own support", coordinate(10, 10, 2), volume10(), typed_length},
          {"axis equal to the axis count", coordinate(10, 10, 3), volume10(),
           "harmonic coefficient has an invalid coordinate factor or axis"},
          {"factor the support does not hold", coordinate(10, 11, 0), volume10(),
           "harmonic coefficient has an invalid coordinate factor or axis"},
          {"Field", field(1), volume10(), "harmonic coefficient retains an unsupported dependency"},
          {"Time", ExprSymbol{symbol::Time{}}, volume10(),
           "harmonic coefficient retains an unsupported dependency"},
          {"Domain without support", coordinate(12, 12, 0), volume10(),
           "harmonic coefficient has a foreign coordinate support"},
          {"another Domain's coordinate", coordinate(11, 11, 0), volume10(),
           "harmonic coefficient coordinate differs from its original input support"},
          {"no original input support", coordinate(10, 10, 0), std::nullopt,
           "harmonic coefficient coordinate differs from its original input support"},
      };
  for (const auto& [name, s, original, expected] : cases) {
    SCOPED_TRACE(name);
    const HarmonicCoefficientTypingContext context(program, original);
    auto type = context.type_symbol(s);
    EXPECT_EQ(type ? type_text(*type) : type.error().message, expected);
    if (!type) {
      EXPECT_EQ(type.error().code.text(), "ZT0801");
    }
    // The caller keeps only its own fixed diagnostic.
    EXPECT_EQ(outcome_text(type_harmonic_coefficient(program, negated(s), original)),
              type ? typed_length
                   : "ZT0801: harmonic coefficient has incompatible dimensions, scalar domains "
                     "or exact support");
  }
}

TEST(TypingInstances, HarmonicCoefficientHasNoBoundaryScope) {
  const Program program = model();
  const ExprDag dag = traced(coordinate(10, 10, 0));
  auto outcome =
      type_expr_dag(ExprDag(dag), std::optional(volume10()),
                    HarmonicCoefficientTypingContext(program, volume10()), RootContract::Unchecked);
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(render_node_typing_errors(outcome->error()),
            "[Type { node_index: 1, error: BoundaryOperatorRequiresBoundaryScope }]");
  EXPECT_EQ(outcome_text(type_harmonic_coefficient(program, dag, volume10())),
            "ZT0801: harmonic coefficient has incompatible dimensions, scalar domains or exact "
            "support");
}

TEST(TypingInstances, SymbolResolver) {
  const Program program = model();
  const AdmittedModelSymbolResolver resolver(program);
  const std::string not_live =
      "ZT0801: authored form coefficient or argument is not a live Field or Parameter";
  const std::string no_trace =
      "ZT0801: Field trace requires a live symbol and its exact admitted support";
  const auto text = [](const auto& result) -> std::string {
    if (!result) return std::string(result.error().code.text()) + ": " + result.error().message;
    if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, core::ValueType>) {
      return type_text(typed<R>(*result));
    } else {
      return type_text(*result);
    }
  };
  // (name, node, value type outcome, type outcome)
  const std::vector<std::tuple<std::string, R, std::string, std::string>> cases = {
      {"Parameter", key(OntologyKind::Parameter, 2), type_text(typed<R>(real(time()))),
       type_text(typed<R>(real(time())))},
      {"Field defined on a Domain", key(OntologyKind::Field, 1),
       type_text(typed<R>(real(length()))),
       type_text(typed<R>(real(length()), std::optional(volume10())))},
      {"first DefinedOn edge after an AppliesOn edge", key(OntologyKind::Field, 3),
       type_text(typed<R>(real())), type_text(typed<R>(real(), std::optional(volume10())))},
      {"Field without DefinedOn edge", key(OntologyKind::Field, 6), type_text(typed<R>(integer())),
       type_text(typed<R>(integer()))},
      {"DefinedOn a node that is not a Domain", key(OntologyKind::Field, 4),
       type_text(typed<R>(real())), no_trace},
      {"DefinedOn a Domain without support", key(OntologyKind::Field, 5),
       type_text(typed<R>(real())), no_trace},
      {"missing Field", key(OntologyKind::Field, 9), not_live, no_trace},
      {"Field looked up as a Parameter", key(OntologyKind::Parameter, 1), not_live, no_trace},
      {"Domain", domain_id(10), not_live, no_trace},
  };
  for (const auto& [name, node, value_type, type] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(text(resolver.field_or_parameter_value_type(node)), value_type);
    EXPECT_EQ(text(resolver.field_or_parameter_type(node)), type);
  }
}

TEST(TypingInstances, SupportResolverAnswersBothQuestionsAlike) {
  const Program program = model();
  const AdmittedModelSupportResolver resolver(program);
  const FormulationSupportResolver& as_interface = resolver;
  for (const auto& [domain, expected] :
       std::vector<std::pair<std::uint64_t, std::optional<ExpressionSupport<R>>>>{
           {10, volume10()}, {11, volume11()}, {12, std::nullopt}, {1, std::nullopt}}) {
    SCOPED_TRACE(domain);
    for (const auto& result : {as_interface.form_domain_support(Ulid{0, domain}),
                               as_interface.trace_domain_support(Ulid{0, domain})}) {
      if (expected) {
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, *expected);
      } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(
            result.error(),
            core::new_error_diagnostic(
                "ZT0801", "Field trace requires a live symbol and its exact admitted support"));
      }
    }
  }
}

}  // namespace
}  // namespace zentar::schema::typing_test
