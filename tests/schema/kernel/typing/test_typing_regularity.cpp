#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/tensor.hpp"
#include "schema/kernel/typing/regularity.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using core::ScalarDomain;
using core::Ulid;

// Fields on a 3-d body (Domain 1) whose boundary is the wall (Domain 2).
enum FieldId : std::uint64_t {
  kH1 = 1,
  kSmooth = 2,
  kHDivVector = 3,
  kL2 = 4,
  kHCurlVector = 5,
  kH1Vector = 6,
  kHCurlGradient = 7,
  kL2Gradient = 8,
};
constexpr Ulid kWall{0, 2};

struct ByField final : RegularitySource {
  std::map<Ulid, SpatialRegularity> fields;
  SpatialRegularity symbol_spatial_regularity(ExprId, const ExprSymbol& symbol) const override {
    if (const auto* f = std::get_if<symbol::Field>(&symbol.value)) {
      if (auto it = fields.find(f->id); it != fields.end()) return it->second;
    }
    return SpatialRegularity::Unspecified;
  }
};

class TypingRegularity : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto body = volume(domain_id(1), 3);
    const core::ValueType vector = shaped(ScalarDomain::Real, none(), {3}, true);
    const core::ValueType tensor = shaped(ScalarDomain::Real, none(), {3, 3}, true);
    const std::vector<std::tuple<FieldId, core::ValueType, SpatialRegularity>> fields = {
        {kH1, real(), SpatialRegularity::H1},
        {kSmooth, real(), SpatialRegularity::Smooth},
        {kHDivVector, vector, SpatialRegularity::HDiv},
        {kL2, real(), SpatialRegularity::L2},
        {kHCurlVector, vector, SpatialRegularity::HCurl},
        {kH1Vector, vector, SpatialRegularity::H1},
        {kHCurlGradient, tensor, SpatialRegularity::HCurl},
        {kL2Gradient, tensor, SpatialRegularity::L2},
    };
    for (const auto& [id, type, regularity] : fields) {
      context.fields[Ulid{0, id}] = typed<R>(type, body);
      source.fields[Ulid{0, id}] = regularity;
    }
    context.domains[kWall] = boundary(domain_id(2), domain_id(1), 3);
  }

  // Types the graph, then renders its regularity failures ("ok" for none).
  std::string check(const std::function<ExprDag(GraphBuilder&)>& build) const {
    GraphBuilder g;
    auto typed_graph = type_expr_dag(build(g), {}, context, RootContract::Unchecked);
    if (!typed_graph || !*typed_graph) return "typing failed";
    const TypedExprDag<R>& graph = **typed_graph;
    auto failures = check_expression_regularity<R, core::Diagnostic>(
        graph.dag, std::span<const ExpressionType<R>>(graph.types), source);
    if (!failures) return "internal: " + failures.error().message;
    return *failures ? render_node_typing_errors(**failures) : std::string("ok");
  }

  static ExprId trace(GraphBuilder& g, ExprId value) {
    return g.push(ExprNode{expr::Trace{value, kWall}});
  }
  static ExprId normal(GraphBuilder& g, ExprId value) {
    return g.push(ExprNode{expr::NormalComponent{value, kWall}});
  }

  IdentityContext context;
  ByField source;
};

std::string fails(ExprId node, const char* error) {
  return "[Type { node_index: " + std::to_string(node) + ", error: " + error + " }]";
}

TEST_F(TypingRegularity, TracesAgainstAuthoredRegularity) {
  const auto trace_of = [&](FieldId field) {
    return check([&](GraphBuilder& g) { return g.finish({trace(g, g.field(field))}); });
  };
  EXPECT_EQ(trace_of(kH1), "ok");
  EXPECT_EQ(trace_of(kSmooth), "ok");
  EXPECT_EQ(trace_of(kHDivVector), fails(1, "TraceRegularityInsufficient"));
  EXPECT_EQ(trace_of(kL2), fails(1, "TraceRegularityInsufficient"));

  // No trace node: nothing is checked, whatever the regularity.
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId u = g.field(kL2);
              return g.finish({g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Sqrt, u}})});
            }),
            "ok");
  // Operations before the trace: x^0 and |H1| keep a trace, sqrt(smooth) and
  // H1 / L2 do not; a constant denominator keeps the numerator's.
  const auto traced = [&](auto operation) {
    return check([&](GraphBuilder& g) { return g.finish({trace(g, operation(g))}); });
  };
  EXPECT_EQ(traced([](GraphBuilder& g) {
              return g.push(ExprNode{expr::PowI{g.field(kL2), 0}});
            }),
            "ok");
  EXPECT_EQ(traced([](GraphBuilder& g) {
              return g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Abs, g.field(kH1)}});
            }),
            "ok");
  EXPECT_EQ(traced([](GraphBuilder& g) {
              return g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Sqrt, g.field(kSmooth)}});
            }),
            fails(2, "TraceRegularityInsufficient"));
  EXPECT_EQ(traced([](GraphBuilder& g) {
              const ExprId u = g.field(kH1);
              return g.push(ExprNode{expr::Div{u, g.constant(real())}});
            }),
            "ok");
  EXPECT_EQ(traced([](GraphBuilder& g) {
              const ExprId u = g.field(kH1);
              return g.push(ExprNode{expr::Div{u, g.field(kL2)}});
            }),
            fails(3, "TraceRegularityInsufficient"));
}

