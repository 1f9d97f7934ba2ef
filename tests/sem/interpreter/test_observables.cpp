#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "sem/interpreter/observable_evaluation.hpp"
#include "sem/program/observables.hpp"

namespace zentar::sem::testing {
namespace {

using schema::ObservableReductionKind;

RawId obs(std::uint64_t n) {
  return id(OntologyKind::Observable, n);
}

RawId observable(ProgramBuilder& b, std::uint64_t n, schema::ExprDag dag,
                 core::ValueType type = real_type(),
                 std::optional<schema::ObservableReduction> reduction = std::nullopt) {
  return b.define(schema::ObservableDefinition{std::move(dag), std::move(type),
                                               std::move(reduction), schema::ObservableId{u(n)}});
}

// Observables that each read the listed Observables, summed, and depend on
// exactly them; all are defined before any edge is drawn.
void readers(ProgramBuilder& b,
             const std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>>& nodes) {
  for (const auto& [n, reads] : nodes) {
    Expr e;
    schema::ExprId root = reads.empty() ? e.constant(real(1.0)) : e.observable(reads.front());
    for (std::size_t i = 1; i < reads.size(); ++i) root = e.plus(root, e.observable(reads[i]));
    observable(b, n, e.finish({root}));
  }
  for (const auto& [n, reads] : nodes) {
    for (std::uint64_t r : reads) b.depends(obs(n), {obs(r)});
  }
}
RawId reader(ProgramBuilder& b, std::uint64_t n, std::vector<std::uint64_t> reads = {}) {
  readers(b, {{n, std::move(reads)}});
  return obs(n);
}

schema::ObservableReduction integral(
    std::uint64_t input, std::uint64_t domain,
    ObservableReductionKind kind = ObservableReductionKind::VolumeIntegral) {
  return schema::ObservableReduction{kind, schema::DomainId{u(input)}, schema::DomainId{u(domain)},
                                     std::nullopt};
}

// Field 2 (dimensionless, continuum) on interval Domain 5, [lower, 2 m].
void spatial_field(ProgramBuilder& b, double lower = 0.0) {
  b.interval(5, lower, 2.0);
  const RawId continuum = b.define(graph::RepresentationDefinition{graph::RepresentationId{u(7)}});
  const RawId field = b.field(2);
  b.connect(field, dom(5), EdgeKind::DefinedOn);
  b.connect(field, continuum, EdgeKind::DefinedOn);
}

// The integral of Field 2 over Domain `domain` (which must hold 5), typed on 5.
RawId field_integral(ProgramBuilder& b, std::uint64_t n, std::uint64_t domain,
                     ObservableReductionKind kind = ObservableReductionKind::VolumeIntegral,
                     std::optional<std::uint64_t> applies_on = std::nullopt) {
  // A spherical shell of radius r has measure 4 pi r^2 dr.
  const int power = kind == ObservableReductionKind::SphericalVolumeIntegral ? 3 : 1;
  Expr e;
  const RawId node =
      observable(b, n, e.finish({e.field(2)}),
                 real_type(*core::dim_exponents_from_integers({0, power, 0, 0, 0, 0, 0})),
                 integral(5, domain, kind));
  b.depends(node, {fld(2)});
  b.connect(node, dom(applies_on.value_or(domain)), EdgeKind::AppliesOn);
  return node;
}

TEST(ObservableAdmission, Refusals) {
  const std::string cyclic =
      "Observable references must form an acyclic graph of live derived quantities";
  const std::string applies = "Observable AppliesOn must name exactly its integration Domain";
  const std::string spherical =
      "spherical volume measure requires one radial coordinate interval from zero to a positive "
      "radius";
  expect_refusals({
      {"chain and unrelated",
       [](ProgramBuilder& b) {
         readers(b, {{33, {}}, {32, {33}}, {31, {32}}, {34, {}}});
       },
       {}},
      {"self reference", [](ProgramBuilder& b) { reader(b, 30, {30}); }, {on(obs(30), cyclic)}},
      {"cycle and a referrer, least ULID",
       [](ProgramBuilder& b) {
         readers(b, {{33, {32}}, {32, {33}}, {31, {32}}});
       },
       {on(obs(31), cyclic)}},
      {"reference to an Observable outside the view",
       [](ProgramBuilder& b) {
         Expr e;
         b.outside(graph::op::DefineKernelNode(
             schema::ObservableDefinition{e.finish({e.constant(real(1.0))}), real_type(),
                                          std::nullopt, schema::ObservableId{u(40)}}));
         // 32 reads 40, which the view does not hold, so it has no
         // DependsOn edge that could match its expression.
         Expr f;
         observable(b, 32, f.finish({f.observable(40)}));
         readers(b, {{31, {}}, {33, {32}}});
       },
       {on(obs(32), cyclic),
        at(obs(32), 0, "expression symbol " + shown(obs(40)) + " is outside the selected ModelView",
           "ZT0303"),
        on(obs(32), "Observable dependencies differ from its retained expression symbols")}},
      {"declared type and output support",
       [](ProgramBuilder& b) {
         spatial_field(b);
         Expr e;
         b.depends(observable(b, 30, e.finish({e.field(2)})), {fld(2)});
         Expr f;
         b.parameter(3, real(1.0));
         b.depends(observable(b, 31, f.finish({f.parameter(3)}), real_type(length())), {par(3)});
       },
       {"error[ZT0302]: Observable value differs from its declared output support",
        "error[ZT0302]: Observable declared type differs from its expression and measure"}},
      {"instantaneous with AppliesOn",
       [](ProgramBuilder& b) {
         b.abstract(6);
         b.connect(reader(b, 30), dom(6), EdgeKind::AppliesOn);
       },
       {on(obs(30), applies)}},
      {"integral over its input, AppliesOn names the input",
       [](ProgramBuilder& b) {
         spatial_field(b);
         b.abstract(6);
         field_integral(b, 30, 6, ObservableReductionKind::VolumeIntegral, 5);
       },
       {on(obs(30), applies),
        "error[ZT0302]: Observable integral requires an admitted spatial Domain"}},
      {"two admitted DefinedOn Domains",
       [](ProgramBuilder& b) {
         b.interval(5);
         b.interval(6);
         const RawId node = reader(b, 30);
         b.connect(node, dom(5), EdgeKind::DefinedOn);
         b.connect(node, dom(6), EdgeKind::DefinedOn);
       },
       {on(obs(30), "Observable output requires at most one admitted Domain")}},
      {"spherical from zero",
       [](ProgramBuilder& b) {
         spatial_field(b);
         field_integral(b, 30, 5, ObservableReductionKind::SphericalVolumeIntegral);
       },
       {}},
      {"spherical from 0.5",
       [](ProgramBuilder& b) {
         spatial_field(b, 0.5);
         field_integral(b, 30, 5, ObservableReductionKind::SphericalVolumeIntegral);
       },
       {on(obs(30), spherical)}},
      {"event-side reads, reported once",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         Expr e;
         const auto pre = e.pre(2);
         const RawId node = observable(b, 30, e.finish({e.plus(pre, e.next(2))}));
         b.depends(node, {fld(2)});
       },
       {on(obs(30), "instantaneous Observable cannot read event-side symbols")}},
      {"dependencies miss a Field and name an extra Parameter",
       [](ProgramBuilder& b) {
         b.field(2);
         b.parameter(3, real(1.0));
         Expr e;
         const RawId node = observable(b, 30, e.finish({e.field(2)}));
         b.depends(node, {par(3)});
       },
       {on(obs(30), "Observable dependencies differ from its retained expression symbols")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing

namespace zentar::sem::testing {
namespace {

// Observable 30 integrates Field 2 over Domain 5 (its input); 31 reads
// Field 2 pointwise on Domain 5; 32 reads Parameter 3 on no Domain.
SemanticProgram selectable() {
  ProgramBuilder b;
  spatial_field(b);
  field_integral(b, 30, 5);
  Expr e;
  const RawId pointwise = observable(b, 31, e.finish({e.field(2)}));
  b.depends(pointwise, {fld(2)});
  b.connect(pointwise, dom(5), EdgeKind::DefinedOn);
  b.parameter(3, real(2.0));
  Expr f;
  b.depends(observable(b, 32, f.finish({f.parameter(3)})), {par(3)});
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

TEST(TypedObservableSelection, ScopeFollowsTheMeasureOrTheOutput) {
  const SemanticProgram program = selectable();
  const DomainSupport& interval = program.domain_supports.at(dom(5));
  // The integral is typed on its input Domain, the pointwise Observable on
  // its output Domain, the Parameter reader on none.
  const std::vector<std::pair<std::uint64_t, std::optional<DomainSupport>>> cases = {
      {30, interval}, {31, interval}, {32, std::nullopt}};
  for (const auto& [n, support] : cases) {
    auto typed = select_typed_observable(program, u(n));
    ASSERT_TRUE(typed.has_value()) << rendered(typed.error()).front();
    EXPECT_EQ(typed->types.at(typed->dag.roots().front()).support, support) << n;
  }
}

TEST(TypedObservableSelection, Refusals) {
  SemanticProgram program = selectable();
  const std::string outside = "Observable is outside the selected Model";
  EXPECT_EQ(rendered(select_typed_observable(program, u(3)).error()),
            std::vector{on(obs(3), outside)});
  EXPECT_EQ(rendered(select_typed_observable(program, u(99)).error()),
            std::vector{on(obs(99), outside)});
  // The integral is checked again on selection, against the supports the
  // program holds now.
  program.domain_supports.erase(dom(5));
  EXPECT_EQ(rendered(select_typed_observable(program, u(30)).error()),
            std::vector<std::string>{
                "error[ZT0302]: Observable integral requires an admitted spatial Domain"});
}

}  // namespace
}  // namespace zentar::sem::testing

// ---- Evaluation of Observables and Relations at caller-supplied values ----

namespace zentar::sem::testing {
namespace {

// Symbol values from a fixed table; symbols not in it are unbound.
class TableSymbols final : public SymbolValueSource {
 public:
  explicit TableSymbols(std::vector<std::pair<schema::ExprSymbol, core::ValueLiteral>> entries)
      : entries_(std::move(entries)) {}
  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override {
    for (const auto& [key, value] : entries_) {
      if (key == symbol) return value;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<schema::ExprSymbol, core::ValueLiteral>> entries_;
};

std::shared_ptr<SymbolValueSource> symbols(
    std::vector<std::pair<schema::ExprSymbol, core::ValueLiteral>> entries = {}) {
  return std::make_shared<TableSymbols>(std::move(entries));
}
schema::ExprSymbol field_symbol(std::uint64_t n) {
  return {schema::symbol::Field{u(n)}};
}
schema::ExprSymbol parameter_symbol(std::uint64_t n) {
  return {schema::symbol::Parameter{u(n)}};
}

// A point on interval Domain 5 at x (metres).
EvaluationPoint on_interval(double x, std::uint64_t support = 5) {
  return EvaluationPoint{u(support), {PointCoordinate{dom(5), 0, x, length()}}, PointSide::None};
}

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? std::string("(no failure)") : core::display_diagnostic(result.error());
}

TEST(ObservableEvaluation, InstantaneousValuesAndRefusals) {
  const SemanticProgram program = selectable();
  const EvaluationPoint point = on_interval(1.0);
  // Without a DefinedOn Domain the value comes from the caller's source, with
  // or without a point.
  for (const EvaluationPoint* at : {static_cast<const EvaluationPoint*>(nullptr), &point}) {
    auto value = evaluate_instantaneous_observable(program, u(32), at,
                                                   symbols({{parameter_symbol(3), real(2.5)}}));
    ASSERT_TRUE(value.has_value()) << failure(value);
    EXPECT_EQ(core::literal_real_quantity(*value)->value, 2.5);
  }
  const EvaluationPoint elsewhere = on_interval(1.0, 6);
  const std::string output = "point evaluation requires the exact Observable output support";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {failure(evaluate_instantaneous_observable(program, u(32), nullptr, symbols())),
       // The evaluator places a refusal of the guard at the symbol's node.
       at(obs(32), 0, "Observable input is unavailable: Parameter(" + core::ulid_text(u(3)) + ")")},
      {failure(evaluate_instantaneous_observable(program, u(31), nullptr,
                                                 symbols({{field_symbol(2), real(1.0)}}))),
       on(obs(31), output)},
      {failure(evaluate_instantaneous_observable(program, u(31), &point,
                                                 symbols({{field_symbol(2), real(1.0)}}))),
       at(obs(31), 0, "point evaluation of a spatial Field requires an admitted reconstruction")},
      {failure(evaluate_instantaneous_observable(program, u(30), nullptr, symbols())),
       on(obs(30), "finite evaluation cannot perform spatial quadrature")},
      {failure(evaluate_instantaneous_observable(program, u(3), nullptr, symbols())),
       on(obs(3), "Observable is outside the selected Model")},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
  EXPECT_NE(failure(evaluate_instantaneous_observable(program, u(31), &elsewhere, symbols())),
            "(no failure)");
}

TEST(ObservableEvaluation, DensityAtAPointOfTheInputDomain) {
  const SemanticProgram program = selectable();
  auto density = evaluate_observable_density(program, u(30), on_interval(0.5),
                                             symbols({{field_symbol(2), real(4.0)}}));
  ASSERT_TRUE(density.has_value()) << failure(density);
  EXPECT_EQ(core::literal_real_quantity(*density)->value, 4.0);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {failure(evaluate_observable_density(program, u(32), on_interval(0.5, 9), symbols())),
       on(obs(32), "density evaluation requires an integral Observable")},
      {failure(evaluate_observable_density(program, u(30), on_interval(0.5, 9), symbols())),
       on(obs(30), "density point requires the exact integral input support")},
      {failure(evaluate_observable_density(program, u(99), on_interval(0.5), symbols())),
       on(obs(99), "density requires an exact retained Observable")},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(ObservableEvaluation, IntegralLimits) {
  ProgramBuilder b;
  spatial_field(b);
  b.parameter(3, real(1.5, length()));
  Expr e;
  const schema::ExprId integrand = e.field(2);
  const schema::ExprId lower = e.constant(real(0.25, length()));
  const schema::ExprId upper = e.parameter(3);
  schema::ObservableReduction reduction = integral(5, 5);
  reduction.limits = std::pair{lower, upper};
  const RawId limited =
      observable(b, 30, e.finish({integrand}), real_type(length()), std::move(reduction));
  b.depends(limited, {fld(2), par(3)});
  b.connect(limited, dom(5), EdgeKind::AppliesOn);
  field_integral(b, 31, 5);
  auto admitted = b.admit();
  ASSERT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
  const SemanticProgram& program = *admitted;

  auto limits = observable_integral_limits(program, u(30),
                                           symbols({{parameter_symbol(3), real(1.75, length())}}));
  ASSERT_TRUE(limits.has_value()) << failure(limits);
  ASSERT_TRUE(limits->has_value());
  EXPECT_EQ((*limits)->first.value, 0.25);
  EXPECT_EQ((*limits)->second.value, 1.75);
  EXPECT_EQ((*limits)->second.dim, length());

  // No limits, and nothing evaluated, for an integral without them.
  auto none = observable_integral_limits(program, u(31), symbols());
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  EXPECT_EQ(failure(observable_integral_limits(program, u(30),
                                               symbols({{parameter_symbol(3), real(1.75)}}))),
            on(obs(30), "evaluated integral limit has the wrong coordinate unit or type"));
  EXPECT_EQ(failure(observable_integral_limits(program, u(2), symbols())),
            on(obs(2), "integral limits require an exact retained Observable"));
}

TEST(RelationCandidates, EvaluatesWithCandidatesAndDefinedParameters) {
  ProgramBuilder b;
  b.interval(5, 0.0, 2.0);
  b.field(2);
  b.parameter(3, real(2.0));
  Expr e;
  const schema::ExprId left = e.field(2);
  const schema::ExprId right = e.parameter(3);
  const RawId relation = b.relation(40, e.finish({left, right}));
  b.depends(relation, {fld(2), par(3)});
  b.activate(41, relation);
  Expr f;
  const RawId spatial = observable(b, 31, f.finish({f.parameter(3)}));
  b.depends(spatial, {par(3)});
  b.connect(spatial, dom(5), EdgeKind::DefinedOn);
  auto admitted = b.admit();
  ASSERT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
  const SemanticProgram& program = *admitted;

  const auto values_of = [](const core::Expected<std::vector<core::ValueLiteral>>& result) {
    std::vector<double> out;
    if (result) {
      for (const core::ValueLiteral& v : *result)
        out.push_back(core::literal_real_quantity(v)->value);
    }
    return out;
  };
  const std::vector<OperandCandidate> field = {{u(2), real(5.0)}};
  EXPECT_EQ(values_of(evaluate_relation_at_candidates(program, u(40), field, {}, {})),
            (std::vector<double>{5.0, 2.0}));
  const std::vector<OperandCandidate> parameter = {{u(3), real(7.0)}};
  EXPECT_EQ(values_of(evaluate_relation_at_candidates(program, u(40), field, parameter, {})),
            (std::vector<double>{5.0, 7.0}));

  const std::vector<OperandCandidate> twice = {{u(2), real(5.0)}, {u(2), real(5.0)}};
  const std::vector<OperandCandidate> foreign = {{u(3), real(5.0)}};
  const std::vector<OperandCandidate> wrong_unit = {{u(3), real(5.0, length())}};
  const std::vector<OperandCandidate> spatial_candidate = {{u(31), real(1.0)}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {failure(evaluate_relation_at_candidates(program, u(31), field, {}, {})),
       on(rel(31), "original operands require an exact retained Relation")},
      {failure(evaluate_relation_at_candidates(program, u(40), twice, {}, {})),
       on(fld(2), "operand candidates repeat one exact Field")},
      {failure(evaluate_relation_at_candidates(program, u(40), foreign, {}, {})),
       on(fld(3), "operand candidate Field is outside this Model")},
      {failure(evaluate_relation_at_candidates(program, u(40), field, wrong_unit, {})),
       on(par(3), "operand candidate differs from the exact Parameter type")},
      {failure(evaluate_relation_at_candidates(program, u(40), field, {}, spatial_candidate)),
       on(id(OntologyKind::Observable, 31),
          "operand candidate cannot erase an Observable output support")},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
  // Without a Field candidate the evaluator reports the unbound Field.
  EXPECT_NE(failure(evaluate_relation_at_candidates(program, u(40), {}, {}, {}))
                .find("no reference-execution value is available for Field("),
            std::string::npos);
}

}  // namespace
}  // namespace zentar::sem::testing
