// Fresh initialization and the initial regularity of its accepted point.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/interpreter/initial_regularity.hpp"
#include "sem/interpreter/initialization.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

template <class T>
std::string failure(const core::ExpectedMany<T>& result) {
  return result ? std::string("success") : rendered(result.error()).front();
}
std::string failure(const core::Expected<void>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

double number(const core::ValueLiteral& literal) {
  return (*core::literal_floating_components(literal))[0].first;
}

ReferenceConfig config() {
  return *default_reference_config(1.0, 0.1);
}

schema::ExprId seconds(Expr& e, schema::ExprId rate) {
  return e.mul(rate, e.constant(real(1.0, time_dim())));
}

// State x (Field 1) with x' = -x, the algebraic y (Field 2) with y^3 + y = x,
// and the initial Relation x = 2.
void decay(ProgramBuilder& b, double x0 = 2.0) {
  b.field(1, real_type(), true);
  b.field(2, real_type());
  Expr e;
  b.depends(b.relation(10, e.finish({seconds(e, e.rate(1)),
                                     e.add(schema::ExprNode{schema::expr::Neg{e.field(1)}})})),
            {fld(1)});
  b.activate(110, rel(10));
  Expr a;
  const schema::ExprId y = a.field(2);
  b.depends(b.relation(12, a.finish({a.plus(a.add(schema::ExprNode{schema::expr::PowI{y, 3}}), y),
                                     a.field(1)})),
            {fld(1), fld(2)});
  b.activate(112, rel(12));
  Expr i;
  b.depends(b.relation(11, i.finish({i.field(1), i.constant(real(x0))}), true), {fld(1)});
}

TEST(FreshInitialization, SolvesStatesRatesAndAlgebraicFields) {
  ProgramBuilder b;
  decay(b);
  const auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
  const auto state = fresh_initialization(*program, config(), 0.0);
  ASSERT_TRUE(state.has_value()) << failure(state);
  // x = 2 from the initial Relation, x' = -2 /s, and y = 1 since 1 + 1 = 2.
  EXPECT_NEAR(number(state->field_values.at(fld(1))), 2.0, 1e-12);
  EXPECT_NEAR(number(state->field_values.at(fld(2))), 1.0, 1e-12);
  const core::ValueLiteral& rate = state->derivative_values.at(DerivativeKey{fld(1), 1});
  EXPECT_EQ(rate.value_type, real_type(per_time({})));
  EXPECT_NEAR(number(rate), -2.0, 1e-12);
}

TEST(FreshInitialization, InitialTimeMustBeFiniteAndNonNegative) {
  ProgramBuilder b;
  decay(b);
  const auto program = b.admit();
  ASSERT_TRUE(program.has_value());
  const auto refused = [](const std::string& time) {
    return "error[ZT0302]: initial time must be finite and non-negative (at "
           "execution.reference.t=" +
           time + ")";
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "success"},
      {1e308, "success"},
      {-0.0, refused("-0.00000000000000000")},
      {-1.0, refused("-1.00000000000000000")},
      {inf, refused("inf")},
      {-inf, refused("-inf")},
      {std::nan(""), refused("NaN")},
  };
  for (const auto& [time, expected] : cases)
    EXPECT_EQ(failure(fresh_initialization(*program, config(), time)), expected) << time;

  ReferenceConfig bad = config();
  bad.max_step = -1.0;
  EXPECT_NE(failure(fresh_initialization(*program, bad, 0.0)).find("error[ZT0501]"),
            std::string::npos);
}

