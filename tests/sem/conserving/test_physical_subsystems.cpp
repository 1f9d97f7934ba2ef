#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "sem/conserving/static_composition.hpp"
#include "sem/program/numerical_residuals.hpp"

namespace zentar::sem::testing {
namespace {

namespace semantics = graph::connection_semantics;
namespace sym = schema::symbol;
using Across = physical_unknown::Across;
using Through = physical_unknown::Through;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId con(std::uint64_t n) {
  return id(OntologyKind::Connection, n);
}
core::DimExponents dims(const std::array<int, 7>& exponents) {
  auto dim = core::dim_exponents_from_integers(exponents);
  EXPECT_TRUE(dim.has_value());
  return *dim;
}
// Across quantities are lengths and through quantities masses, so a swapped
// unknown type shows.
core::ValueType across_type() {
  return real_type(length());
}
core::ValueType through_type() {
  return real_type(mass());
}

schema::ExprId across(Expr& e, std::uint64_t port) {
  return e.symbol({sym::Across{u(port)}});
}
schema::ExprId through(Expr& e, std::uint64_t port) {
  return e.symbol({sym::Through{u(port)}});
}

// The roots of Relation 143 (owner of Port 43) in a variant of the network.
using Equations = std::function<std::vector<schema::ExprId>(Expr&)>;

std::vector<schema::ExprId> source(Expr& e) {
  return {through(e, 43), e.parameter(6)};
}

void connection(ProgramBuilder& b, std::uint64_t n, std::initializer_list<std::uint64_t> ports) {
  b.define(graph::ConnectionDefinition{graph::ConnectionId{u(n)}, semantics::Conserving{}});
  for (std::uint64_t port : ports) b.connect(con(n), prt(port), EdgeKind::Connects);
}

// Relation `n` owning Port `n - 100`, continuously activated, depending on
// `depends`.
void owner(ProgramBuilder& b, std::uint64_t n, schema::ExprDag dag,
           std::initializer_list<RawId> depends,
           std::vector<schema::ConditionKind> conditions = {}) {
  b.relation(n, std::move(dag), false, std::move(conditions));
  b.connect(rel(n), prt(n - 100), EdgeKind::HasPort);
  b.depends(rel(n), {prt(n - 100)});
  b.depends(rel(n), depends);
  b.activate(n + 100, rel(n));
}

// A two-Port element 140 (Ports 40, 41: T40 + T41 = 0, A40 - A41 = T40 * P5)
// between a ground 142 (Port 42: A42 = 0) on Connection 50 and a source 143
// (Port 43) on Connection 51.
void network(ProgramBuilder& b, const Equations& equations = source,
             std::vector<schema::ConditionKind> conditions = {},
             std::initializer_list<RawId> source_depends = {par(6)}) {
  auto domain = schema::new_scalar_physical_domain(u(3), across_type(), through_type());
  ASSERT_TRUE(domain.has_value());
  b.define(std::move(*domain));
  b.parameter(5, real(2.0, dims({-1, 1, 0, 0, 0, 0, 0})));
  b.parameter(6, real(1.0, mass()));
  for (std::uint64_t port : {40, 41, 42, 43}) {
    b.port(port, graph::port_payload::ScalarPhysical{u(3)});
  }
  {
    Expr e;
    const auto sum = e.plus(through(e, 40), through(e, 41));
    const auto zero = e.zero(through_type());
    const auto drop = e.sub(across(e, 40), across(e, 41));
    const auto product = e.mul(through(e, 40), e.parameter(5));
    b.relation(140, e.finish({sum, zero, drop, product}));
    b.connect(rel(140), prt(40), EdgeKind::HasPort);
    b.connect(rel(140), prt(41), EdgeKind::HasPort);
    b.depends(rel(140), {prt(40), prt(41), par(5)});
    b.activate(240, rel(140));
  }
  {
    Expr e;
    owner(b, 142, e.finish({across(e, 42), e.zero(across_type())}), {});
  }
  {
    Expr e;
    const auto roots = equations(e);
    owner(b, 143, e.finish(roots), source_depends, std::move(conditions));
  }
  connection(b, 50, {40, 42});
  connection(b, 51, {41, 43});
}

SemanticProgram admitted(ProgramBuilder& b) {
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

SemanticProgram admitted_network() {
  ProgramBuilder b;
  network(b);
  return admitted(b);
}

std::string failure(const core::Expected<PhysicalSubsystem>& result) {
  return result ? std::string("extracted") : core::display_diagnostic(result.error());
}

// Program edges stay in store edge order, which the edge lookups rely on.
void add_edge(SemanticProgram& program, const RawId& from, const RawId& to, EdgeKind kind) {
  program.edges.push_back({from, to, kind});
  std::ranges::sort(program.edges, graph::GraphEdgeOrder{});
}

template <class T>
void redefine(SemanticProgram& program, const RawId& node, T definition) {
  program.definitions[node] =
      std::make_shared<const graph::KernelDefinition>(std::move(definition));
}

TEST(PhysicalSubsystem, NetworkIsTheSameFromEitherConnection) {
  const SemanticProgram program = admitted_network();
  auto from50 = extract_physical_subsystem(program, u(50));
  auto from51 = extract_physical_subsystem(program, u(51));
  ASSERT_TRUE(from50.has_value()) << failure(from50);
  ASSERT_TRUE(from51.has_value()) << failure(from51);
  EXPECT_EQ(*from50, *from51);

  const PhysicalSubsystem& s = *from50;
  EXPECT_EQ(s.identity, u(50));
  EXPECT_EQ(s.unknowns, (std::vector<PhysicalUnknown>{Across{u(40)}, Through{u(40)}, Across{u(41)},
                                                      Through{u(41)}, Across{u(42)}, Through{u(42)},
                                                      Across{u(43)}, Through{u(43)}}));
  std::vector<core::ValueType> types;
  for (int i = 0; i < 4; ++i) {
    types.push_back(across_type());
    types.push_back(through_type());
  }
  EXPECT_EQ(s.unknown_types, types);
  EXPECT_EQ(s.parameters, (std::vector<Ulid>{u(5), u(6)}));
  EXPECT_EQ(s.parameter_types, (std::vector<core::ValueType>{
                                   real_type(dims({-1, 1, 0, 0, 0, 0, 0})), through_type()}));
  ASSERT_EQ(s.relations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint64_t n = std::vector<std::uint64_t>{140, 142, 143}[i];
    EXPECT_EQ(s.relations[i].relation, u(n));
    auto projected = project_numerical_residuals(program, rel(n));
    ASSERT_TRUE(projected.has_value());
    EXPECT_EQ(s.relations[i].residuals, *projected) << n;
  }
  ASSERT_EQ(s.junctions.size(), 2u);
  EXPECT_EQ(s.junctions[0].connection, u(50));
  EXPECT_EQ(s.junctions[1].connection, u(51));
  EXPECT_FALSE(s.time_dependent);
}

TEST(PhysicalSubsystem, JunctionRootsAnchorOnTheSmallestPort) {
  // A reader 160 of Across(41) owning Port 44 is pulled in with its Port,
  // which brings its Connection 52 and Port 46 there; Port 45 joins
  // Connection 50.
  ProgramBuilder b;
  network(b);
  b.port(44, graph::port_payload::ScalarPhysical{u(3)});
  b.port(45, graph::port_payload::ScalarPhysical{u(3)});
  b.port(46, graph::port_payload::ScalarPhysical{u(3)});
  {
    Expr e;
    b.relation(160, e.finish({e.sub(across(e, 44), across(e, 41)), e.zero(across_type())}));
    b.connect(rel(160), prt(44), EdgeKind::HasPort);
    b.depends(rel(160), {prt(44), prt(41)});
    b.activate(260, rel(160));
  }
  {
    Expr e;
    owner(b, 145, e.finish({through(e, 45), e.zero(through_type())}), {});
  }
  {
    Expr e;
    owner(b, 146, e.finish({through(e, 46), e.zero(through_type())}), {});
  }
  connection(b, 52, {44, 46});
  b.connect(con(50), prt(45), EdgeKind::Connects);
  const SemanticProgram program = admitted(b);

  auto s = extract_physical_subsystem(program, u(52));
  ASSERT_TRUE(s.has_value()) << failure(s);
  EXPECT_EQ(s->identity, u(50));
  ASSERT_EQ(s->relations.size(), 6u);
  EXPECT_EQ(s->relations[3].relation, u(145));
  EXPECT_EQ(s->relations[5].relation, u(160));
  EXPECT_EQ(s->unknowns.size(), 14u);

  Expr three;
  const auto a40 = across(three, 40);
  const auto d42 = three.sub(across(three, 42), a40);
  const auto d45 = three.sub(across(three, 45), a40);
  const auto t40 = through(three, 40);
  const auto t42 = through(three, 42);
  const auto t40_42 = three.plus(t40, t42);
  const auto t = three.plus(t40_42, through(three, 45));
  ASSERT_EQ(s->junctions.size(), 3u);
  EXPECT_EQ(s->junctions[0], (PhysicalJunction{three.finish({d42, d45, t}), u(50)}));
  EXPECT_EQ(s->junctions[2].connection, u(52));
  auto direct = physical_junction_residuals(program, con(50));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(*direct, s->junctions[0]);

  // A one-Port Connection balances its single flow.
  SemanticProgram single = program;
  redefine(single, con(59),
           graph::ConnectionDefinition{graph::ConnectionId{u(59)}, semantics::Conserving{}});
  add_edge(single, con(59), prt(40), EdgeKind::Connects);
  // The anchor's across symbol stays in the graph without a root.
  Expr one;
  across(one, 40);
  const auto lone_flow = through(one, 40);
  auto lone = physical_junction_residuals(single, con(59));
  ASSERT_TRUE(lone.has_value());
  EXPECT_EQ(*lone, (PhysicalJunction{one.finish({lone_flow}), u(59)}));
}

TEST(PhysicalSubsystem, RefusedExtractions) {
  const std::string not_junction = "selected Connection is not a scalar physical junction";
  struct Case {
    std::string_view name;
    std::uint64_t selected;
    std::function<void(SemanticProgram&)> change;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"not a member", 99, [](SemanticProgram&) {}, on(con(99), not_junction)},
      {"signal Connection", 50,
       [](SemanticProgram& p) {
         redefine(p, con(50),
                  graph::ConnectionDefinition{graph::ConnectionId{u(50)},
                                              semantics::Signal{graph::PortId{u(40)}}});
       },
       on(con(50), not_junction)},
      {"boundary-physical member", 50,
       [](SemanticProgram& p) {
         redefine(p, prt(42),
                  graph::PortDefinition{graph::PortId{u(42)},
                                        graph::port_payload::BoundaryPhysical{u(3), u(4)}});
       },
       on(con(50), not_junction)},
      {"Port definition missing", 51, [](SemanticProgram& p) { p.definitions.erase(prt(40)); },
       on(prt(40), "physical Port definition is missing")},
      {"Domain missing", 50, [](SemanticProgram& p) { p.definitions.erase(dom(3)); },
       on(prt(40), "physical Domain definition is missing")},
      {"Domain not scalar physical", 50,
       [](SemanticProgram& p) {
         redefine(p, dom(3), schema::DomainDefinition{u(3), schema::domain_kind::Abstract{}});
       },
       on(prt(40), "physical Port has a non-scalar Domain")},
      {"owning Relation missing", 50, [](SemanticProgram& p) { p.definitions.erase(rel(142)); },
       on(rel(142), "validated physical Relation definition is missing")},
      {"a Field joins a Port of the network", 51,
       [](SemanticProgram& p) { add_edge(p, fld(7), prt(40), EdgeKind::Connects); },
       on(con(51), "physical subsystem has no Connection identity")},
      {"a Connection of the network lists a Field", 51,
       [](SemanticProgram& p) { add_edge(p, con(50), fld(7), EdgeKind::Connects); },
       on(fld(7), "physical subsystem contains a non-Port member")},
      {"a Connection without members", 59,
       [](SemanticProgram& p) {
         redefine(p, con(59),
                  graph::ConnectionDefinition{graph::ConnectionId{u(59)}, semantics::Conserving{}});
       },
       on(con(59), "physical junction has no anchor Port")},
  };
  const SemanticProgram base = admitted_network();
  for (const Case& c : cases) {
    SemanticProgram program = base;
    c.change(program);
    EXPECT_EQ(failure(extract_physical_subsystem(program, u(c.selected))), c.refusal) << c.name;
  }
}

TEST(PhysicalSubsystem, RefusedJunctions) {
  SemanticProgram program = admitted_network();
  add_edge(program, con(50), fld(7), EdgeKind::Connects);
  add_edge(program, rel(140), prt(40), EdgeKind::Connects);
  EXPECT_FALSE(is_scalar_physical_junction(program, con(50)));
  EXPECT_FALSE(is_scalar_physical_junction(program, rel(140)));
  auto field_member = physical_junction_residuals(program, con(50));
  ASSERT_FALSE(field_member.has_value());
  EXPECT_EQ(core::display_diagnostic(field_member.error()),
            on(fld(7), "physical junction contains a non-Port member"));
  auto relation_key = physical_junction_residuals(program, rel(140));
  ASSERT_FALSE(relation_key.has_value());
  EXPECT_EQ(core::display_diagnostic(relation_key.error()),
            on(rel(140), "physical junction has a non-Connection identity"));
}

TEST(PhysicalSubsystem, InequalityIsRefusedByTheProjection) {
  ProgramBuilder b;
  network(b, source, {schema::ConditionKind::Inequality});
  const SemanticProgram program = admitted(b);
  EXPECT_EQ(failure(extract_physical_subsystem(program, u(50))),
            on(rel(143),
               "inequalities and complementarity require an explicit constrained "
               "realization"));
}

const std::string kNotStatic =
    "static scalar physical composition does not admit state, derivative, signal, hybrid, or "
    "spatial expressions";

TEST(StaticComposition, AlgebraicNetworksPass) {
  const SemanticProgram program = admitted_network();
  auto checked = check_static_scalar_composition(program, u(51));
  auto extracted = extract_physical_subsystem(program, u(51));
  ASSERT_TRUE(checked.has_value()) << failure(checked);
  EXPECT_EQ(*checked, *extracted);

  // T43 = P7 * t reads the model time and still passes.
  ProgramBuilder b;
  b.parameter(7, real(1.0, per_time(mass())));
  network(b,
          [](Expr& e) {
            return std::vector{through(e, 43), e.mul(e.parameter(7), e.time())};
          },
          {}, {par(7)});
  auto timed = check_static_scalar_composition(admitted(b), u(50));
  ASSERT_TRUE(timed.has_value()) << failure(timed);
  EXPECT_TRUE(timed->time_dependent);
}

TEST(StaticComposition, RefusedNetworks) {
  struct Case {
    std::string_view name;
    std::function<void(ProgramBuilder&)> build;
    std::string refusal;
  };
  const core::DimExponents mass_time = dims({1, 0, 1, 0, 0, 0, 0});
  const std::vector<Case> cases = {
      {"Field",
       [](ProgramBuilder& b) {
         b.field(8, through_type());
         network(b, [](Expr& e) { return std::vector{through(e, 43), e.field(8)}; }, {}, {fld(8)});
       },
       on(rel(143), kNotStatic)},
      {"first time derivative",
       [&](ProgramBuilder& b) {
         b.field(8, real_type(mass_time), true);
         network(b, [](Expr& e) { return std::vector{through(e, 43), e.rate(8)}; }, {}, {fld(8)});
       },
       on(rel(143), kNotStatic)},
      {"the derivative's Relation has the smaller key",
       [&](ProgramBuilder& b) {
         b.field(8, real_type(mass_time), true);
         b.field(9, across_type());
         network(b, [](Expr& e) { return std::vector{through(e, 43), e.rate(8)}; }, {}, {fld(8)});
         // A second reader of Port 42 that holds a Field, under a larger key.
         Expr e;
         b.relation(170, e.finish({e.sub(across(e, 42), e.field(9)), e.zero(across_type())}));
         b.depends(rel(170), {prt(42), fld(9)});
         b.activate(270, rel(170));
       },
       on(rel(143), kNotStatic)},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    c.build(b);
    auto program = b.admit();
    ASSERT_TRUE(program.has_value()) << c.name << ": " << rendered(program.error()).front();
    EXPECT_EQ(failure(check_static_scalar_composition(*program, u(50))), c.refusal) << c.name;
    // Extraction itself takes them, and a derivative is no reading of time.
    auto extracted = extract_physical_subsystem(*program, u(50));
    ASSERT_TRUE(extracted.has_value()) << c.name << ": " << failure(extracted);
    EXPECT_FALSE(extracted->time_dependent) << c.name;
  }
}

TEST(StaticComposition, RefusesSelectAndCompareNodes) {
  // Admission keeps such nodes out of lumped networks; the gate must still
  // hold for a program whose Relation carries them with admitted operands.
  SemanticProgram program = admitted_network();
  Expr e;
  const auto t43 = through(e, 43);
  const auto p6 = e.parameter(6);
  const auto t = e.time();
  const auto condition = e.add(schema::ExprNode{
      schema::expr::Compare{schema::Comparison::Less, t, e.zero(real_type(time_dim()))}});
  const auto chosen = e.add(schema::ExprNode{schema::expr::Select{condition, p6, p6}});
  redefine(program, rel(143),
           graph::RelationDefinition{
               {schema::RelationId{u(143)}, e.finish({t43, chosen}),
                schema::relation_meaning::Conditions{{schema::ConditionKind::Equality}}},
               false});
  auto extracted = extract_physical_subsystem(program, u(50));
  ASSERT_TRUE(extracted.has_value()) << failure(extracted);
  EXPECT_EQ(failure(check_static_scalar_composition(program, u(50))), on(rel(143), kNotStatic));
}

TEST(StaticComposition, ExtractionFailuresPassThrough) {
  SemanticProgram program = admitted_network();
  program.definitions.erase(con(50));
  EXPECT_EQ(failure(check_static_scalar_composition(program, u(50))),
            on(con(50), "selected Connection is not a scalar physical junction"));
}

}  // namespace
}  // namespace zentar::sem::testing
