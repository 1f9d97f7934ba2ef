#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "observable_fixture.hpp"
#include "program_fixture.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "sem/interpreter/observable_evaluation.hpp"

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
  // Observable 32 takes both limits from Parameters: 4 below, 3 above.
  b.parameter(4, real(0.5, length()));
  Expr g;
  const schema::ExprId integrand_32 = g.field(2);
  const schema::ExprId lower_32 = g.parameter(4);
  const schema::ExprId upper_32 = g.parameter(3);
  schema::ObservableReduction both = integral(5, 5);
  both.limits = std::pair{lower_32, upper_32};
  const RawId from_parameters =
      observable(b, 32, g.finish({integrand_32}), real_type(length()), std::move(both));
  b.depends(from_parameters, {fld(2), par(3), par(4)});
  b.connect(from_parameters, dom(5), EdgeKind::AppliesOn);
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

  // Each value is checked whole, lower first: its type, then whether it is
  // a real scalar. A value of the limit's type with no real component stands
  // for one that passes the first rule and fails the second.
  const std::string wrong_unit = "evaluated integral limit has the wrong coordinate unit or type";
  const std::string not_real = "integral limit requires a finite real scalar";
  const core::ValueLiteral metres_175 = real(1.75, length());
  const core::ValueLiteral no_real{real_type(length()), core::payload::Integers{{1}}};
  const core::ValueLiteral counted{integer_type(), core::payload::Integers{{1}}};
  const std::vector<std::pair<std::vector<core::ValueLiteral>, std::string>> cases = {
      {{real(0.5, length()), metres_175}, "(no failure)"},
      {{no_real, metres_175}, on(obs(32), not_real)},
      {{metres_175, no_real}, on(obs(32), not_real)},
      {{counted, metres_175}, on(obs(32), wrong_unit)},  // fails both rules
      {{no_real, real(1.75)}, on(obs(32), not_real)},
      {{real(0.5), no_real}, on(obs(32), wrong_unit)},
  };
  for (const auto& [values, expected] : cases) {
    EXPECT_EQ(failure(observable_integral_limits(
                  program, u(32),
                  symbols({{parameter_symbol(4), values[0]}, {parameter_symbol(3), values[1]}}))),
              expected);
  }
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
