#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sem/program/connection_ports.hpp"
#include "sem/program/periodic_pair.hpp"

namespace zentar::sem {
namespace {

using schema::BoundarySide;
using schema::CartesianBoundary;

core::RawId node(core::OntologyKind kind, std::uint64_t n) {
  return core::RawId{kind, core::Ulid{0, n}};
}
core::RawId domain(std::uint64_t n) {
  return node(core::OntologyKind::Domain, n);
}

// A face of the box [0, 2] x [0, 1] at one end of axis 0.
CartesianBoundary face(BoundarySide side, double coordinate) {
  CartesianBoundary b;
  b.intervals = {{0.0, 2.0}, {0.0, 1.0}};
  b.axis_count = 2;
  b.axis = 0;
  b.coordinate = coordinate;
  b.side = side;
  return b;
}

std::optional<PeriodicPairRefusal> refusal_of(std::vector<BoundaryPhysicalSide> sides) {
  auto pair = periodic_boundary_pair(std::span<const BoundaryPhysicalSide>(sides));
  if (pair) return std::nullopt;
  return pair.error();
}

TEST(BoundarySides, PeriodicPair) {
  const BoundaryPhysicalSide lower{domain(1), domain(2), domain(9), face(BoundarySide::Lower, 0.0)};
  const BoundaryPhysicalSide upper{domain(1), domain(3), domain(9), face(BoundarySide::Upper, 2.0)};
  // The upper side may come first; the pair is the lower side's view.
  const std::vector<BoundaryPhysicalSide> sides = {upper, lower};
  const auto pair = periodic_boundary_pair(std::span<const BoundaryPhysicalSide>(sides));
  ASSERT_TRUE(pair);
  EXPECT_EQ(*pair, (PeriodicPair{{{0.0, 2.0}, {0.0, 1.0}}, 2, 0, 0.0, 2.0}));
  EXPECT_EQ(kPeriodicPairRefusalMessage, "spatial-periodic boundary pair is not valid");

  const auto with = [&](auto change) {
    BoundaryPhysicalSide l = lower;
    BoundaryPhysicalSide u = upper;
    change(l, u);
    return refusal_of({l, u});
  };
  using P = PeriodicPairRefusal;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::optional<P>, P>> cases = {
      {refusal_of({lower}), P::SideCount},
      {refusal_of({lower, upper, upper}), P::SideCount},
      {refusal_of({lower, lower}), P::SideMismatch},
      // The side is looked at before the Connectors.
      {with([](auto&, auto& u) {
         u.face.side = BoundarySide::Lower;
         u.connector = domain(4);
       }),
       P::SideMismatch},
      {with([](auto&, auto& u) { u.connector = domain(4); }), P::ConnectorMismatch},
      {with([](auto&, auto& u) { u.parent = domain(4); }), P::ParentMismatch},
      {with([](auto&, auto& u) { u.face.axis = 1; }), P::AxisMismatch},
      {with([](auto&, auto& u) { u.face.axis_count = 3; }), P::AxisMismatch},
      {with([](auto&, auto& u) { u.boundary = domain(2); }), P::Geometry},
      {with([](auto&, auto& u) { u.face.intervals[1].upper = 1.5; }), P::Geometry},
      {with([&](auto& l, auto& u) {
         l.face.intervals[1].upper = nan;
         u.face.intervals[1].upper = nan;
       }),
       P::Geometry},
      {with([&](auto& l, auto&) { l.face.coordinate = nan; }), P::Geometry},
      {with([&](auto&, auto& u) { u.face.coordinate = inf; }), P::Geometry},
      {with([](auto&, auto& u) { u.face.coordinate = 0.0; }), P::Geometry},
      {with([](auto&, auto& u) { u.face.coordinate = -1.0; }), P::Geometry},
      // Finite ends whose difference overflows.
      {with([](auto& l, auto& u) {
         l.face.coordinate = -std::numeric_limits<double>::max();
         u.face.coordinate = std::numeric_limits<double>::max();
       }),
       P::Geometry},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].first, std::optional(cases[i].second));
  }
}

struct Port {
  int tag = 0;
};

TEST(BoundarySides, ConnectionPorts) {
  const std::map<core::RawId, Port, bool (*)(const core::RawId&, const core::RawId&)> ports(
      {{node(core::OntologyKind::Port, 1), Port{7}}},
      [](const core::RawId& a, const core::RawId& b) { return a.ulid < b.ulid; });
  const auto lookup = [&](const core::RawId& id) -> const Port* {
    auto it = ports.find(id);
    return it == ports.end() ? nullptr : &it->second;
  };
  const core::RawId connection = node(core::OntologyKind::Connection, 5);
  std::vector<core::Diagnostic> diagnostics;
  const Port* found =
      connects_target_port(connection, node(core::OntologyKind::Port, 1), lookup, diagnostics);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag, 7);
  EXPECT_TRUE(diagnostics.empty());

  EXPECT_EQ(
      connects_target_port(connection, node(core::OntologyKind::Field, 2), lookup, diagnostics),
      nullptr);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(core::display_diagnostic(diagnostics[0]),
            "error[ZT0302]: Connects target Field:00000000000000000000000002 has no Port "
            "definition (at semantic.Connection.Connection:00000000000000000000000005)");

  // Port 1 sits on boundary 20 (in the table), Port 2 on boundary 21 (not).
  const auto placement = [](const core::RawId& id) -> std::optional<BoundaryPhysicalPlacement> {
    if (id.ulid == core::Ulid{0, 1}) return BoundaryPhysicalPlacement{domain(10), domain(20)};
    if (id.ulid == core::Ulid{0, 2}) return BoundaryPhysicalPlacement{domain(10), domain(21)};
    return std::nullopt;
  };
  const std::map<core::RawId, std::string, bool (*)(const core::RawId&, const core::RawId&)> table(
      {{domain(20), "box face"}},
      [](const core::RawId& a, const core::RawId& b) { return a.ulid < b.ulid; });
  const auto entry =
      boundary_physical_port_entry(node(core::OntologyKind::Port, 1), placement, table);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->member, node(core::OntologyKind::Port, 1));
  EXPECT_EQ(entry->connector, domain(10));
  EXPECT_EQ(entry->boundary, domain(20));
  EXPECT_EQ(entry->entry, &table.begin()->second);
  EXPECT_FALSE(boundary_physical_port_entry(node(core::OntologyKind::Port, 2), placement, table));
  EXPECT_FALSE(boundary_physical_port_entry(node(core::OntologyKind::Port, 3), placement, table));
}

}  // namespace
}  // namespace zentar::sem
