// Typed direct assignments and the residual vector of reference solves.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/assignments.hpp"
#include "sem/interpreter/residuals.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

core::ValueLiteral integer(std::int64_t n) {
  return *core::value_literal_from_integer(integer_type(), n);
}

std::string at_time(const std::string& message, const std::string& time = "0.00000000000000000") {
  return "error[ZT0302]: " + message + " (at execution.reference.t=" + time + ")";
}

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

// Fields: 1 and 2 Integer states, 3 real state. Each Relation is added with
// its DependsOn edges and a continuous Activation of its own.
class Model {
 public:
  Model() {
    b.field(1, integer_type(), true);
    b.field(2, integer_type(), true);
    b.field(3, real_type(), true);
  }
  void relation(std::uint64_t n, schema::ExprDag dag, std::initializer_list<RawId> reads) {
    const RawId node = b.relation(n, std::move(dag));
    b.depends(node, reads);
    b.activate(n + 100, node);
    relations.insert(node);
  }
  // A Relation of clock 30 that may read previous values of `reads`.
  void clocked(std::uint64_t n, schema::ExprDag dag, std::initializer_list<RawId> reads) {
    const RawId clock = id(OntologyKind::ClockDomain, 30);
    if (!clock_) b.periodic_clock(30);
    clock_ = true;
    const RawId node = b.relation(n, std::move(dag));
    b.depends(node, reads);
    for (const RawId& field : reads) b.connect(field, clock, EdgeKind::ClockedBy);
    b.connect(b.activate(n + 100, node, schema::activation::Periodic{}), clock,
              EdgeKind::ClockedBy);
    relations.insert(node);
  }
  SemanticProgram admit() {
    auto program = b.admit();
    EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
    return std::move(program).value();
  }
  ProgramBuilder b;
  graph::RawIdSet relations;

 private:
  bool clock_ = false;
};

// `target` = value, with the target on the left unless `swapped`.
schema::ExprDag assign(std::uint64_t target, const std::function<schema::ExprId(Expr&)>& value,
                       bool swapped = false, bool pre = false) {
  Expr e;
  const schema::ExprId t = pre ? e.pre(target) : e.field(target);
  const schema::ExprId v = value(e);
  return e.finish(swapped ? std::vector{v, t} : std::vector{t, v});
}

std::function<schema::ExprId(Expr&)> constant(std::int64_t n) {
  return [n](Expr& e) { return e.constant(integer(n)); };
}
std::function<schema::ExprId(Expr&)> successor(std::uint64_t field) {
  return [field](Expr& e) { return e.plus(e.field(field), e.constant(integer(1))); };
}

TEST(DirectAssignments, EvaluateInDependencyOrder) {
  Model m;
  m.relation(10, assign(2, successor(1)), {fld(1), fld(2)});  // needs Field 1 first
  m.relation(11, assign(1, constant(3), true), {fld(1)});     // the Field on the right
  const SemanticProgram program = m.admit();
  ReferenceExecutionPlan plan;
  plan.fields = {fld(1), fld(2), fld(3)};
  ReferenceValues values = *initial_reference_values(program, plan);
  ASSERT_TRUE(apply_direct_assignments(program, plan, values, m.relations, true, 0.0));
  EXPECT_EQ(values.field_values.at(fld(1)), integer(3));
  EXPECT_EQ(values.field_values.at(fld(2)), integer(4));
  // Both equations are assignments, so neither is a residual.
  for (const RawId& r : m.relations) {
    EXPECT_TRUE(
        non_direct_equation_sides(
            program, find_definition_as<graph::RelationDefinition>(program.definitions, r)->dag)
            .empty());
  }
}

TEST(DirectAssignments, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Model&)> build;
    std::string expected;
  };
  const auto to_integer = [](Expr& e) {
    return e.add(schema::ExprNode{schema::expr::ToInteger{e.field(3)}});
  };
  const std::vector<Case> cases = {
      {"cyclic",
       [](Model& m) {
         m.relation(10, assign(1, successor(2)), {fld(1), fld(2)});
         m.relation(11, assign(2, successor(1)), {fld(1), fld(2)});
       },
       at_time("typed direct assignments are cyclic or lack an accepted input",
               "0.50000000000000000")},
      {"reads a numerical unknown",
       [&](Model& m) {
         m.relation(10, assign(1, to_integer), {fld(1), fld(3)});
         m.relation(11, assign(2, constant(0)), {fld(2)});
       },
       at_time("typed direct assignments are cyclic or lack an accepted input",
               "0.50000000000000000")},
      {"Field and its previous value",
       [](Model& m) {
         m.clocked(10, assign(1, constant(3)), {fld(1)});
         m.clocked(11, assign(1, constant(4), false, true), {fld(1)});
       },
       at_time("typed direct assignments require one direct target at its owning activation",
               "0.50000000000000000")},
      {"State without initial value",
       [](Model& m) { m.relation(10, assign(1, constant(3)), {fld(1)}); },
       at_time("typed State requires an explicit initial assignment", "0.50000000000000000")},
  };
  for (const Case& c : cases) {
    Model m;
    c.build(m);
    const SemanticProgram program = m.admit();
    ReferenceExecutionPlan plan;
    plan.fields = {fld(1), fld(2), fld(3)};
    ReferenceValues values = *initial_reference_values(program, plan);
    EXPECT_EQ(failure(apply_direct_assignments(program, plan, values, m.relations, true, 0.5)),
              c.expected)
        << c.name;
  }
}

