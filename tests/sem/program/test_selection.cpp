#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem::testing {
namespace {

RawId obs(std::uint64_t n) {
  return id(OntologyKind::Observable, n);
}
RawId act(std::uint64_t n) {
  return id(OntologyKind::Activation, n);
}

// Fields 2 and 3; Relation 10 (f2 = f3) and initial Relation 11 (f2 = 1);
// continuous Activation 20; Event Activation 21 guarded by the time, of
// Relation 12 (f3 = 0); Parameters 8
// (real, 2 m) and 9 (integer); box Domain 5, abstract Domain 6; Observable
// 30 on Domain 5, Observable 31 on none.
SemanticProgram admitted() {
  ProgramBuilder b;
  b.square(5);
  b.abstract(6);
  b.field(2);
  b.field(3);
  b.parameter(8, real(2.0, length()));
  core::ValueLiteral integer = real(1.0);
  integer.value_type = integer_type();
  integer.payload = core::payload::Zero{};
  b.parameter(9, integer);
  Expr e;
  const auto f2 = e.field(2);
  const RawId relation = b.relation(10, e.finish({f2, e.field(3)}));
  b.depends(relation, {fld(2), fld(3)});
  b.activate(20, relation);
  Expr i;
  const RawId initial = b.relation(11, i.finish({i.field(2), i.constant(real(1.0))}), true);
  b.depends(initial, {fld(2)});
  Expr g;
  Expr j;
  const RawId jump = b.relation(12, j.finish({j.field(3), j.constant(real(0.0))}));
  b.depends(jump, {fld(3)});
  b.activate(21, jump, schema::activation::Event{g.finish({g.time()})});
  Expr o;
  const RawId on_box = b.define(schema::ObservableDefinition{
      o.finish({o.constant(real(1.0))}), real_type(), std::nullopt, schema::ObservableId{u(30)}});
  b.connect(on_box, dom(5), EdgeKind::DefinedOn);
  Expr p;
  b.define(schema::ObservableDefinition{p.finish({p.constant(real(1.0))}), real_type(),
                                        std::nullopt, schema::ObservableId{u(31)}});
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

TEST(Selection, RelationResiduals) {
  const SemanticProgram program = admitted();
  auto residuals = select_relation_residuals(program, u(10));
  ASSERT_TRUE(residuals.has_value()) << rendered(residuals.error()).front();
  EXPECT_EQ(residuals->dag.roots().size(), 1u);
  EXPECT_EQ(residuals->types.size(), residuals->dag.nodes().size());
  auto initial = select_relation_residuals(program, u(11));
  ASSERT_TRUE(initial.has_value()) << rendered(initial.error()).front();
  EXPECT_EQ(initial->dag.roots().size(), 1u);
}

TEST(Selection, Refusals) {
  SemanticProgram program = admitted();
  // A second spatial scope is refused before the residuals are projected.
  SemanticProgram scoped = program;
  scoped.edges.push_back({rel(10), dom(5), EdgeKind::AppliesOn});
  scoped.edges.push_back({rel(10), dom(6), EdgeKind::AppliesOn});
  std::ranges::sort(scoped.edges, graph::GraphEdgeOrder{});
  const std::string not_relation = "selected node is not an accepted Relation";
  const std::vector<std::pair<core::ExpectedMany<TypedExpression>, std::string>> typed = {
      {select_relation_residuals(program, u(2)), on(rel(2), not_relation)},
      {select_relation_residuals(program, u(99)), on(rel(99), not_relation)},
      {select_relation_residuals(scoped, u(10)),
       on(rel(10), "accepted Relation unexpectedly has multiple spatial scopes")},
      {select_event_guard(program, u(22)),
       on(act(22), "selected Event Activation is outside the Model")},
      {select_event_guard(program, u(20)), on(act(20), "selected Activation is not an Event")},
  };
  for (const auto& [result, expected] : typed) {
    ASSERT_FALSE(result.has_value()) << expected;
    EXPECT_EQ(rendered(result.error()), std::vector{expected});
  }
  EXPECT_EQ(core::display_diagnostic(select_cartesian_box_domain(program, u(6)).error()),
            on(dom(6), "selected Domain is not an accepted Cartesian box"));
  EXPECT_EQ(core::display_diagnostic(select_observable_support(program, u(2)).error()),
            on(obs(2), "Observable is outside the selected Model"));
}

TEST(Selection, EventGuardAndBox) {
  const SemanticProgram program = admitted();
  auto guard = select_event_guard(program, u(21));
  ASSERT_TRUE(guard.has_value()) << rendered(guard.error()).front();
  EXPECT_EQ(guard->types.at(guard->dag.roots().front()).value_type, real_type(time_dim()));
  auto box = select_cartesian_box_domain(program, u(5));
  ASSERT_TRUE(box.has_value());
  ASSERT_EQ(box->size(), 2u);
  EXPECT_EQ(schema::coordinate_interval_lower((*box)[0]), metres(0.0));
  EXPECT_EQ(schema::coordinate_interval_upper((*box)[1]), metres(1.0));
}

TEST(Selection, ValuesAndSupports) {
  const SemanticProgram program = admitted();
  EXPECT_EQ(nominal_parameter_quantity(program, u(8)), metres(2.0));
  EXPECT_EQ(nominal_parameter_quantity(program, u(9)), std::nullopt);
  EXPECT_EQ(nominal_parameter_quantity(program, u(99)), std::nullopt);

  auto on_box = select_observable_support(program, u(30));
  ASSERT_TRUE(on_box.has_value());
  ASSERT_NE(*on_box, nullptr);
  EXPECT_EQ(**on_box, program.domain_supports.at(dom(5)));
  auto nowhere = select_observable_support(program, u(31));
  ASSERT_TRUE(nowhere.has_value());
  EXPECT_EQ(*nowhere, nullptr);

  EXPECT_EQ(symbol_value_type(program, {schema::symbol::Parameter{u(8)}}), real_type(length()));
  EXPECT_EQ(symbol_value_type(program, {schema::symbol::Field{u(99)}}), std::nullopt);
}

TEST(Selection, DefinedOnSupportNeedsExactlyOneSpatialDomain) {
  const SemanticProgram program = admitted();
  const auto support = [&](std::vector<RawId> domains) {
    std::vector<graph::GraphEdge> edges;
    for (const RawId& d : domains) edges.push_back({fld(2), d, EdgeKind::DefinedOn});
    return defined_on_support(fld(2), edges, program.domain_supports);
  };
  // Domain 6 has no support and is skipped; two spatial Domains are ambiguous.
  DomainSupports twice = program.domain_supports;
  EXPECT_EQ(support({dom(5), dom(6)}), program.domain_supports.at(dom(5)));
  EXPECT_EQ(support({dom(6)}), std::nullopt);
  std::vector<graph::GraphEdge> both{{fld(2), dom(5), EdgeKind::DefinedOn},
                                     {fld(2), dom(7), EdgeKind::DefinedOn}};
  twice.emplace(dom(7), program.domain_supports.at(dom(5)));
  EXPECT_EQ(defined_on_support(fld(2), both, twice), std::nullopt);
}

TEST(Selection, GeometryDomains) {
  SemanticProgram program;
  DefinitionMap& definitions = program.definitions;
  const auto add = [&](std::uint64_t n, schema::DomainKind kind) {
    definitions.emplace(dom(n), std::make_shared<const graph::KernelDefinition>(
                                    schema::DomainDefinition{u(n), std::move(kind)}));
  };
  core::Sha256Digest kept{};
  kept[0] = 1;
  program.geometry_artifacts.emplace(kept, GeometryDefinition{"solid geometry"});
  add(1, schema::domain_kind::GeometryRegion{kept, "solid"});
  add(2, schema::domain_kind::GeometryBoundary{"faces"});
  add(3, schema::domain_kind::Abstract{});
  add(4, schema::domain_kind::GeometryRegion{{}, "elsewhere"});
  EXPECT_TRUE(is_geometry_domain(dom(1), definitions));
  EXPECT_TRUE(is_geometry_domain(dom(2), definitions));
  EXPECT_FALSE(is_geometry_domain(dom(3), definitions));
  EXPECT_FALSE(is_geometry_domain(dom(5), definitions));

  const auto region = geometry_region_of_domain(program, dom(1));
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->geometry, &program.geometry_artifacts.at(kept));
  EXPECT_EQ(region->entity_set, "solid");
  // A boundary, and a region whose artifact the program does not hold.
  EXPECT_FALSE(geometry_region_of_domain(program, dom(2)).has_value());
  EXPECT_FALSE(geometry_region_of_domain(program, dom(4)).has_value());
}

}  // namespace
}  // namespace zentar::sem::testing
