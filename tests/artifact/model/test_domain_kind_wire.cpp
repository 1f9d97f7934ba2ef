#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "artifact/model/domain_kind.hpp"
#include "node_wire_fixture.hpp"

namespace zentar::artifact {
namespace {

using namespace testing;
using sem::testing::length;
using sem::testing::metres;
using sem::testing::time_dim;

namespace wd = wire_domain_kind;
namespace kd = schema::domain_kind;

std::string domain_text(const WireDomainKind& kind) {
  return written(write_wire_domain_kind, kind);
}

WireDomainKind read_domain(std::string_view text) {
  auto kind = read_text(text, read_wire_domain_kind);
  EXPECT_TRUE(kind.has_value()) << (kind ? "" : kind.error().message);
  return kind.value_or(WireDomainKind{});
}

std::string refusal(std::string_view text) {
  auto kind = read_text(text, read_wire_domain_kind);
  return kind ? "read" : kind.error().message;
}

// The kernel kind's wire text, the text read back into the kernel and
// written again: equal texts mean the kind survived the round trip.
void expect_round_trip(const schema::DomainKind& kind) {
  auto wire = domain_kind_to_wire(kind);
  ASSERT_TRUE(wire.has_value()) << wire.error().message;
  const std::string text = domain_text(*wire);
  const WireDomainKind read = read_domain(text);
  EXPECT_EQ(read, *wire) << text;
  auto back = domain_kind_from_wire(read, u(9));
  ASSERT_TRUE(back.has_value()) << text << ": " << back.error().message;
  EXPECT_EQ(back->ulid, u(9));
  auto again = domain_kind_to_wire(back->kind);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(domain_text(*again), text);
}

WireQuantity wq(double value, const core::DimExponents& dimension) {
  return WireQuantity{value, dimension};
}

WireValueType wire_real() {
  return value_type_to_wire(sem::testing::real_type()).value();
}

TEST(DomainKindWire, WritesEachKindInItsFixedMemberOrder) {
  const std::string p3 = id_text("parameter", 3);
  const std::string d1 = id_text("domain", 1);
  const std::string d2 = id_text("domain", 2);
  const std::string real = scalar_type_text();
  const std::vector<std::pair<WireDomainKind, std::string>> cases = {
      {wd::Abstract{}, R"({"kind":"abstract"})"},
      {wd::CartesianBoundary{2, schema::BoundarySide::Upper},
       R"({"kind":"cartesian-boundary","axis":2,"side":"upper"})"},
      {wd::CoordinateInterval{wq(0.0, length()), wq(1.5, length())},
       R"({"kind":"coordinate-interval","lower":{"value":0.0,"dimension":)" + std::string(kLength) +
           R"(},"upper":{"value":1.5,"dimension":)" + std::string(kLength) + "}}"},
      {wd::CoordinateProduct{{wire_id(WireIdKind::Domain, 2), wire_id(WireIdKind::Domain, 1)}},
       R"({"kind":"coordinate-product","factors":[)" + d2 + "," + d1 + "]}"},
      {wd::CartesianBoxSources{{WireCartesianAxisDefinition{
           wire_coordinate_source::Fixed{wq(0.5, length())},
           wire_coordinate_source::Parameter{wire_id(WireIdKind::Parameter, 3)}}}},
       R"({"kind":"cartesian-box-sources","coordinates":[{"lower":{"source":"fixed","value":{"value":0.5,"dimension":)" +
           std::string(kLength) + R"(}},"upper":{"source":"parameter","parameter":)" + p3 + "}}]}"},
      {wd::GeometryRegion{std::string(64, 'a'), "body"},
       R"({"kind":"geometry-region","geometry":")" + std::string(64, 'a') +
           R"(","entity_set":"body"})"},
      {wd::GeometryBoundary{"inlet"}, R"({"kind":"geometry-boundary","entity_set":"inlet"})"},
      {wd::PhysicalInterface{{wire_id(WireIdKind::Domain, 1), wire_id(WireIdKind::Domain, 2)}},
       R"({"kind":"physical-interface","boundaries":[)" + d1 + "," + d2 + "]}"},
      {wd::ScalarPhysical{wire_real(), wire_real()},
       R"({"kind":"scalar-physical","across_type":)" + real + R"(,"through_type":)" + real + "}"},
      {wd::BoundaryPhysical{wire_real(), wire_real(),
                            schema::BoundaryPairing::EuclideanBoundaryDuality},
       R"({"kind":"boundary-physical","trace_type":)" + real + R"(,"flux_type":)" + real +
           R"(,"pairing":"euclidean-boundary-duality"})"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(domain_text(kind), text);
    EXPECT_EQ(read_domain(text), kind) << text;
  }
}

TEST(DomainKindWire, ReaderTakesAnyMemberOrderAndDiscardsExtrasOfAbstract) {
  EXPECT_EQ(read_domain(R"({"side":"lower","axis":0,"kind":"cartesian-boundary"})"),
            WireDomainKind(wd::CartesianBoundary{0, schema::BoundarySide::Lower}));
  EXPECT_EQ(read_domain(R"({"kind":"abstract","axis":7})"), WireDomainKind(wd::Abstract{}));
}

TEST(DomainKindWire, ReaderRefusesShapesOutsideTheRecords) {
  const std::string d1 = id_text("domain", 1);
  const std::string fixed =
      R"({"source":"fixed","value":{"value":1.0,"dimension":)" + std::string(kLength) + "}}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind":"cartesian-boundary","axis":0,"side":"middle"})",
       "unknown variant `middle`, expected `lower` or `upper` at line 1 column 46"},
      {R"({"kind":"boundary-physical","trace_type":)" + scalar_type_text() + R"(,"flux_type":)" +
           scalar_type_text() + R"(,"pairing":"duality"})",
       "unknown variant `duality`, expected `euclidean-boundary-duality` at line 1 column 360"},
      {R"({"kind":"geometry-boundary","entity_set":"a","geometry":"b"})",
       "unknown field `geometry`, expected `entity_set` at line 1 column 46"},
      {R"({"kind":"physical-interface","boundaries":[)" + d1 + "]}",
       "invalid length 1, expected an array of length 2 at line 1 column 43"},
      {R"({"kind":"cartesian-box-sources","coordinates":[{"lower":{"kind":"fixed","value":1},"upper":)" +
           fixed + "}]}",
       "missing field `source` at line 1 column 57"},
      {R"({"kind":"coordinate-product"})", "missing field `factors` at line 1 column 1"},
      {R"({"kind":"sphere"})",
       "unknown variant `sphere`, expected one of `abstract`, `coordinate-interval`, "
       "`coordinate-product`, `cartesian-box-sources`, `cartesian-boundary`, `geometry-region`, "
       "`geometry-boundary`, `physical-interface`, `scalar-physical`, `boundary-physical` at line "
       "1 "
       "column 9"},
      {R"("abstract")",
       "invalid type: string \"abstract\", expected internally tagged enum WireDomainKind at "
       "line 1 column 1"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(refusal(text), message) << text;
}