TEST(DirectAssignments, TargetsOfARunningSession) {
  // Outside fresh initialization a plain Field target belongs to its input
  // only, and a previous value is never a target.
  Model m;
  m.relation(10, assign(1, constant(3)), {fld(1)});
  const SemanticProgram program = m.admit();
  ReferenceValues values;
  EXPECT_EQ(failure(apply_direct_assignments(program, {}, values, m.relations, false, 0.0)),
            at_time("typed direct assignments require one direct target at its owning activation"));
}

TEST(ResidualEquations, LeftMinusRightOfEveryResidualEquation) {
  auto vector2 = *core::new_value_type(core::ScalarDomain::Real, {}, {2}, false);
  auto complex = *core::new_value_type(core::ScalarDomain::Complex, {}, {}, false);
  Model m;
  m.b.field(6, vector2);
  m.b.field(7, complex);
  {
    Expr e;  // x - pre(x) = 0.25: the candidate against the store
    m.clocked(10, e.finish({e.sub(e.field(3), e.pre(3)), e.constant(real(0.25))}), {fld(3)});
  }
  {
    Expr e;
    const auto value = *core::value_literal_from_components(vector2, std::vector<double>{1.0, 2.0});
    m.relation(11, e.finish({e.field(6), e.constant(value)}), {fld(6)});
  }
  {
    Expr e;
    const auto value = *core::value_literal_from_complex(complex, {0.5, -0.5});
    m.relation(12, e.finish({e.field(7), e.constant(value)}), {fld(7)});
  }
  m.relation(13, assign(1, constant(3)), {fld(1)});  // an assignment: no residual
  const SemanticProgram program = m.admit();

  ReferenceValues values = *initial_reference_values(program, {});
  values.real_field_values[fld(3)] = 1.0;
  NumericalPoint candidate;
  candidate.real_field_values[fld(3)] = 2.0;
  candidate.field_values.emplace(
      fld(6), *core::value_literal_from_components(vector2, std::vector<double>{4.0, 8.0}));
  values.field_values.insert_or_assign(fld(6), candidate.field_values.at(fld(6)));
  values.field_values.insert_or_assign(fld(7),
                                       *core::value_literal_from_complex(complex, {1.0, 1.0}));

  const auto residuals = evaluate_residuals(program, m.relations, values, candidate, {}, {}, 0.0);
  ASSERT_TRUE(residuals.has_value()) << failure(residuals);
  EXPECT_EQ(*residuals, (std::vector<double>{0.75, 3.0, 6.0, 0.5, 1.5}));

  EXPECT_EQ(*evaluate_residuals(program, {}, values, candidate, {}, {}, 0.0),
            std::vector<double>{});
  EXPECT_EQ(failure(evaluate_residuals(program, {rel(99)}, values, candidate, {}, {}, 0.125)),
            at_time("validated Relation definition is unavailable", "0.12500000000000000"));
}

TEST(ResidualEquations, JunctionEquationsReadTheCandidateBeforeTheStore) {
  // Ports 4 and 5 of physical Domain 3 joined by conserving Connection 6 and
  // owned by Relation 10 (T4 + T5 = 0).
  ProgramBuilder b;
  b.define(*schema::new_scalar_physical_domain(u(3), real_type(length()), real_type(mass())));
  const RawId connection = b.define(graph::ConnectionDefinition{
      graph::ConnectionId{u(6)}, graph::connection_semantics::Conserving{}});
  const RawId p4 = b.port(4, graph::port_payload::ScalarPhysical{u(3)});
  const RawId p5 = b.port(5, graph::port_payload::ScalarPhysical{u(3)});
  Expr e;
  const auto sum =
      e.plus(e.symbol({schema::symbol::Through{u(4)}}), e.symbol({schema::symbol::Through{u(5)}}));
  b.relation(10, e.finish({sum, e.zero(real_type(mass()))}));
  for (const RawId& port : {p4, p5}) {
    b.connect(connection, port, EdgeKind::Connects);
    b.connect(rel(10), port, EdgeKind::HasPort);
  }
  b.depends(rel(10), {p4, p5});
  b.activate(110, rel(10));
  auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
  const auto junction = physical_junction_residuals(*program, connection);
  ASSERT_TRUE(junction.has_value()) << failure(junction);

  const auto quantity = [](PortQuantityKind kind, std::uint64_t port) {
    return PortQuantity{kind, 0, u(port)};
  };
  ReferenceValues values;
  values.port_quantity_values = {{quantity(PortQuantityKind::Across, 4), 9.0},
                                 {quantity(PortQuantityKind::Across, 5), 1.0},
                                 {quantity(PortQuantityKind::Through, 4), 9.0},
                                 {quantity(PortQuantityKind::Through, 5), 0.25}};
  NumericalPoint candidate;
  candidate.port_quantity_values = {{quantity(PortQuantityKind::Across, 4), 3.0},
                                    {quantity(PortQuantityKind::Through, 4), 0.5}};
  const auto residuals =
      evaluate_residuals(*program, {}, values, candidate, {}, std::span(&*junction, 1), 0.0);
  ASSERT_TRUE(residuals.has_value()) << failure(residuals);
  ASSERT_EQ(residuals->size(), 2u);  // the potential equality, then the flow balance
  EXPECT_EQ(std::fabs((*residuals)[0]), 2.0);
  EXPECT_EQ((*residuals)[1], 0.75);
}

}  // namespace
}  // namespace zentar::sem