TEST(FreshInitialization, SolvingCoreRefusals) {
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    std::string expected;
  };
  const std::string at_zero = " (at execution.initialization.t=0.00000000000000000)";
  const std::vector<Case> cases = {
      {"no initial value: one equation for x and x'",
       [](ProgramBuilder& b) {
         b.field(1, real_type(), true);
         Expr e;
         b.depends(b.relation(10, e.finish({seconds(e, e.rate(1)), e.field(1)})), {fld(1)});
         b.activate(110, rel(10));
       },
       "error[ZT0503]: executable-kernel v0 requires a square implicit system; found 1 "
       "equations and 2 unknowns" +
           at_zero},
      {"second derivative: x, x' and x'' for two equations",
       [](ProgramBuilder& b) {
         b.field(1, real_type(), true);
         Expr e;
         const schema::ExprId acceleration = e.symbol({schema::symbol::Derivative{u(1), 2}});
         const schema::ExprId s2 =
             e.constant(real(1.0, *core::dim_exponents_product(time_dim(), time_dim())));
         b.depends(b.relation(10, e.finish({e.mul(acceleration, s2), e.field(1)})), {fld(1)});
         b.activate(110, rel(10));
         Expr i;
         b.depends(b.relation(11, i.finish({i.field(1), i.constant(real(1.0))}), true), {fld(1)});
       },
       "error[ZT0503]: executable-kernel v0 requires a square implicit system; found 2 "
       "equations and 3 unknowns" +
           at_zero},
      {"Newton converges where the exact Jacobian is singular: y^3 = 0",
       [](ProgramBuilder& b) {
         b.field(2, real_type());
         Expr a;
         const schema::ExprId y = a.field(2);
         b.depends(b.relation(12, a.finish({a.add(schema::ExprNode{schema::expr::PowI{y, 3}}),
                                            a.constant(real(0.0))})),
                   {fld(2)});
         b.activate(112, rel(12));
       },
       "error[ZT0504]: initial Jacobian is singular at the accepted point (Operator IR "
       "automatic differentiation)" +
           at_zero},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    c.build(b);
    const auto program = b.admit();
    ASSERT_TRUE(program.has_value()) << c.name << ": " << rendered(program.error()).front();
    const auto plan = plan_reference_execution(*program, ReferenceMode::Initialization);
    ASSERT_TRUE(plan.has_value()) << c.name;
    ReferenceValues values = *initial_reference_values(*program, *plan);
    EXPECT_EQ(failure(initialize_reference_values(*program, *plan, values, config(), 0.0)),
              c.expected)
        << c.name;
  }
}

TEST(InitialRegularity, TheJacobianMustBeTheAdmittedSquareSolve) {
  ProgramBuilder b;
  decay(b);
  const auto program = b.admit();
  ASSERT_TRUE(program.has_value());
  const auto plan = *plan_reference_execution(*program, ReferenceMode::Initialization);
  const ReferenceValues values = *initial_reference_values(*program, plan);
  const std::vector<NumericalUnknown> unknowns = {unknown::FieldVariable{fld(1)},
                                                  unknown::FieldVariable{fld(2)},
                                                  unknown::FieldDerivative{fld(1), 1}};
  const std::vector<double> point{2.0, 1.0, -2.0};
  const graph::RawIdSet relations = active_relations(plan);
  const auto analyze = [&](std::vector<double> coordinates,
                           std::vector<ScalarDescriptorTangent> tangents) {
    return failure(analyze_initial_regularity(
        *program, plan, values, AcceptedSolve{unknowns, 0.0, coordinates}, relations, tangents, {},
        reference_graph_path("initialization", 0.0)));
  };
  EXPECT_EQ(analyze(point, {}), "success");
  // y^3 + y has slope 3y^2 + 1, never zero; the rows stay regular anywhere.
  EXPECT_EQ(analyze({2.0, 0.0, -2.0}, {}), "success");
  // A tangent row makes four rows for three coordinates.
  EXPECT_EQ(analyze(point, {ScalarDescriptorTangent{{{fld(1), 1.0}}, 0.0}}),
            "error[ZT0302]: initial Jacobian differs from the admitted square solve (at "
            "execution.reference.t=0.00000000000000000)");
  // No unknowns: nothing to prove.
  EXPECT_EQ(failure(analyze_initial_regularity(*program, plan, values, AcceptedSolve{}, relations,
                                               {}, {}, {})),
            "success");
}

TEST(InitialRegularity, BlockInputsNameTheirUnknowns) {
  const RawId port{OntologyKind::Port, u(7)}, driver{OntologyKind::Port, u(8)};
  const std::vector<NumericalUnknown> slots = {
      unknown::FieldVariable{fld(1)}, unknown::FieldDerivative{fld(1), 2},
      unknown::NextField{fld(1)}, unknown::PortVariable{driver},
      unknown::PortQuantityValue{{PortQuantityKind::Through, 0, u(9)}}};
  const RawIdMap drivers{{port, driver}};
  namespace s = schema::symbol;
  const std::vector<std::pair<schema::ExprSymbol, std::optional<std::size_t>>> cases = {
      {{s::Field{u(1)}}, 0},
      {{s::Pre{u(1)}}, 0},
      {{s::Derivative{u(1), 2}}, 1},
      {{s::Derivative{u(1), 1}}, std::nullopt},
      {{s::Next{u(1)}}, 2},
      {{s::Port{u(7)}}, 3},
      {{s::Port{u(8)}}, 3},
      {{s::Through{u(9)}}, 4},
      {{s::Across{u(9)}}, std::nullopt},
      {{s::Parameter{u(1)}}, std::nullopt},
      {{s::Time{}}, std::nullopt},
  };
  for (const auto& [symbol, expected] : cases)
    EXPECT_EQ(is_block_input(symbol, slots, drivers), expected)
        << schema::debug_expr_symbol(symbol);
}

}  // namespace
}  // namespace zentar::sem
