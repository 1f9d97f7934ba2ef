#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

using schema::SpatialRegularity;

RawId rep(std::uint64_t n) {
  return id(OntologyKind::Representation, n);
}

// A Cartesian vector (or tensor) of these extents; with `arrays` leading
// channel-array axes.
core::ValueType spatial(std::vector<std::uint32_t> extents, std::size_t arrays = 0) {
  auto type = core::new_value_type(core::ScalarDomain::Real, {}, std::move(extents), true);
  EXPECT_TRUE(type.has_value());
  type->array_rank = arrays;
  return *type;
}

RawId cube(ProgramBuilder& b, std::uint64_t n) {
  return b.box(n, {{fixed(0), fixed(1)}, {fixed(0), fixed(1)}, {fixed(0), fixed(1)}});
}

// Field 2 of `type` on Domain `domain` and continuum Representation 5.
void field_on(ProgramBuilder& b, const RawId& domain, core::ValueType type,
              std::optional<SpatialRegularity> regularity = std::nullopt) {
  b.define(graph::RepresentationDefinition{graph::RepresentationId{u(5)}});
  const RawId field = b.field(2, std::move(type), false, regularity);
  b.connect(field, domain, EdgeKind::DefinedOn);
  b.connect(field, rep(5), EdgeKind::DefinedOn);
}

TEST(FieldRules, RegularityNeedsAVolumeAndAFittingType) {
  const RawId f = fld(2);
  expect_refusals({
      {"H(curl) vector on a three-axis box",
       [](ProgramBuilder& b) { field_on(b, cube(b, 3), spatial({3}), SpatialRegularity::HCurl); },
       {}},
      {"H(curl) vector on a two-axis box",
       [](ProgramBuilder& b) { field_on(b, b.square(3), spatial({2}), SpatialRegularity::HCurl); },
       {}},
      {"H(curl) on a coordinate interval",
       [](ProgramBuilder& b) {
         field_on(b, b.interval(3), spatial({1}), SpatialRegularity::HCurl);
       },
       {on(f, "authored spatial regularity requires one admitted physical volume support"),
        on(f, "abstract coordinates do not supply a physical Cartesian component frame")}},
      {"H(curl) with an outer array axis",
       [](ProgramBuilder& b) {
         field_on(b, b.square(3), spatial({4, 2}, 1), SpatialRegularity::HCurl);
       },
       {on(f,
           "H(curl) requires a Cartesian vector in two or three dimensions without outer "
           "arrays")}},
      {"H(div) of an invariant scalar",
       [](ProgramBuilder& b) { field_on(b, b.square(3), real_type(), SpatialRegularity::HDiv); },
       {on(f, "H(div) requires a Cartesian tensor with a last spatial axis and no outer arrays")}},
      {"H1 of integers",
       [](ProgramBuilder& b) { field_on(b, b.square(3), integer_type(), SpatialRegularity::H1); },
       {on(f, "spatial regularity requires real or complex components")}},
  });
}

TEST(FieldRules, SpatialFieldStructure) {
  const RawId f = fld(2);
  expect_refusals({
      {"extents of another dimension than the box's",
       [](ProgramBuilder& b) { field_on(b, cube(b, 3), spatial({2})); },
       {on(f, "Cartesian spatial Field extents must equal its Domain ambient dimension")}},
      {"extents of another dimension than a boundary's",
       [](ProgramBuilder& b) {
         b.square(4);
         field_on(b, b.face(3, 4, 0, schema::BoundarySide::Lower), spatial({3}));
       },
       {on(f, "SpatialCartesian Field extents must equal its admitted Domain ambient dimension")}},
      {"two Domains and one Representation",
       [](ProgramBuilder& b) {
         field_on(b, b.square(3), real_type());
         b.connect(fld(2), b.square(4, 1.0), EdgeKind::DefinedOn);
       },
       {on(f, "spatial Field requires exactly one Domain and one Representation, found 2 and 1")}},
      {"box without admitted bounds",
       [](ProgramBuilder& b) {
         field_on(b, b.box(3, {{fixed(1), fixed(0)}}), real_type());
       },
       {on(dom(3), "Cartesian axis 0 resolves to non-finite, equal, or reversed bounds"),
        on(f, "continuous Field requires an admitted volume, boundary, or coordinate support")}},
      {"two ClockDomains on a Field without Domain",
       [](ProgramBuilder& b) {
         const RawId field = b.field(2);
         b.connect(field, b.periodic_clock(30), EdgeKind::ClockedBy);
         b.connect(field, b.periodic_clock(31), EdgeKind::ClockedBy);
       },
       {on(f, "a Field may own at most one exact ClockDomain")}},
  });
}

TEST(FieldRules, GeometryDomainsNeedArtifactAdmission) {
  expect_refusals({
      {"Field and Relation on a geometry region without a bundle",
       [](ProgramBuilder& b) {
         b.domain(3, schema::domain_kind::GeometryRegion{core::Sha256Digest{}, "body"});
         const RawId field = b.field(2);
         b.connect(field, dom(3), EdgeKind::DefinedOn);
         Expr e;
         const auto left = e.field(2);
         const RawId relation = b.relation(10, e.finish({left, e.zero(real_type())}));
         b.depends(relation, {fld(2)});
         b.connect(relation, dom(3), EdgeKind::AppliesOn);
         b.activate(20, relation);
       },
       {on(fld(2), "Field spatial support from a geometry Domain requires artifact admission"),
        on(rel(10), "Relation spatial scope from a geometry Domain requires artifact admission")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing
