#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

using schema::BoundarySide;
namespace support = schema::support;

std::string debug_set(std::initializer_list<RawId> ids) {
  return debug_raw_id_set(graph::RawIdSet(ids));
}

void expect_support(const DomainSupports& supports, const RawId& domain,
                    const DomainSupport& expected) {
  const auto found = supports.find(domain);
  ASSERT_NE(found, supports.end()) << shown(domain);
  EXPECT_TRUE(found->second == expected) << schema::render_expression_support(found->second);
}

TEST(SpatialDomains, CartesianBoxesAndParameterDependencies) {
  const RawId b2 = dom(2), b3 = dom(3), p5 = par(5), p6 = par(6), p7 = par(7);
  expect_refusals({
      {"reversed Parameter bound",
       [](ProgramBuilder& b) {
         b.parameter(5, real(2.5, length()));
         b.box(2, {{from(5), fixed(1.0)}});
       },
       {on(b2, "Cartesian axis 0 resolves to non-finite, equal, or reversed bounds")}},
      {"one Parameter drives two boxes",
       [](ProgramBuilder& b) {
         b.parameter(5, real(0.0, length()));
         b.box(2, {{from(5), fixed(1.0)}});
         b.box(3, {{fixed(0.0), fixed(1.0)}, {from(5), fixed(1.0)}});
       },
       {on(b3, "Cartesian coordinate Parameter " + shown(p5) + " is already owned by Domain " +
                   shown(b2))}},
      {"DependsOn targets beyond the axis Parameters",
       [](ProgramBuilder& b) {
         b.parameter(5, real(0.0, length()));
         b.parameter(6, real(0.0, length()));
         const RawId box = b.box(2, {{from(5), fixed(1.0)}});
         b.connect(box, par(6), EdgeKind::DependsOn);
       },
       {on(b2, "Cartesian coordinate Parameter set " + debug_set({p5}) +
                   " differs from DependsOn targets " + debug_set({p5, p6}))}},
      {"absent Parameter",
       [](ProgramBuilder& b) {
         b.box(2, {{fixed(0.0), from(7)}}, false);
       },
       {on(b2, "Cartesian axis 0 upper references absent Parameter " + shown(p7)),
        on(b2, "Cartesian coordinate Parameter set " + debug_set({p7}) +
                   " differs from DependsOn targets {}")}},
      {"Parameter that is not a length",
       [](ProgramBuilder& b) {
         b.parameter(5, real(3.0));
         b.box(2, {{fixed(0.0), fixed(1.0)}, {fixed(0.0), from(5)}});
       },
       {on(b2, "Cartesian axis 1 upper Parameter " + shown(p5) + " is not a length")}},
      {"interval depending on a Parameter",
       [](ProgramBuilder& b) {
         b.parameter(5, real(0.0, length()));
         b.connect(b.interval(2), par(5), EdgeKind::DependsOn);
       },
       {on(b2, "non-Cartesian Domain must not depend on Parameters, found targets " +
                   debug_set({p5}))}},
  });
}

TEST(SpatialDomains, BoundaryOfParentsAndPhysicalInterfaces) {
  const RawId d2 = dom(2), d4 = dom(4), d6 = dom(6);
  expect_refusals({
      {"BoundaryOf on an abstract Domain",
       [](ProgramBuilder& b) { b.connect(b.abstract(2), b.abstract(3), EdgeKind::BoundaryOf); },
       {on(d2, "only a boundary Domain may have a BoundaryOf edge")}},
      {"boundary without parent",
       [](ProgramBuilder& b) {
         b.domain(4, schema::domain_kind::CartesianBoundary{0, BoundarySide::Lower});
       },
       {on(d4, "Cartesian boundary Domain requires exactly one BoundaryOf parent, found 0")}},
      {"boundary of an abstract Domain",
       [](ProgramBuilder& b) {
         b.abstract(2);
         b.face(4, 2, 0, BoundarySide::Lower);
       },
       {on(d4, "Cartesian boundary parent must be a Cartesian box Domain")}},
      {"boundary axis beyond the box",
       [](ProgramBuilder& b) {
         b.square(2);
         b.face(4, 2, 3, BoundarySide::Upper);
       },
       {on(d4, "boundary axis 3 is outside parent dimension 2")}},
      {"boundary of a box without bounds",
       [](ProgramBuilder& b) {
         b.box(2, {{fixed(1.0), fixed(1.0)}});
         b.face(4, 2, 0, BoundarySide::Upper);
       },
       {on(d2, "Cartesian axis 0 resolves to non-finite, equal, or reversed bounds"),
        on(d4, "Cartesian boundary parent has no valid resolved bounds")}},
      {"geometry boundary of a box",
       [](ProgramBuilder& b) {
         b.square(2);
         const RawId g = b.domain(4, schema::domain_kind::GeometryBoundary{"left"});
         b.connect(g, dom(2), EdgeKind::BoundaryOf);
       },
       {on(d4, "geometry boundary parent must be a geometry region Domain")}},
      {"product factors differ from DependsOn",
       [](ProgramBuilder& b) {
         b.interval(3);
         b.product(2, {3}, false);
       },
       {on(d2, "coordinate product factors differ from exact DependsOn targets")}},
      {"interface on one box",
       [](ProgramBuilder& b) {
         b.square(2);
         b.face(4, 2, 0, BoundarySide::Lower);
         b.face(5, 2, 0, BoundarySide::Upper);
         b.interface(6, 4, 5);
       },
       {on(d6, "physical interface sides must belong to distinct regions")}},
      {"interface of two upper faces",
       [](ProgramBuilder& b) {
         b.square(2);
         b.square(3, 1.0);
         b.face(4, 2, 0, BoundarySide::Upper);
         b.face(5, 3, 0, BoundarySide::Upper);
         b.interface(6, 4, 5);
       },
       {on(d6, "physical interface boundaries must coincide with opposite outward normals")}},
      {"interface faces apart",
       [](ProgramBuilder& b) {
         b.square(2);
         b.square(3, 2.0);
         b.face(4, 2, 0, BoundarySide::Upper);
         b.face(5, 3, 0, BoundarySide::Lower);
         b.interface(6, 4, 5);
       },
       {on(d6, "physical interface boundaries must coincide with opposite outward normals")}},
      {"interface without its dependencies",
       [](ProgramBuilder& b) {
         b.square(2);
         b.square(3, 1.0);
         b.face(4, 2, 0, BoundarySide::Upper);
         b.face(5, 3, 0, BoundarySide::Lower);
         b.interface(6, 4, 5, false);
       },
       {on(d6, "physical interface dependencies must equal its ordered boundary pair")}},
      {"interface side that is no boundary",
       [](ProgramBuilder& b) {
         b.square(2);
         b.face(4, 2, 0, BoundarySide::Upper);
         b.abstract(5);
         b.interface(6, 4, 5);
       },
       {on(d6, "physical interface requires admitted boundary geometry")}},
      {"interface between one boundary and itself",
       [](ProgramBuilder& b) {
         b.square(2);
         b.face(4, 2, 0, BoundarySide::Upper);
         b.domain(6, schema::domain_kind::PhysicalInterface{{u(4), u(4)}});
       },
       {on(d6, "physical interface requires two distinct boundary Domains")}},
  });
}

TEST(SpatialDomains, CoordinateProducts) {
  const RawId d2 = dom(2);
  expect_refusals({
      {"product of a product repeating an interval",
       [](ProgramBuilder& b) {
         b.interval(4);
         b.interval(5);
         // Unrelated members, so that the work bound is not reached first.
         b.abstract(10);
         b.abstract(11);
         b.product(3, {4, 5});
         b.product(2, {4, 3});
       },
       {on(d2, "coordinate product repeats an exact factor or contains a cycle")}},
      {"more factors than the work bound",
       [](ProgramBuilder& b) {
         b.interval(4);
         b.product(2, {4, 4, 4});
       },
       {on(d2, "coordinate product exceeds the unique-Domain work bound")}},
      {"abstract factor",
       [](ProgramBuilder& b) {
         b.abstract(4);
         b.product(2, {4});
       },
       {on(d2,
           "coordinate product factor must be an interval, Cartesian volume, or coordinate "
           "product")}},
      {"box factor without volume support",
       [](ProgramBuilder& b) {
         b.box(4, {{fixed(1.0), fixed(0.0)}});
         b.product(2, {4});
       },
       {on(dom(4), "Cartesian axis 0 resolves to non-finite, equal, or reversed bounds"),
        on(d2, "physical coordinate factor has no admitted volume support")}},
      {"geometry region factor",
       [](ProgramBuilder& b) {
         b.domain(4, schema::domain_kind::GeometryRegion{{}, "body"});
         b.product(2, {4});
       },
       {on(d2,
           "physical coordinate factor requires an exact admitted Cartesian Geometry "
           "region")}},
  });
}

TEST(SpatialDomains, AdmittedBoundsAndSupports) {
  ProgramBuilder builder;
  const RawId p = builder.parameter(9, real(0.5, length()));
  builder.set_value(p, real(1.0, length()));
  const RawId a = builder.square(2);
  // [1, 2] x [0, 1], its lower x end the current value of Parameter 9.
  const RawId b = builder.box(3, {{from(9), fixed(2.0)}, {fixed(0.0), fixed(1.0)}});
  const RawId fa = builder.face(4, 2, 0, BoundarySide::Upper);
  const RawId fb = builder.face(5, 3, 0, BoundarySide::Lower);
  const RawId interface = builder.interface(6, 4, 5);
  const RawId x = builder.interval(8, -1.0, 0.0);
  const RawId product = builder.product(7, {8, 2});
  auto program = builder.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();

  const auto& bounds = program->cartesian_bounds.at(b);
  ASSERT_EQ(bounds.size(), 2u);
  EXPECT_EQ(bounds[0].lower, 1.0);
  EXPECT_EQ(bounds[0].upper, 2.0);
  EXPECT_EQ(bounds[0].dimension, length());
  EXPECT_EQ(program->cartesian_bounds.size(), 2u);

  const auto& supports = program->domain_supports;
  expect_support(supports, a, DomainSupport{support::Volume<RawId>{a, 2}});
  expect_support(supports, fb, DomainSupport{support::Boundary<RawId>{fb, b, 2}});
  expect_support(supports, interface,
                 DomainSupport{support::PhysicalInterface<RawId>{interface, {fa, fb}, {a, b}, 2}});
  expect_support(supports, x, DomainSupport{support::Coordinates<RawId>{x, {{x, length(), 1}}}});
  expect_support(
      supports, product,
      DomainSupport{support::Coordinates<RawId>{product, {{x, length(), 1}, {a, length(), 2}}}});
  EXPECT_EQ(supports.size(), 7u);
}

}  // namespace
}  // namespace zentar::sem::testing
