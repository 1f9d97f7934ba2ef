// Structural balance of the continuous equations of a reference plan.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/entity_path.hpp"
#include "sem/interpreter/structure.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}

core::ValueType vector3() {
  auto type = core::new_value_type(core::ScalarDomain::Real, {}, {3}, false);
  EXPECT_TRUE(type.has_value());
  return *type;
}

std::string failure(const core::Expected<void>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

std::string x_label(std::uint64_t n) {
  return shown(fld(n)) + " component [] real";
}
std::string equation(std::uint64_t relation, int k) {
  return shown(rel(relation)) + " equation " + std::to_string(k);
}

// A Relation of (left, right) pairs of Field reads and constants.
schema::ExprDag pairs(const std::vector<std::pair<std::vector<std::uint64_t>, double>>& sides) {
  Expr e;
  std::vector<schema::ExprId> roots;
  for (const auto& [fields, value] : sides) {
    schema::ExprId left = e.field(fields.front());
    for (std::size_t i = 1; i < fields.size(); ++i) left = e.plus(left, e.field(fields[i]));
    roots.push_back(left);
    roots.push_back(e.constant(real(value)));
  }
  return e.finish(roots);
}

struct BalanceCase {
  const char* name;
  std::vector<std::pair<std::vector<std::uint64_t>, double>> equations;  // of Relation 10
  std::vector<std::uint64_t> unknowns;                                   // algebraic Fields
  std::string expected;
};

TEST(StructuralBalance, DecidesSquareAndMatchedSystems) {
  const std::string both = "2 equations [" + equation(10, 1) + ", " + equation(10, 2) + "]";
  const std::vector<BalanceCase> cases = {
      {"square", {{{1, 2}, 1.0}, {{2}, 2.0}}, {1, 2}, "success"},
      {"overdetermined",
       {{{1}, 1.0}, {{1}, 2.0}},
       {1},
       "error[ZT0503]: continuous structural balance requires a square system; found 2 "
       "equations and 1 unknowns (initial equations are separate); overdetermined block: " +
           both + ", 1 unknowns [" + x_label(1) +
           "]; underdetermined block: 0 equations [], 0 unknowns [] (at " +
           core::display_graph_path(entity_graph_path(rel(10))) + ")"},
      {"singular",
       {{{1}, 1.0}, {{1}, 2.0}},
       {1, 2},
       "error[ZT0504]: continuous system is structurally singular: incidence rank 1 for 2 "
       "unknowns; unmatched equation and unknown blocks: overdetermined block: " +
           both + ", 1 unknowns [" + x_label(1) +
           "]; underdetermined block: 0 equations [], 1 unknowns [" + x_label(2) +
           "]. A full structural rank would still require numerical regularity (at " +
           core::display_graph_path(entity_graph_path(rel(10))) + ")"},
      {"underdetermined without equations",
       {},
       {1},
       "error[ZT0503]: continuous structural balance requires a square system; found 0 "
       "equations and 1 unknowns (initial equations are separate); overdetermined block: 0 "
       "equations [], 0 unknowns []; underdetermined block: 0 equations [], 1 unknowns [" +
           x_label(1) + "] (at model." + core::ulid_text(u(ProgramBuilder::kView)) + ")"},
  };
  for (const BalanceCase& c : cases) {
    ProgramBuilder b;
    b.field(1);
    b.field(2);
    ReferenceExecutionPlan plan;
    if (!c.equations.empty()) {
      const RawId relation = b.relation(10, pairs(c.equations));
      std::set<std::uint64_t> read;
      for (const auto& [fields, _] : c.equations) read.insert(fields.begin(), fields.end());
      for (std::uint64_t n : read) b.depends(relation, {fld(n)});
      b.activate(20, relation);
      plan.continuous_relations.insert(rel(10));
    }
    for (std::uint64_t n : c.unknowns) plan.algebraic_fields.insert(fld(n));
    auto program = b.admit();
    ASSERT_TRUE(program.has_value()) << c.name << ": " << rendered(program.error()).front();
    EXPECT_EQ(failure(check_structural_balance(*program, plan)), c.expected) << c.name;
  }
  // Nothing at all balances.
  ProgramBuilder b;
  EXPECT_EQ(failure(check_structural_balance(*b.admit(), {})), "success");
}

TEST(StructuralBalance, ARateAndItsFieldAreOneUnknown) {
  ProgramBuilder b;
  b.field(1, real_type(), true);
  Expr e;
  const schema::ExprId rate = e.mul(e.rate(1), e.constant(real(1.0, time_dim())));
  const schema::ExprId x = e.field(1);
  b.depends(b.relation(10, e.finish({rate, e.add(schema::ExprNode{schema::expr::Neg{x}})})),
            {fld(1)});
  b.activate(20, rel(10));
  auto admitted = b.admit();
  ASSERT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
  const SemanticProgram& program = *admitted;
  ReferenceExecutionPlan plan;
  plan.continuous_relations.insert(rel(10));
  plan.derivative_orders[fld(1)] = 1;
  const StructuralSystem system = *collect_structural_equations(program, plan);
  ASSERT_EQ(system.equations.size(), 1u);
  EXPECT_EQ(system.equations[0].incidence.size(), 2u);  // x and x'
  EXPECT_EQ(system.analysis.rows, (std::vector<std::vector<std::size_t>>{{0}}));
  EXPECT_EQ(failure(check_structural_balance(program, plan)), "success");

  plan.continuous_relations.insert(rel(11));
  EXPECT_EQ(failure(check_structural_balance(program, plan)),
            "error[ZT0302]: validated Relation is unavailable (at "
            "execution.reference.t=0.00000000000000000)");
}

TEST(StructuralBalance, ATensorResidualIsOneEquation) {
  ProgramBuilder b;
  b.field(2, vector3());
  Expr e;
  b.depends(b.relation(10, e.finish({e.field(2), e.zero(vector3())})), {fld(2)});
  b.activate(20, rel(10));
  auto admitted = b.admit();
  ASSERT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
  const SemanticProgram& program = *admitted;
  ReferenceExecutionPlan plan;
  plan.continuous_relations.insert(rel(10));
  plan.algebraic_fields.insert(fld(2));
  const std::string x = shown(fld(2)) + " component [";
  EXPECT_EQ(failure(check_structural_balance(program, plan)),
            "error[ZT0503]: continuous structural balance requires a square system; found 1 "
            "equations and 3 unknowns (initial equations are separate); overdetermined block: 0 "
            "equations [], 0 unknowns []; underdetermined block: 1 equations [" +
                equation(10, 1) + "], 3 unknowns [" + x + "0] real, " + x + "1] real, " + x +
                "2] real] (at " + core::display_graph_path(entity_graph_path(rel(10))) + ")");
}

TEST(StructuralBalance, JunctionEquationsNameTheirConnection) {
  // Ports 4 and 5 of physical Domain 3 joined by conserving Connection 6:
  // two junction equations over four port quantities.
  ProgramBuilder b;
  auto domain = schema::new_scalar_physical_domain(u(3), real_type(length()), real_type(mass()));
  ASSERT_TRUE(domain.has_value());
  b.define(std::move(*domain));
  const RawId connection = b.define(graph::ConnectionDefinition{
      graph::ConnectionId{u(6)}, graph::connection_semantics::Conserving{}});
  for (std::uint64_t port : {4u, 5u}) {
    b.port(port, graph::port_payload::ScalarPhysical{u(3)});
    b.connect(connection, prt(port), EdgeKind::Connects);
  }
  // The Ports' owner: T4 + T5 = 0.
  Expr e;
  const auto sum =
      e.plus(e.symbol({schema::symbol::Through{u(4)}}), e.symbol({schema::symbol::Through{u(5)}}));
  b.relation(10, e.finish({sum, e.zero(real_type(mass()))}));
  for (std::uint64_t port : {4u, 5u}) b.connect(rel(10), prt(port), EdgeKind::HasPort);
  b.depends(rel(10), {prt(4), prt(5)});
  b.activate(110, rel(10));
  auto admitted = b.admit();
  ASSERT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
  ReferenceExecutionPlan plan;
  plan.physical_subsystems.push_back(*physical_junction_residuals(*admitted, connection));
  for (std::uint64_t port : {4u, 5u}) {
    plan.port_quantities.push_back({PortQuantityKind::Across, 0, u(port)});
    plan.port_quantities.push_back({PortQuantityKind::Through, 0, u(port)});
  }
  const auto result = check_structural_balance(*admitted, plan);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.text(), "ZT0503");
  EXPECT_EQ(*result.error().graph_path(), entity_graph_path(connection));
  const std::string a4 = "across(" + shown(prt(4)) + ") component [] real";
  const std::string t5 = "through(" + shown(prt(5)) + ") component [] real";
  EXPECT_NE(result.error().message.find("found 2 equations and 4 unknowns"), std::string::npos);
  EXPECT_NE(result.error().message.find(shown(connection) + " equation 2"), std::string::npos);
  // Across before Through within each Port, Ports in order.
  EXPECT_LT(result.error().message.find(a4), result.error().message.find(t5));
}

