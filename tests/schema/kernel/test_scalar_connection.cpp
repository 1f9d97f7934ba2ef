#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "schema/kernel/scalar_connection.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;
namespace sce = scalar_connection_error;
namespace fce = field_connection_error;

// A caller's Domain reference: an identity and a qualifier byte.
struct DomainRef {
  std::uint64_t id = 0;
  std::uint8_t qualifier = 0;
  friend bool operator==(const DomainRef&, const DomainRef&) = default;
};
using Port = ScalarConnectionPort<DomainRef>;

core::DimExponents dim(std::array<std::int32_t, 7> exponents) {
  return *core::dim_exponents_from_integers(exponents);
}
const core::DimExponents kSpeed = dim({0, 1, -1, 0, 0, 0, 0});
const core::DimExponents kLength = dim({0, 1, 0, 0, 0, 0, 0});

core::ValueType scalar(ScalarDomain domain, core::DimExponents d = {}) {
  return *core::new_value_type(domain, d, {}, false);
}
Port out(core::ValueType type) {
  return SignalPort{std::move(type), true};
}
Port in(core::ValueType type) {
  return SignalPort{std::move(type), false};
}
Port physical(std::uint64_t domain, std::uint8_t qualifier = 0) {
  return ScalarPhysicalPort<DomainRef>{{domain, qualifier}};
}

TEST(ScalarConnection, Outcomes) {
  const core::ValueType real_speed = scalar(ScalarDomain::Real, kSpeed);
  const core::ValueType complex_speed = scalar(ScalarDomain::Complex, kSpeed);
  const core::ValueType integer = core::plain_integer_type();
  struct Case {
    bool conserving;
    std::vector<Port> ports;
    ScalarConnectionResult expected;
  };
  const auto fail = [](ScalarConnectionError e) {
    return ScalarConnectionResult(std::unexpect, e);
  };
  const std::vector<Case> cases = {
      {false, {}, fail(sce::TooFewPorts{0})},
      {true, {physical(1)}, fail(sce::TooFewPorts{1})},
      {false, {out(real_speed)}, fail(sce::TooFewPorts{1})},
      {false, {in(real_speed), in(real_speed)}, fail(sce::OutputCount{0, 2, 2})},
      {false, {out(real_speed), in(real_speed), out(real_speed)}, fail(sce::OutputCount{2, 1, 3})},
      // A physical Port counts as neither output nor input.
      {false, {out(real_speed), in(real_speed), physical(1)}, fail(sce::OutputCount{1, 1, 3})},
      {false, {in(complex_speed), out(real_speed), in(real_speed)}, {}},
      {false, {out(complex_speed), in(real_speed)}, fail(sce::IncompatibleInput{})},
      {false,
       {out(scalar(ScalarDomain::Real, kLength)), in(real_speed)},
       fail(sce::IncompatibleInput{})},
      {false, {out(integer), in(scalar(ScalarDomain::Real))}, fail(sce::IncompatibleInput{})},
      {false, {out(integer), in(integer)}, {}},
      {false,
       {out(real_speed), in(real_speed),
        in(*core::new_value_type(ScalarDomain::Real, kSpeed, {2}, false))},
       fail(sce::IncompatibleInput{})},
      {true, {physical(1), physical(1), physical(1)}, {}},
      {true, {physical(1), physical(2)}, fail(sce::DomainMismatch{})},
      {true, {physical(1), physical(1, 1)}, fail(sce::DomainMismatch{})},
      // A signal Port anywhere decides before any Domain is compared.
      {true, {physical(1), physical(2), out(real_speed)}, fail(sce::MixedPorts{})},
      {true, {in(real_speed), physical(1)}, fail(sce::MixedPorts{})},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(check_scalar_connection<DomainRef>(c.conserving, c.ports), c.expected)
        << "case " << i;
  }
}

using FieldPort = FieldPhysicalConnectionPort<std::uint64_t>;

CartesianBoundary face(double coordinate, BoundarySide side = BoundarySide::Lower,
                       double extent = 1.0) {
  CartesianBoundary b;
  b.intervals = {{0.0, extent}, {coordinate, coordinate + 1.0}};
  b.axis_count = 2;
  b.axis = 1;
  b.coordinate = coordinate;
  b.side = side;
  return b;
}

TEST(FieldPhysicalConnection, Outcomes) {
  const auto fail = [](FieldConnectionError e) { return FieldConnectionResult(std::unexpect, e); };
  CartesianBoundary other_axis = face(0.0);
  other_axis.axis = 0;
  CartesianBoundary three_axes = face(0.0);
  three_axes.intervals.push_back({0.0, 1.0});
  struct Case {
    std::vector<FieldPort> ports;
    FieldConnectionResult expected;
  };
  const std::vector<Case> cases = {
      {{}, fail(fce::TooFewPorts{0})},
      {{{1, face(0.0)}}, fail(fce::TooFewPorts{1})},
      {{{1, face(0.0)}, {1, face(0.0, BoundarySide::Upper)}}, {}},  // the side is ignored
      {{{1, face(0.0)}, {1, face(-0.0)}}, {}},
      // Every Connector is checked before any face.
      {{{1, face(0.0)}, {1, face(2.0)}, {2, face(0.0)}}, fail(fce::ConnectorMismatch{})},
      {{{1, face(0.0)}, {1, face(2.0)}}, fail(fce::NoncoincidentBoundaries{})},
      {{{1, face(0.0)}, {1, face(0.0, BoundarySide::Lower, 2.0)}},
       fail(fce::NoncoincidentBoundaries{})},
      {{{1, face(0.0)}, {1, other_axis}}, fail(fce::NoncoincidentBoundaries{})},
      {{{1, face(0.0)}, {1, three_axes}}, fail(fce::NoncoincidentBoundaries{})},
      {{{1, face(NAN)}, {1, face(NAN)}}, fail(fce::NoncoincidentBoundaries{})},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(check_field_physical_connection<std::uint64_t>(cases[i].ports), cases[i].expected)
        << "case " << i;
  }
  EXPECT_EQ(debug_field_connection_error(fce::TooFewPorts{1}), "TooFewPorts { found: 1 }");
  EXPECT_EQ(debug_field_connection_error(fce::ConnectorMismatch{}), "ConnectorMismatch");
  EXPECT_EQ(debug_field_connection_error(fce::NoncoincidentBoundaries{}),
            "NoncoincidentBoundaries");
}

}  // namespace
}  // namespace zentar::schema
