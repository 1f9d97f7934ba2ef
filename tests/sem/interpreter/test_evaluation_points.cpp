#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_literal_construct.hpp"
#include "program_fixture.hpp"
#include "sem/interpreter/evaluation_point.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using schema::BoundarySide;

// A 1-D box 2 = [0 m, 1 m] with its lower face 3 and upper face 4; the unit
// square 5 with its upper y face 6; the product 7 of the two boxes; the
// interval 8 = [0 m, 1 m] and the product 9 of 8 and 2.
const SemanticProgram& fixture() {
  static const SemanticProgram program = [] {
    ProgramBuilder b;
    b.box(2, {{fixed(0.0), fixed(1.0)}});
    b.face(3, 2, 0, BoundarySide::Lower);
    b.face(4, 2, 0, BoundarySide::Upper);
    b.square(5);
    b.face(6, 5, 1, BoundarySide::Upper);
    b.product(7, {2, 5});
    b.interval(8);
    b.product(9, {8, 2});
    b.abstract(10);
    auto admitted = b.admit();
    EXPECT_TRUE(admitted.has_value()) << rendered(admitted.error()).front();
    return std::move(admitted).value();
  }();
  return program;
}

PointCoordinate at(std::uint64_t factor, std::uint64_t axis, double value,
                   const core::DimExponents& dim = length()) {
  return PointCoordinate{dom(factor), axis, value, dim};
}

// "" for an accepted point, else "CODE: message".
std::string verdict(const core::Expected<EvaluationPoint>& point) {
  if (point) return "";
  return std::string(point.error().code.text()) + ": " + point.error().message;
}

std::string point_on(std::uint64_t support, std::vector<PointCoordinate> coordinates,
                     PointSide side = PointSide::None,
                     const PlanarRegionLookup* regions = nullptr) {
  return verdict(evaluation_point_from_coordinates(fixture(), u(support), std::move(coordinates),
                                                   side, regions));
}

const std::string kOutside = "ZT0301: evaluation side approaches from outside the exact support";
const std::string kSubstitutes =
    "ZT0301: evaluation omits or substitutes an exact support coordinate";
const std::string kUnits =
    "ZT0301: evaluation coordinate has wrong units or lies outside its exact support";
const std::string kInventory =
    "ZT0301: point evaluation has an invalid coordinate inventory or side";
const std::string kOffFace = "ZT0301: boundary point does not lie on its exact oriented face";

struct PointCase {
  const char* name;
  std::uint64_t support;
  std::vector<PointCoordinate> coordinates;
  PointSide side;
  std::string verdict;
};

TEST(EvaluationPoints, VolumeCoordinatesBoundsUnitsAndSides) {
  const std::vector<PointCase> cases = {
      {"interior", 2, {at(2, 0, 0.5)}, PointSide::None, ""},
      {"lower end from below", 2, {at(2, 0, 0.0)}, PointSide::Lower, kOutside},
      {"lower end from above", 2, {at(2, 0, 0.0)}, PointSide::Upper, ""},
      {"upper end from above", 2, {at(2, 0, 1.0)}, PointSide::Upper, kOutside},
      {"upper end from below", 2, {at(2, 0, 1.0)}, PointSide::Lower, ""},
      {"beyond the upper bound", 2, {at(2, 0, 1.5)}, PointSide::None, kUnits},
      {"time instead of length", 2, {at(2, 0, 0.5, time_dim())}, PointSide::None, kUnits},
      {"not a number", 2, {at(2, 0, NAN)}, PointSide::None, kUnits},
      {"axis beyond the volume", 2, {at(2, 1, 0.5)}, PointSide::None, kSubstitutes},
      {"foreign factor", 2, {at(5, 0, 0.5)}, PointSide::None, kSubstitutes},
      {"square given one axis", 5, {at(5, 0, 0.5)}, PointSide::None, kSubstitutes},
      {"square", 5, {at(5, 1, 0.25), at(5, 0, 0.75)}, PointSide::None, ""},
      {"sided point of two coordinates",
       5,
       {at(5, 0, 0.5), at(5, 1, 0.5)},
       PointSide::Lower,
       kInventory},
      {"repeated coordinate",
       5,
       {at(5, 0, 0.5), at(5, 0, 0.5)},
       PointSide::None,
       "ZT0301: evaluation repeats an exact coordinate"},
      {"no coordinates", 2, {}, PointSide::None, kInventory},
      {"unregistered support",
       10,
       {at(10, 0, 0.5)},
       PointSide::None,
       "ZT0301: evaluation support is outside the Model"},
      {"product of boxes", 7, {at(2, 0, 0.5), at(5, 0, 0.5), at(5, 1, 1.0)}, PointSide::None, ""},
      {"product missing an axis", 7, {at(2, 0, 0.5), at(5, 0, 0.5)}, PointSide::None, kSubstitutes},
      {"product with an interval factor", 9, {at(8, 0, 0.5), at(2, 0, 0.5)}, PointSide::None, ""},
      {"interval coordinate out of bounds",
       9,
       {at(8, 0, 1.5), at(2, 0, 0.5)},
       PointSide::None,
       kUnits},
      {"factor that is not a Domain",
       2,
       {PointCoordinate{par(2), 0, 0.5, length()}},
       PointSide::None,
       "ZT0301: evaluation factor is not a Domain"},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(point_on(c.support, c.coordinates, c.side), c.verdict) << c.name;
  }
  std::vector<PointCoordinate> many;
  for (std::uint64_t axis = 0; axis <= kMaxPointCoordinates; ++axis)
    many.push_back(at(2, axis, 0.5));
  EXPECT_EQ(point_on(2, many), kInventory);
}

