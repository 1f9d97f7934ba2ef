#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "program_fixture.hpp"
#include "sem/program/geometry_admission.hpp"

namespace zentar::sem::testing {
namespace {

using schema::BoundarySide;
namespace semantics = graph::connection_semantics;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId con(std::uint64_t n) {
  return id(OntologyKind::Connection, n);
}

core::Sha256Digest digest(std::uint8_t n) {
  core::Sha256Digest d{};
  d[0] = n;
  return d;
}

std::string hex(std::uint8_t n) {
  return core::hex_lower(digest(n));
}

// A unit square box document: its body, the faces x = 0 and x = 1 with
// exact normals, the face y = 0 without one, and a corner point.
GeometryDocument unit_square(std::uint8_t n = 1) {
  GeometryDocument doc;
  doc.digest = digest(n);
  doc.kind = GeometryDocumentKind::CartesianBox;
  doc.box_dimension = 2;
  doc.entity_sets = {{"body", 2, 1, std::vector<std::pair<double, double>>{{0, 1}, {0, 1}}},
                     {"left", 1},
                     {"right", 1},
                     {"bottom", 1},
                     {"corner", 0}};
  doc.boundaries = {{"left", "body", ExactNormal{0, BoundarySide::Lower}},
                    {"right", "body", ExactNormal{0, BoundarySide::Upper}},
                    {"bottom", "body", std::nullopt}};
  return doc;
}

// Two planar regions meeting at one interface, with a geometry definition.
GeometryDocument two_regions(std::uint8_t n = 2) {
  GeometryDocument doc;
  doc.digest = digest(n);
  doc.kind = GeometryDocumentKind::GeometryDefinition;
  doc.entity_sets = {{"a", 2}, {"b", 2}, {"a_side", 1}, {"b_side", 1}};
  doc.boundaries = {{"a_side", "a", std::nullopt}, {"b_side", "b", std::nullopt}};
  doc.interfaces = {{std::pair<std::string, std::string>{"a_side", "a"},
                     std::pair<std::string, std::string>{"b_side", "b"}}};
  doc.definition = GeometryDefinition{"two regions"};
  return doc;
}

RawId region(ProgramBuilder& b, std::uint64_t n, std::uint8_t artifact, std::string set) {
  return b.domain(n, schema::domain_kind::GeometryRegion{digest(artifact), std::move(set)});
}
RawId boundary(ProgramBuilder& b, std::uint64_t n, std::uint64_t parent, std::string set) {
  const RawId node = b.domain(n, schema::domain_kind::GeometryBoundary{std::move(set)});
  b.connect(node, dom(parent), EdgeKind::BoundaryOf);
  return node;
}

// Port n on geometry boundary `face` with Connector 6, owned by Relation
// n + 100 (PortTrace(n) = 0 on the face, continuously activated).
void boundary_port(ProgramBuilder& b, std::uint64_t n, std::uint64_t face) {
  b.port(n, graph::port_payload::BoundaryPhysical{u(6), u(face)});
  Expr e;
  const auto trace = e.symbol({schema::symbol::PortTrace{u(n)}});
  const RawId owner = b.relation(n + 100, e.finish({trace, e.zero(real_type())}));
  b.connect(owner, prt(n), EdgeKind::HasPort);
  b.depends(owner, {prt(n)});
  b.connect(owner, dom(face), EdgeKind::AppliesOn);
  b.activate(n + 200, owner);
}

core::ExpectedMany<SemanticProgram> admit_with(ProgramBuilder& b,
                                               const std::vector<GeometryDocument>& docs) {
  const graph::GraphStore store = b.commit();
  GeometryBundle bundle;
  for (const GeometryDocument& doc : docs) bundle.push_back(&doc);
  return admit_semantic_program(store.snapshot(), u(ProgramBuilder::kView), bundle);
}

std::vector<std::string> refusals_with(ProgramBuilder& b,
                                       const std::vector<GeometryDocument>& docs) {
  auto program = admit_with(b, docs);
  return program ? std::vector<std::string>{} : rendered(program.error());
}

TEST(GeometryAdmission, BundleMustBeExactlyTheReferencedArtifacts) {
  {
    // A duplicate ends admission before any other rule: the Field's fault
    // is not reported.
    ProgramBuilder b;
    region(b, 3, 1, "body");
    b.connect(b.field(2), b.periodic_clock(30), EdgeKind::ClockedBy);
    b.connect(fld(2), b.periodic_clock(31), EdgeKind::ClockedBy);
    EXPECT_EQ(
        refusals_with(b, {unit_square(), unit_square()}),
        std::vector<std::string>{"error[ZT0901]: duplicate canonical geometry artifact " + hex(1)});
  }
  {
    ProgramBuilder b;
    region(b, 3, 1, "body");
    region(b, 9, 2, "a");
    region(b, 8, 2, "b");
    EXPECT_EQ(refusals_with(b, {unit_square(1), unit_square(3)}),
              (std::vector<std::string>{
                  on(dom(8), "missing canonical geometry artifact " + hex(2), "ZT0901"),
                  "error[ZT0901]: unreferenced canonical geometry artifact " + hex(3)}));
  }
}

TEST(GeometryAdmission, RegionsAndBoundariesAgainstTheirArtifact) {
  {
    ProgramBuilder b;
    region(b, 3, 1, "solid");
    region(b, 4, 1, "left");
    region(b, 5, 1, "body");
    boundary(b, 6, 5, "body");
    boundary(b, 7, 5, "hole");
    boundary(b, 8, 4, "corner");  // its parent failed: nothing more to say
    EXPECT_EQ(
        refusals_with(b, {unit_square()}),
        (std::vector<std::string>{
            on(dom(3),
               "geometry region entity set `solid` is absent from its referenced "
               "artifact"),
            on(dom(4), "geometry region entity set `left` has dimension 1, expected 2"),
            on(dom(6), "geometry boundary entity set `body` has dimension 2, expected 1"),
            on(dom(7), "geometry boundary entity set `hole` is absent from its parent artifact")}));
  }
  {
    ProgramBuilder b;
    region(b, 3, 1, "body");
    boundary(b, 4, 3, "left");
    region(b, 5, 2, "a");
    auto program = admit_with(b, {unit_square(), two_regions()});
    ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
    EXPECT_EQ(program->domain_supports.at(dom(3)),
              (DomainSupport{schema::support::Volume<RawId>{dom(3), 2}}));
    EXPECT_EQ(program->domain_supports.at(dom(4)),
              (DomainSupport{schema::support::Boundary<RawId>{dom(4), dom(3), 2}}));
    ASSERT_EQ(program->cartesian_bounds.at(dom(3)).size(), 2u);
    EXPECT_EQ(program->cartesian_bounds.at(dom(3))[1].upper, 1.0);
    EXPECT_FALSE(program->cartesian_bounds.contains(dom(5)));
    // Only the definition document carries a geometry definition.
    ASSERT_EQ(program->geometry_artifacts.size(), 1u);
    EXPECT_EQ(program->geometry_artifacts.at(digest(2)).canonical, "two regions");
  }
}

TEST(GeometryAdmission, CoordinateProductsOverGeometryRegions) {
  {
    // Only a region with Cartesian bounds spans coordinate axes.
    ProgramBuilder b;
    const RawId x = b.interval(8, -1.0, 0.0);
    const RawId body = region(b, 3, 1, "body");
    const RawId product = b.product(7, {8, 3});
    auto program = admit_with(b, {unit_square()});
    ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
    EXPECT_EQ(program->domain_supports.at(product),
              (DomainSupport{schema::support::Coordinates<RawId>{
                  product, {{x, length(), 1}, {body, length(), 2}}}}));
  }
  {
    ProgramBuilder b;
    region(b, 3, 2, "a");
    b.product(7, {3});
    EXPECT_EQ(refusals_with(b, {two_regions()}),
              std::vector<std::string>{on(dom(7),
                                          "physical coordinate factor requires an exact admitted "
                                          "Cartesian Geometry region")});
  }
}

// Region 3 of the unit square with faces 4 (left), 5 (right) and 7
// (bottom), the Connector 6, and Ports 40 and 41 on `first` and `second`.
void square_pair(ProgramBuilder& b, std::uint64_t first, std::uint64_t second,
                 graph::ConnectionSemantics kind) {
  region(b, 3, 1, "body");
  boundary(b, 4, 3, "left");
  boundary(b, 5, 3, "right");
  boundary(b, 7, 3, "bottom");
  b.domain(6, schema::domain_kind::BoundaryPhysical{real_type(), real_type()});
  boundary_port(b, 40, first);
  boundary_port(b, 41, second);
  const RawId q = b.define(graph::ConnectionDefinition{graph::ConnectionId{u(50)}, kind});
  b.connect(q, prt(40), EdgeKind::Connects);
  b.connect(q, prt(41), EdgeKind::Connects);
}

TEST(GeometryAdmission, GeometryConnections) {
  {
    ProgramBuilder b;
    square_pair(b, 5, 4, semantics::SpatialPeriodic{});
    auto program = admit_with(b, {unit_square()});
    ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
    const GeometryInterface& interface = program->geometry_connections.at(con(50));
    EXPECT_EQ(interface.lower_port, prt(41));
    ASSERT_TRUE(interface.chart.has_value());
    EXPECT_EQ(interface.chart->axis, 0u);
    EXPECT_EQ(interface.chart->upper - interface.chart->lower, 1.0);
    EXPECT_EQ(interface.dimensions, 2u);
  }
  {
    ProgramBuilder b;
    region(b, 3, 2, "a");
    region(b, 8, 2, "b");
    boundary(b, 4, 3, "a_side");
    boundary(b, 5, 8, "b_side");
    b.domain(6, schema::domain_kind::BoundaryPhysical{real_type(), real_type()});
    boundary_port(b, 40, 4);
    boundary_port(b, 41, 5);
    const RawId q =
        b.define(graph::ConnectionDefinition{graph::ConnectionId{u(50)}, semantics::Conserving{}});
    b.connect(q, prt(40), EdgeKind::Connects);
    b.connect(q, prt(41), EdgeKind::Connects);
    auto program = admit_with(b, {two_regions()});
    ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
    EXPECT_EQ(program->geometry_connections.at(con(50)),
              (GeometryInterface{std::nullopt, std::nullopt, 2}));
  }
  const std::string refused =
      "geometry boundary-physical Connection requires the exact opposite-parent interface of one "
      "Geometry or an exact same-support primitive pair, or an explicit spatial-periodic pair of "
      "opposite primitive faces on one exact parent";
  const std::string port_support =
      "boundary-physical Port support on a geometry Domain requires a non-Cartesian boundary "
      "embedding contract";
  struct Case {
    std::string_view name;
    std::uint64_t first, second;
    graph::ConnectionSemantics kind;
  };
  for (const Case& c : std::vector<Case>{
           {"conserving pair on opposite faces", 4, 5, semantics::Conserving{}},
           {"periodic pair with a face without exact normal", 7, 5, semantics::SpatialPeriodic{}},
       }) {
    ProgramBuilder b;
    square_pair(b, c.first, c.second, c.kind);
    EXPECT_EQ(refusals_with(b, {unit_square()}),
              (std::vector<std::string>{on(con(50), refused), on(prt(40), port_support),
                                        on(prt(41), port_support)}))
        << c.name;
  }
  {
    ProgramBuilder b;
    square_pair(b, 4, 5, semantics::SpatialPeriodic{});
    boundary_port(b, 42, 4);
    b.connect(con(50), prt(42), EdgeKind::Connects);
    EXPECT_EQ(refusals_with(b, {unit_square()}),
              (std::vector<std::string>{on(con(50), refused), on(prt(40), port_support),
                                        on(prt(41), port_support), on(prt(42), port_support)}));
  }
}

TEST(GeometryAdmission, FieldsOnGeometryBoundaries) {
  ProgramBuilder b;
  region(b, 3, 1, "body");
  boundary(b, 4, 3, "left");
  boundary(b, 5, 3, "bottom");
  b.define(graph::RepresentationDefinition{graph::RepresentationId{u(9)}});
  for (std::uint64_t n : {2, 12}) {
    const RawId field = b.field(n);
    b.connect(field, dom(n == 2 ? 4 : 5), EdgeKind::DefinedOn);
    b.connect(field, id(OntologyKind::Representation, 9), EdgeKind::DefinedOn);
  }
  EXPECT_EQ(refusals_with(b, {unit_square()}),
            std::vector<std::string>{on(fld(12),
                                        "Field spatial support on a geometry boundary Domain "
                                        "requires an admitted affine boundary embedding")});
}

}  // namespace
}  // namespace zentar::sem::testing