TEST_F(TypingRegularity, WeakNormalTraces) {
  // The normal trace of an H(div) Field is weak: it may be added to a full
  // trace and scaled by a smooth scalar, nothing else.
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId flux = normal(g, g.field(kHDivVector));
              return g.finish({g.push(ExprNode{expr::Add{flux, trace(g, g.field(kH1))}})});
            }),
            "ok");
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId flux = normal(g, g.field(kHDivVector));
              return g.finish({g.push(ExprNode{expr::Mul{flux, trace(g, g.field(kSmooth))}})});
            }),
            "ok");
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId flux = normal(g, g.field(kHDivVector));
              return g.finish({g.push(ExprNode{expr::Mul{flux, g.field(kL2)}})});
            }),
            fails(3, "WeakTraceOperationUnsupported"));
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId flux = normal(g, g.field(kHDivVector));
              return g.finish({g.push(ExprNode{expr::UnaryMath{UnaryMathFunction::Sin, flux}})});
            }),
            fails(2, "WeakTraceOperationUnsupported"));
  EXPECT_EQ(check([&](GraphBuilder& g) { return g.finish({normal(g, g.field(kH1Vector))}); }),
            "ok");
  EXPECT_EQ(check([&](GraphBuilder& g) { return g.finish({normal(g, g.field(kHCurlVector))}); }),
            fails(1, "TraceRegularityInsufficient"));
  // Two failing nodes are both reported, in id order.
  EXPECT_EQ(check([&](GraphBuilder& g) {
              const ExprId a = trace(g, g.field(kL2));
              const ExprId b = normal(g, g.field(kHCurlVector));
              return g.finish({a, b});
            }),
            "[Type { node_index: 1, error: TraceRegularityInsufficient }, Type { node_index: 3, "
            "error: TraceRegularityInsufficient }]");
}

PureOperatorDefinition scalar_definition(bool quadratic) {
  const PureValueClass real_class{std::nullopt, std::nullopt, core::DimExponents{},
                                  ScalarDomain::Real};
  PureCalculusBuilder b = new_pure_operator_builder(real_class, real_class).value();
  push_calculus_node(b, calculus::FormalComponent{0, {}}).value();
  const CalculusNodeId root = quadratic ? push_calculus_node(b, calculus::Mul{0, 0}).value()
                                        : push_calculus_node(b, calculus::Add{0, 0}).value();
  return finish_pure_operator_definition(std::move(b), root).value();
}

TEST_F(TypingRegularity, PureApplications) {
  const auto applied = [&](const PureOperatorDefinition& definition, FieldId field) {
    return check([&](GraphBuilder& g) {
      const ExprId u = g.field(field);
      return g.finish({trace(g, g.apply(definition, {u}))});
    });
  };
  EXPECT_EQ(applied(scalar_definition(false), kH1), "ok");
  EXPECT_EQ(applied(scalar_definition(true), kH1), fails(2, "TraceRegularityInsufficient"));
  EXPECT_EQ(applied(scalar_definition(true), kSmooth), "ok");

  // The curl of an H(curl) gradient has a normal trace; of an L2 one not.
  const PureOperatorDefinition curl = gradient_curl_operator(3, 1).value();
  const auto normal_of_curl = [&](FieldId field) {
    return check([&](GraphBuilder& g) {
      const ExprId a = g.field(field);
      return g.finish({normal(g, g.apply(curl, {a}))});
    });
  };
  EXPECT_EQ(normal_of_curl(kHCurlGradient), "ok");
  EXPECT_EQ(normal_of_curl(kL2Gradient), fails(2, "TraceRegularityInsufficient"));
}

}  // namespace
}  // namespace zentar::schema::typing_test