TEST(EvaluationPoints, FactorWithoutAcceptedBoxIsRefusedBySelection) {
  SemanticProgram program = fixture();
  program.cartesian_bounds.erase(dom(2));
  auto point = evaluation_point_from_coordinates(program, u(2), {at(2, 0, 0.5)}, PointSide::None);
  ASSERT_FALSE(point.has_value());
  EXPECT_EQ(core::display_diagnostic(point.error()),
            on(dom(2), "selected Domain is not an accepted Cartesian box"));
}

TEST(EvaluationPoints, BoundaryPointsLieOnTheirOrientedFace) {
  const std::vector<PointCase> cases = {
      {"upper face", 4, {at(2, 0, 1.0)}, PointSide::None, ""},
      {"lower face", 3, {at(2, 0, 0.0)}, PointSide::None, ""},
      {"upper face off its bound", 4, {at(2, 0, 0.5)}, PointSide::None, kOffFace},
      {"lower face at the upper bound", 3, {at(2, 0, 1.0)}, PointSide::None, kOffFace},
      {"sided boundary point",
       4,
       {at(2, 0, 1.0)},
       PointSide::Lower,
       "ZT0301: a boundary point does not imply a one-sided limit"},
      {"face as its own factor", 4, {at(4, 0, 1.0)}, PointSide::None, kSubstitutes},
      {"square face", 6, {at(5, 0, 0.3), at(5, 1, 1.0)}, PointSide::None, ""},
      {"square face without its normal axis", 6, {at(5, 0, 0.3)}, PointSide::None, kSubstitutes},
      {"square face below its bound", 6, {at(5, 0, 0.3), at(5, 1, 0.9)}, PointSide::None, kOffFace},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(point_on(c.support, c.coordinates, c.side), c.verdict) << c.name;
  }
}

// Regions are the left half x < 0.5 of each registered Domain; a region at
// Domain 5 with a failing test reports a geometry diagnostic.
class HalfPlanes final : public PlanarRegionLookup, public PlanarRegion {
 public:
  explicit HalfPlanes(std::vector<std::uint64_t> domains, bool failing = false)
      : domains_(std::move(domains)), failing_(failing) {}
  const PlanarRegion* domain_planar_region(const core::Ulid& domain) const override {
    for (std::uint64_t d : domains_) {
      if (u(d) == domain) return this;
    }
    return nullptr;
  }
  core::Expected<bool> region_contains_point(double x, double) const override {
    if (failing_) return std::unexpected(core::new_error_diagnostic("ZT0801", "bad region"));
    return x < 0.5;
  }

 private:
  std::vector<std::uint64_t> domains_;
  bool failing_;
};