TEST(DomainKindWire, EveryKernelKindSurvivesTheRoundTrip) {
  core::Sha256Digest geometry{};
  for (std::size_t i = 0; i < geometry.size(); ++i) geometry[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<schema::DomainKind> kinds = {
      kd::CoordinateInterval{schema::new_coordinate_interval(metres(-1.0), metres(2.5)).value()},
      kd::CoordinateProduct{{u(1), u(2)}},
      kd::Abstract{},
      kd::CartesianBoxSources{
          {schema::CartesianAxisSources{sem::testing::fixed(0.0), sem::testing::from(4)}}},
      kd::CartesianBoundary{1, schema::BoundarySide::Lower},
      kd::GeometryRegion{geometry, "solid"},
      kd::GeometryBoundary{"wall"},
      kd::PhysicalInterface{{u(1), u(2)}},
      kd::ScalarPhysical{sem::testing::real_type(length()), sem::testing::real_type(time_dim())},
      kd::BoundaryPhysical{sem::testing::real_type(length()), sem::testing::real_type(time_dim()),
                           schema::BoundaryPairing::EuclideanBoundaryDuality},
  };
  for (const schema::DomainKind& kind : kinds) expect_round_trip(kind);
}

TEST(DomainKindWire, ConversionRebuildsThroughTheKernelConstructors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WireValueType vector3 =
      value_type_to_wire(core::new_value_type(core::ScalarDomain::Real, {}, {3}, true).value())
          .value();
  const WireValueType integer = value_type_to_wire(core::plain_integer_type()).value();
  std::string upper_hex(64, 'a');
  upper_hex[10] = 'A';
  const auto box = [](WireCartesianCoordinateSource lower) {
    return wd::CartesianBoxSources{{WireCartesianAxisDefinition{
        std::move(lower), wire_coordinate_source::Parameter{wire_id(WireIdKind::Parameter, 3)}}}};
  };
  const std::vector<std::pair<WireDomainKind, std::string>> cases = {
      {wd::CoordinateInterval{wq(1.0, length()), wq(1.0, length())},
       "coordinate interval bounds must be finite and strictly increasing"},
      {wd::CoordinateInterval{wq(0.0, length()), wq(1.0, time_dim())},
       "coordinate interval bounds must have equal physical dimensions"},
      {wd::CoordinateInterval{wq(nan, length()), wq(1.0, time_dim())},
       "wire quantity value must be finite"},
      {wd::CoordinateProduct{}, "a coordinate product requires at least one factor"},
      {wd::CoordinateProduct{{wire_id(WireIdKind::Field, 1)}},
       "wire ID kind Field does not match expected Domain"},
      {wd::CartesianBoxSources{}, "Cartesian Domain requires at least one coordinate axis"},
      {box(wire_coordinate_source::Fixed{wq(1.0, time_dim())}),
       "fixed Cartesian coordinate must be a finite physical length"},
      {box(wire_coordinate_source::Parameter{wire_id(WireIdKind::Domain, 3)}),
       "wire ID kind Domain does not match expected Parameter"},
      // The digest is read before the entity set is looked at.
      {wd::GeometryRegion{std::string(63, 'a'), ""},
       "artifact digest must be 64 lowercase hexadecimal SHA-256 characters"},
      {wd::GeometryRegion{upper_hex, ""},
       "artifact digest must be 64 lowercase hexadecimal SHA-256 characters"},
      {wd::GeometryRegion{std::string(64, 'a'), " \t\t "},
       "geometry Domain requires a named entity set"},
      // U+3000 IDEOGRAPHIC SPACE and U+2028 LINE SEPARATOR are white space.
      {wd::GeometryBoundary{"\u3000\u2028"}, "geometry Domain requires a named entity set"},
      {wd::PhysicalInterface{{wire_id(WireIdKind::Field, 1), WireId{WireIdKind::Domain, "x"}}},
       "wire ID kind Field does not match expected Domain"},
      {wd::PhysicalInterface{{wire_id(WireIdKind::Domain, 1), wire_id(WireIdKind::Domain, 1)}},
       "physical interface requires two distinct external boundary Domains"},
      {wd::PhysicalInterface{{wire_id(WireIdKind::Domain, 9), wire_id(WireIdKind::Domain, 1)}},
       "physical interface requires two distinct external boundary Domains"},
      {wd::ScalarPhysical{vector3, wire_real()},
       "scalar physical quantities require scalar mathematical types"},
      {wd::BoundaryPhysical{integer, wire_real(),
                            schema::BoundaryPairing::EuclideanBoundaryDuality},
       "invalid boundary physical connector contract"},
      {wd::BoundaryPhysical{wire_real(), integer,
                            schema::BoundaryPairing::EuclideanBoundaryDuality},
       "invalid boundary physical connector contract"},
  };
  for (const auto& [kind, message] : cases) {
    auto result = domain_kind_from_wire(kind, u(9));
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(failure(result.error()), "ZT0901 " + message);
  }
  // A name with one visible character among blanks is named.
  EXPECT_TRUE(domain_kind_from_wire(wd::GeometryBoundary{" \u00e9 "}, u(9)).has_value());
}

TEST(DomainKindWire, ReferencesListTheNodesTheKindNames) {
  const WireDomainKind box = wd::CartesianBoxSources{
      {WireCartesianAxisDefinition{
           wire_coordinate_source::Parameter{wire_id(WireIdKind::Parameter, 5)},
           wire_coordinate_source::Fixed{wq(1.0, length())}},
       WireCartesianAxisDefinition{
           wire_coordinate_source::Fixed{wq(0.0, length())},
           wire_coordinate_source::Parameter{wire_id(WireIdKind::Parameter, 6)}}}};
  std::vector<std::string> ids;
  for (const WireId* id : domain_kind_references(box)) ids.push_back(id->ulid);
  EXPECT_EQ(ids, (std::vector<std::string>{ulid_of(5), ulid_of(6)}));
  EXPECT_TRUE(domain_kind_references(wd::GeometryBoundary{"a"}).empty());
}

}  // namespace
}  // namespace zentar::artifact