TEST(StructuralIncidence, SymbolsDriversAndRefusals) {
  Expr e;
  const schema::ExprId a = e.port(5);
  const schema::ExprId c = e.port(6);
  const schema::ExprId sum = e.plus(e.plus(a, c), e.plus(e.rate(1), e.pre(1)));
  const schema::ExprId root = e.plus(sum, e.plus(e.parameter(3), e.time()));
  const schema::ExprDag graph = e.finish({root});
  const RawIdMap drivers = {{prt(5), prt(4)}, {prt(6), prt(4)}};
  const UnknownSet unknowns = *structural_incidence(graph, graph.roots(), drivers);
  EXPECT_EQ(unknowns,
            (UnknownSet{unknown::FieldDerivative{fld(1), 1}, unknown::PortVariable{prt(4)}}));

  Expr f;
  const schema::ExprId value = f.constant(real(1.0));
  f.add(schema::ExprNode{schema::expr::CoordinateMapFactorAction{value, value, {value}}});
  const schema::ExprDag action = f.finish({1});
  const auto refused = structural_incidence(action, action.roots(), {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(core::display_diagnostic(refused.error()),
            "error[ZT0001]: expression is newer than scalar structural incidence analysis");
}

TEST(StructuralMatching, AugmentsAndFindsBlocks) {
  // e0 reads u0 and u1, e1 only u0: e1 takes u0 back from e0.
  const std::vector<std::vector<std::size_t>> rows = {{0, 1}, {0}};
  EXPECT_EQ(match_equations(rows, 2, 2), (std::vector<std::optional<std::size_t>>{1, 0}));

  // e0 {0}, e1 {0}, e2 {1, 2}: e1 is unmatched with u0; u2 is unmatched with e2's u1 path.
  const std::vector<std::vector<std::size_t>> mixed = {{0}, {0}, {1, 2}, {}};
  const auto matching = match_equations(mixed, 4, 4);
  EXPECT_EQ(matching, (std::vector<std::optional<std::size_t>>{0, std::nullopt, 1, std::nullopt}));
  const auto [over, under] = structural_blocks(mixed, 4, 4, matching);
  EXPECT_EQ(over, (StructuralBlock{{0, 1, 3}, {0}}));
  EXPECT_EQ(under, (StructuralBlock{{2}, {1, 2, 3}}));
}

TEST(StructuralLabels, NameEachUnknownKind) {
  const Ulid port = u(4);
  const std::vector<std::pair<ScalarSymbolCoordinate, std::string>> cases = {
      {{unknown::FieldDerivative{fld(1), 2}, {{0, 2}, CoordinatePart::Imaginary}},
       "derivative(" + shown(fld(1)) + ", order=2) component [0, 2] imaginary"},
      {{unknown::NextField{fld(1)}, {}}, "next(" + shown(fld(1)) + ") component [] real"},
      {{unknown::PortVariable{prt(4)}, {}}, shown(prt(4)) + " component [] real"},
      {{unknown::PortQuantityValue{{PortQuantityKind::Across, 0, port}}, {}},
       "across(" + shown(prt(4)) + ") component [] real"},
      {{unknown::PortQuantityValue{{PortQuantityKind::Through, 0, port}}, {}},
       "through(" + shown(prt(4)) + ") component [] real"},
  };
  for (const auto& [unknown, text] : cases) EXPECT_EQ(unknown_label(unknown), text);

  // Coordinates sort by unknown (Across before Through of one Port), then
  // component, a prefix first, then part.
  const ScalarCoordinateOrder less;
  const ScalarSymbolCoordinate across{
      unknown::PortQuantityValue{{PortQuantityKind::Across, 0, u(9)}}, {}};
  const ScalarSymbolCoordinate through{
      unknown::PortQuantityValue{{PortQuantityKind::Through, 0, u(4)}}, {}};
  EXPECT_TRUE(less(through, across));  // Port 4 before Port 9 whatever the kind
  const ScalarSymbolCoordinate short_index{unknown::FieldVariable{fld(1)},
                                           {{1}, CoordinatePart::Imaginary}};
  const ScalarSymbolCoordinate long_index{unknown::FieldVariable{fld(1)},
                                          {{1, 0}, CoordinatePart::Real}};
  EXPECT_TRUE(less(short_index, long_index));

  auto complex = core::new_value_type(core::ScalarDomain::Complex, {}, {2}, false);
  EXPECT_EQ(*scalar_coordinates(*complex),
            (std::vector<ScalarCoordinate>{{{0}, CoordinatePart::Real},
                                           {{0}, CoordinatePart::Imaginary},
                                           {{1}, CoordinatePart::Real},
                                           {{1}, CoordinatePart::Imaginary}}));
}

// --- The plan that ends with the balance check ----------------------------

core::ValueType channels(std::uint32_t extent) {
  auto type = core::new_value_type(core::ScalarDomain::Real, {}, {extent}, false);
  EXPECT_TRUE(type.has_value());
  type->array_rank = 1;
  return *type;
}

std::string plan_failure(const core::Expected<ReferenceExecutionPlan>& plan) {
  return plan ? std::string("success") : core::display_diagnostic(plan.error());
}

TEST(ReferencePlan, AdmitsByModeAndBudget) {
  const auto complex = *core::new_value_type(core::ScalarDomain::Complex, {}, {}, false);
  const std::string distributed =
      "error[ZT0001]: reference execution does not realize distributed Fields";
  const std::string complex_field =
      "error[ZT0001]: reference execution requires real scalar, invariant real/integer channels, "
      "or exact discrete Fields";
  const std::string storage =
      "error[ZT0302]: reference value storage exceeds the scalar-component budget (at "
      "execution.reference.t=0.00000000000000000)";
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    std::string session;
    std::string initialization;
  };
  const std::vector<Case> cases = {
      {"complex Parameter",
       [&](ProgramBuilder& b) {
         b.parameter(3, *core::value_literal_from_complex(complex, {1.0, 2.0}));
       },
       "success", "success"},
      {"complex Field", [&](ProgramBuilder& b) { b.field(1, complex); }, complex_field, "success"},
      {"Field on a box",
       [](ProgramBuilder& b) {
         b.define(graph::RepresentationDefinition{graph::RepresentationId{u(5)}});
         b.field(1);
         b.connect(fld(1), b.square(4), EdgeKind::DefinedOn);
         b.connect(fld(1), id(OntologyKind::Representation, 5), EdgeKind::DefinedOn);
       },
       distributed, distributed},
      {"a million components",
       [](ProgramBuilder& b) {
         b.field(1, channels(999'999));
         b.field(2);
       },
       "success", "success"},
      {"one component more",
       [](ProgramBuilder& b) {
         b.field(1, channels(1'000'000));
         b.field(2);
       },
       storage, storage},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    c.build(b);
    auto program = b.admit();
    ASSERT_TRUE(program.has_value()) << c.name << ": " << rendered(program.error()).front();
    EXPECT_EQ(plan_failure(plan_reference_execution(*program, ReferenceMode::Session)), c.session)
        << c.name;
    EXPECT_EQ(plan_failure(plan_reference_execution(*program, ReferenceMode::Initialization)),
              c.initialization)
        << c.name;
  }
}

TEST(ReferencePlan, SessionTablesAndBalance) {
  // x' = -x on a continuous Activation, with an initial Relation x = 1.
  ProgramBuilder b;
  b.field(1, real_type(), true);
  Expr e;
  const schema::ExprId rate = e.mul(e.rate(1), e.constant(real(1.0, time_dim())));
  b.depends(
      b.relation(10, e.finish({rate, e.add(schema::ExprNode{schema::expr::Neg{e.field(1)}})})),
      {fld(1)});
  b.activate(110, rel(10));
  Expr i;
  b.depends(b.relation(11, i.finish({i.field(1), i.constant(real(1.0))}), true), {fld(1)});
  auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();

  const auto plan = plan_reference_session(*program);
  ASSERT_TRUE(plan.has_value()) << plan_failure(plan);
  EXPECT_EQ(plan->continuous_relations, (graph::RawIdSet{rel(10)}));
  EXPECT_EQ(plan->initial_relations, (graph::RawIdSet{rel(11)}));
  EXPECT_EQ(plan->derivative_orders.at(fld(1)), 1u);
  EXPECT_TRUE(plan->algebraic_fields.empty());
  EXPECT_EQ(plan->fields, (graph::RawIdSet{fld(1)}));
  EXPECT_TRUE(plan->periodic_clocks.empty());
  EXPECT_TRUE(plan->event_roots.empty());
}

TEST(ReferencePlan, ClocksAndEvents) {
  // Periodic Activation 20 on ClockDomain 40 and event Activations 31 and 30
  // (defined in that order), each activating a Relation of its own.
  ProgramBuilder b;
  b.field(1, real_type(), true);
  b.periodic_clock(40);
  const auto assignment = [&](std::uint64_t n, bool next = false) {
    Expr e;
    const schema::ExprId x = next ? e.next(1) : e.field(1);
    b.depends(b.relation(n, e.finish({x, e.constant(real(1.0))})), {fld(1)});
    return rel(n);
  };
  const auto guard = [] {
    Expr e;
    const schema::ExprId x = e.field(1);
    return e.finish({e.sub(x, e.constant(real(0.5)))});
  };
  const RawId clock = id(OntologyKind::ClockDomain, 40);
  b.connect(fld(1), clock, EdgeKind::ClockedBy);
  b.connect(b.activate(20, assignment(10, true), schema::activation::Periodic{}), clock,
            EdgeKind::ClockedBy);
  b.activate(31, assignment(11),
             schema::activation::Event{guard(), schema::EventDirection::Rising, 0});
  b.activate(30, assignment(12),
             schema::activation::Event{guard(), schema::EventDirection::Any, 0});
  auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
  const auto plan = plan_reference_execution(*program, ReferenceMode::Session);
  ASSERT_TRUE(plan.has_value()) << plan_failure(plan);
  ASSERT_EQ(plan->periodic_clocks.size(), 1u);
  const PeriodicClock& periodic = plan->periodic_clocks[0];
  EXPECT_EQ(periodic.clock, clock);
  EXPECT_EQ(periodic.period, (schema::ModelTime{1, 10}));
  EXPECT_EQ(periodic.next_tick, (schema::ModelTime{0, 1}));
  EXPECT_EQ(periodic.relations, (graph::RawIdSet{rel(10)}));
  ASSERT_EQ(plan->event_roots.size(), 2u);
  EXPECT_EQ(plan->event_roots[0].activation, id(OntologyKind::Activation, 30));
  EXPECT_EQ(plan->event_roots[1].direction, schema::EventDirection::Rising);
}

// Ports 4 and 5 of physical Domain 3 joined by conserving Connection 6; their
// owner's balance T4 + T5 = 0 is Relation 10 on continuous Activation 110.
void physical_junction(ProgramBuilder& b) {
  auto domain = schema::new_scalar_physical_domain(u(3), real_type(length()), real_type(mass()));
  ASSERT_TRUE(domain.has_value());
  b.define(std::move(*domain));
  const RawId connection = b.define(graph::ConnectionDefinition{
      graph::ConnectionId{u(6)}, graph::connection_semantics::Conserving{}});
  for (std::uint64_t port : {4u, 5u}) {
    b.port(port, graph::port_payload::ScalarPhysical{u(3)});
    b.connect(connection, prt(port), EdgeKind::Connects);
  }
  Expr e;
  const auto sum =
      e.plus(e.symbol({schema::symbol::Through{u(4)}}), e.symbol({schema::symbol::Through{u(5)}}));
  b.relation(10, e.finish({sum, e.zero(real_type(mass()))}));
  for (std::uint64_t port : {4u, 5u}) b.connect(rel(10), prt(port), EdgeKind::HasPort);
  b.depends(rel(10), {prt(4), prt(5)});
  b.activate(110, rel(10));
}

// Relation n: Field `field` (or its next value) = 1.
RawId assignment(ProgramBuilder& b, std::uint64_t n, std::uint64_t field, bool next = false) {
  Expr e;
  const schema::ExprId x = next ? e.next(field) : e.field(field);
  b.depends(b.relation(n, e.finish({x, e.constant(real(1.0))})), {fld(field)});
  return rel(n);
}

// Periodic Activation n of Relation `relation` on ClockDomain `clock`.
void tick(ProgramBuilder& b, std::uint64_t n, const RawId& relation, std::uint64_t clock) {
  b.connect(b.activate(n, relation, schema::activation::Periodic{}),
            id(OntologyKind::ClockDomain, clock), EdgeKind::ClockedBy);
}

schema::ExprDag crossing_guard() {
  Expr e;
  const schema::ExprId x = e.field(1);
  return e.finish({e.sub(x, e.constant(real(0.5)))});
}

TEST(ReferencePlan, RefusesWhatItCannotExecute) {
  const auto at_node = [](const RawId& node, const std::string& code, const std::string& message) {
    return "error[" + code + "]: " + message + " (at " +
           core::display_graph_path(entity_graph_path(node)) + ")";
  };
  // Relation 12 of Field 1, read continuously, with its equation replaced
  // after admission (which refuses such reads itself).
  const auto continuous_read = [](std::function<schema::ExprId(Expr&)> read) {
    return [read](SemanticProgram& program) {
      Expr e;
      const schema::ExprId x = read(e);
      program.definitions[rel(12)] =
          std::make_shared<const graph::KernelDefinition>(graph::RelationDefinition{
              {schema::RelationId{u(12)}, e.finish({x, e.constant(real(1.0))}),
               schema::relation_meaning::Conditions{{schema::ConditionKind::Equality}}},
              false});
    };
  };
  const std::string pre_or_next = "continuous Relations cannot read Pre or Next symbols";
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    std::function<void(SemanticProgram&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a junction beside events, reported at the least event",
       [](ProgramBuilder& b) {
         physical_junction(b);
         b.field(1, real_type(), true);
         b.activate(31, assignment(b, 11, 1),
                    schema::activation::Event{crossing_guard(), schema::EventDirection::Any, 0});
         b.activate(30, assignment(b, 12, 1),
                    schema::activation::Event{crossing_guard(), schema::EventDirection::Any, 0});
       },
       nullptr,
       at_node(id(OntologyKind::Activation, 30), "ZT0001",
               "joint scalar physical execution does not yet compose zero-crossing events")},
      {"a junction beside two ClockDomains, reported at the second",
       [](ProgramBuilder& b) {
         physical_junction(b);
         b.periodic_clock(40);
         b.periodic_clock(41);
         b.field(1, real_type(), true);
         b.field(2, real_type(), true);
         b.connect(fld(1), id(OntologyKind::ClockDomain, 41), EdgeKind::ClockedBy);
         b.connect(fld(2), id(OntologyKind::ClockDomain, 40), EdgeKind::ClockedBy);
         tick(b, 20, assignment(b, 11, 1, true), 41);
         tick(b, 21, assignment(b, 12, 2, true), 40);
       },
       nullptr,
       at_node(id(OntologyKind::ClockDomain, 41), "ZT0001",
               "joint scalar physical execution admits at most one periodic ClockDomain")},
      {"a junction beside two Activations of one ClockDomain",
       [](ProgramBuilder& b) {
         physical_junction(b);
         b.periodic_clock(40);
         b.field(1, real_type(), true);
         b.field(2, real_type(), true);
         b.connect(fld(1), id(OntologyKind::ClockDomain, 40), EdgeKind::ClockedBy);
         b.connect(fld(2), id(OntologyKind::ClockDomain, 40), EdgeKind::ClockedBy);
         tick(b, 20, assignment(b, 11, 1, true), 40);
         tick(b, 21, assignment(b, 12, 2, true), 40);
       },
       nullptr, "success"},
      {"a guard Activation",
       [](ProgramBuilder& b) {
         b.field(1, real_type(), true);
         b.activate(20, assignment(b, 11, 1), schema::activation::Guard{crossing_guard()});
       },
       nullptr,
       at_node(id(OntologyKind::Activation, 20), "ZT0001",
               "guard activation follows the event foundation milestone")},
      {"a continuous Relation reading Pre",
       [](ProgramBuilder& b) {
         b.field(1, real_type(), true);
         b.activate(110, assignment(b, 12, 1));
       },
       continuous_read([](Expr& e) { return e.pre(1); }), at_node(rel(12), "ZT0302", pre_or_next)},
      {"a continuous Relation reading Next",
       [](ProgramBuilder& b) {
         b.field(1, real_type(), true);
         b.activate(110, assignment(b, 12, 1));
       },
       continuous_read([](Expr& e) { return e.next(1); }), at_node(rel(12), "ZT0302", pre_or_next)},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    c.build(b);
    auto program = b.admit();
    ASSERT_TRUE(program.has_value()) << c.name << ": " << rendered(program.error()).front();
    if (c.change) c.change(*program);
    EXPECT_EQ(plan_failure(plan_reference_execution(*program, ReferenceMode::Session)), c.expected)
        << c.name;
  }
}

TEST(ReferencePlan, SessionsRefuseUnbalancedSystems) {
  // An algebraic y read beside the state: x' = -x and y + x = 0 balance; a
  // second equation on x alone does not.
  ProgramBuilder b;
  b.field(1, real_type(), true);
  b.field(2);
  Expr e;
  const schema::ExprId rate = e.mul(e.rate(1), e.constant(real(1.0, time_dim())));
  const schema::ExprId minus_x = e.add(schema::ExprNode{schema::expr::Neg{e.field(1)}});
  const schema::ExprId x = e.field(1);
  const schema::ExprId y = e.field(2);
  b.depends(b.relation(10, e.finish({rate, minus_x, x, y})), {fld(1), fld(2)});
  b.activate(110, rel(10));
  auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
  const auto plan = plan_reference_session(*program);
  ASSERT_TRUE(plan.has_value()) << plan_failure(plan);
  EXPECT_EQ(plan->algebraic_fields, (graph::RawIdSet{fld(2)}));

  ProgramBuilder c;
  c.field(1, real_type(), true);
  Expr f;
  const schema::ExprId r = f.mul(f.rate(1), f.constant(real(1.0, time_dim())));
  const schema::ExprId m = f.add(schema::ExprNode{schema::expr::Neg{f.field(1)}});
  const schema::ExprId x1 = f.field(1);
  c.depends(c.relation(10, f.finish({r, m, x1, f.constant(real(2.0))})), {fld(1)});
  c.activate(110, rel(10));
  auto unbalanced = c.admit();
  ASSERT_TRUE(unbalanced.has_value()) << rendered(unbalanced.error()).front();
  const auto refused = plan_reference_session(*unbalanced);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0503");
  EXPECT_NE(refused.error().message.find("found 2 equations and 1 unknowns"), std::string::npos);
}

}  // namespace
}  // namespace zentar::sem