TEST(EvaluationPoints, PlanarGeometryRegions) {
  const HalfPlanes square({5});
  EXPECT_EQ(point_on(5, {at(5, 0, 0.25), at(5, 1, 0.5)}, PointSide::None, &square), "");
  EXPECT_EQ(point_on(5, {at(5, 0, 0.75), at(5, 1, 0.5)}, PointSide::None, &square),
            "ZT0301: evaluation point lies outside its exact geometry support");
  EXPECT_EQ(point_on(5, {at(5, 0, 0.25), at(5, 1, 0.5, time_dim())}, PointSide::None, &square),
            "ZT0301: planar geometry point requires finite length coordinates without an "
            "implicit side");
  const HalfPlanes failing({5}, true);
  EXPECT_EQ(point_on(5, {at(5, 0, 0.25), at(5, 1, 0.5)}, PointSide::None, &failing),
            "ZT0801: bad region");
  // A region needs both planar axes even where its support has one.
  const HalfPlanes line({2});
  EXPECT_EQ(point_on(2, {at(2, 0, 0.25)}, PointSide::None, &line),
            "ZT0301: geometry point omits an exact coordinate");
  EXPECT_EQ(point_on(2, {at(2, 0, 0.25)}, PointSide::Upper, &line),
            "ZT0301: planar geometry point requires finite length coordinates without an "
            "implicit side");
}

schema::ExprSymbol coordinate(std::uint64_t support, std::uint64_t factor, std::uint64_t axis) {
  return {schema::symbol::Coordinate{u(support), u(factor), axis}};
}

TEST(EvaluationPoints, MadeFromCoordinateBindings) {
  Expr e;
  const schema::ExprId x = e.symbol(coordinate(5, 5, 0));
  const schema::ExprId y = e.symbol(coordinate(5, 5, 1));
  const schema::ExprId other = e.symbol(coordinate(7, 5, 1));
  const schema::ExprId c = e.constant(real(0.5, length()));
  const schema::ExprDag graph = e.finish({c});
  const auto make = [&](std::vector<schema::ExprIdPair> bindings,
                        std::vector<core::ValueLiteral> values, PointSide side = PointSide::None) {
    return make_evaluation_point(fixture(), graph, bindings, values, side);
  };
  auto point = make({{x, c}, {y, c}}, {real(0.25, length()), real(0.75, length())});
  ASSERT_TRUE(point.has_value()) << point.error().message;
  EXPECT_EQ(*point, (EvaluationPoint{u(5), {at(5, 0, 0.25), at(5, 1, 0.75)}, PointSide::None}));

  auto complex_value = core::value_literal_from_complex(
      *core::new_value_type(core::ScalarDomain::Complex, length(), {}, false), {0.5, 0.5});
  ASSERT_TRUE(complex_value.has_value());
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {verdict(make({{c, c}}, {real(0.5, length())})),
       "ZT0301: evaluation selector is not an exact coordinate"},
      {verdict(make({{x, c}, {other, c}}, {real(0.5, length()), real(0.5, length())})),
       "ZT0301: evaluation coordinates have different source supports"},
      {verdict(make({{x, c}}, {*complex_value})),
       "ZT0301: evaluation point requires a real scalar"},
      {verdict(make({{x, c}, {y, c}}, {real(0.5, length())})), kInventory},
      {verdict(
           make({{x, c}, {y, c}}, {real(0.5, length()), real(0.5, length())}, PointSide::Upper)),
       kInventory},
      {verdict(make({{x, c}, {x, c}}, {real(0.5, length()), real(0.5, length())})),
       "ZT0301: evaluation repeats an exact coordinate"},
      {verdict(make({{x, c}, {y, c}}, {real(0.5, length()), real(2.0, length())})), kUnits},
  };
  for (const auto& [got, expected] : refusals) EXPECT_EQ(got, expected);
}

TEST(EvaluationPoints, ReadsCoordinatesBackFromThePoint) {
  const EvaluationPoint point{u(5), {at(5, 0, 0.25), at(5, 1, 0.75)}, PointSide::None};
  auto y = read_point_coordinate(point, schema::symbol::Coordinate{u(5), u(5), 1});
  ASSERT_TRUE(y.has_value());
  EXPECT_EQ(*y, real(0.75, length()));
  auto foreign = read_point_coordinate(point, schema::symbol::Coordinate{u(7), u(5), 1});
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(core::display_diagnostic(foreign.error()),
            "error[ZT0301]: coordinate read belongs to a foreign point support");
  auto absent = read_point_coordinate(point, schema::symbol::Coordinate{u(5), u(2), 0});
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(core::display_diagnostic(absent.error()),
            "error[ZT0301]: coordinate read is absent from the exact evaluation point");
}

}  // namespace
}  // namespace zentar::sem
