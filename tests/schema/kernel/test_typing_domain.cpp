#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/conservation_roots.hpp"

namespace zentar::schema {
namespace {

using core::DimExponents;
using core::DynQuantity;
using core::Ulid;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Ulid kDomain = *core::parse_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV");
const Ulid kA{0, 1};
const Ulid kB{0, 2};

DimExponents dim(int m, int l, int t) {
  return *core::dim_exponents_from_integers({m, l, t, 0, 0, 0, 0});
}
const DimExponents kMetre = dim(0, 1, 0);
const DimExponents kSecond = dim(0, 0, 1);
const DimExponents kNone = DimExponents::dimensionless();

DynQuantity q(double value, const DimExponents& d) {
  return DynQuantity{value, d};
}

// The refusal's message, and its graph path ("" when it has none); "ok" for
// a success.
template <class T>
std::pair<std::string, std::string> outcome(const core::Expected<T>& result) {
  if (result.has_value()) return {"ok", ""};
  EXPECT_EQ(result.error().code.text(), "ZT0302");
  EXPECT_EQ(result.error().severity, core::Severity::Error);
  const core::GraphPath* path = result.error().graph_path();
  return {result.error().message, path ? core::display_graph_path(*path) : ""};
}

const std::string kDomainPath = "semantic.Domain.Domain:01ARZ3NDEKTSV4RRFFQ69G5FAV";

TEST(DomainKinds, CoordinateIntervals) {
  const std::string kEqual = "coordinate interval bounds must have equal physical dimensions";
  const std::string kIncreasing =
      "coordinate interval bounds must be finite and strictly increasing";
  struct Case {
    const char* name;
    DynQuantity lower, upper;
    std::string expected;
  };
  const Case cases[] = {
      {"metres", q(0, kMetre), q(1, kMetre), "ok"},
      {"seconds", q(-2, kSecond), q(5, kSecond), "ok"},
      {"dimensionless", q(0, kNone), q(0.5, kNone), "ok"},
      {"empty", q(1, kMetre), q(1, kMetre), kIncreasing},
      {"signed zeros compare equal", q(-0.0, kMetre), q(0.0, kMetre), kIncreasing},
      {"decreasing", q(2, kSecond), q(1, kSecond), kIncreasing},
      {"NaN lower", q(kNaN, kMetre), q(1, kMetre), kIncreasing},
      {"NaN upper", q(0, kMetre), q(kNaN, kMetre), kIncreasing},
      {"infinite lower", q(-kInf, kMetre), q(1, kMetre), kIncreasing},
      {"infinite upper", q(0, kMetre), q(kInf, kMetre), kIncreasing},
      {"metres to seconds", q(0, kMetre), q(1, kSecond), kEqual},
      {"dimensions before values", q(kNaN, kMetre), q(1, kSecond), kEqual},
      {"half exponents differ", q(0, *core::dim_exponents_from_ratios({{{0, 1}, {1, 2}}})),
       q(1, kMetre), kEqual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = new_coordinate_interval(c.lower, c.upper);
    EXPECT_EQ(outcome(result), std::make_pair(c.expected, std::string()));
    if (result.has_value()) {
      EXPECT_EQ(coordinate_interval_lower(*result), c.lower);
      EXPECT_EQ(coordinate_interval_upper(*result), c.upper);
    }
  }
}

TEST(DomainKinds, FixedCartesianCoordinates) {
  const std::string kMessage = "fixed Cartesian coordinate must be a finite physical length";
  for (const DynQuantity& good : {q(0.5, kMetre), q(-0.0, kMetre)}) {
    auto result = new_fixed_cartesian_coordinate(good);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::get<cartesian_source::Fixed>(*result).value, good);
  }
  for (const DynQuantity& bad :
       {q(0.5, kNone), q(0.5, kSecond), q(kInf, kMetre), q(kNaN, kMetre), q(1, dim(0, 2, 0))}) {
    EXPECT_EQ(outcome(new_fixed_cartesian_coordinate(bad)),
              std::make_pair(kMessage, std::string()));
  }
}

TEST(DomainKinds, CoordinateProducts) {
  auto one = new_coordinate_product_domain(kDomain, {kA});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->ulid, kDomain);
  EXPECT_EQ(std::get<domain_kind::CoordinateProduct>(one->kind).factors, std::vector<Ulid>{kA});
  // Repeats are the caller's to judge.
  EXPECT_TRUE(new_coordinate_product_domain(kDomain, {kB, kA, kB}).has_value());
  EXPECT_EQ(outcome(new_coordinate_product_domain(kDomain, {})),
            std::make_pair(std::string("a coordinate product requires at least one factor"),
                           kDomainPath));
}

TEST(DomainKinds, CartesianBoxes) {
  const std::string kFixed = "fixed Cartesian coordinate must be a finite physical length";
  const CartesianCoordinateSource parameter = cartesian_source::Parameter{kA};
  auto fixed = [](double v, const DimExponents& d) {
    return CartesianCoordinateSource{cartesian_source::Fixed{q(v, d)}};
  };
  struct Case {
    const char* name;
    std::vector<CartesianAxisSources> axes;
    std::string expected;
  };
  const Case cases[] = {
      {"two fixed axes",
       {{fixed(0, kMetre), fixed(1, kMetre)}, {fixed(-1, kMetre), parameter}},
       "ok"},
      {"reversed fixed axis passes", {{fixed(2, kMetre), fixed(1, kMetre)}}, "ok"},
      {"parameter bounds", {{parameter, parameter}}, "ok"},
      {"no axis", {}, "Cartesian Domain requires at least one coordinate axis"},
      {"upper in seconds", {{parameter, fixed(1, kSecond)}}, kFixed},
      {"second axis lower infinite",
       {{fixed(0, kMetre), fixed(1, kMetre)}, {fixed(-kInf, kMetre), fixed(1, kMetre)}},
       kFixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = new_cartesian_box_domain(kDomain, c.axes);
    EXPECT_EQ(outcome(result),
              std::make_pair(c.expected, c.expected == "ok" ? std::string() : kDomainPath));
    if (result.has_value()) {
      EXPECT_EQ(std::get<domain_kind::CartesianBoxSources>(result->kind).coordinates, c.axes);
    }
  }
}

TEST(DomainKinds, PhysicalInterfaces) {
  const std::string kMessage = "physical interface requires two distinct external boundary Domains";
  auto accepted = new_physical_interface_domain(kDomain, {kB, kA});
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(std::get<domain_kind::PhysicalInterface>(accepted->kind).boundaries,
            (std::array<Ulid, 2>{kB, kA}));
  for (const std::array<Ulid, 2>& bad :
       {std::array<Ulid, 2>{kA, kA}, std::array<Ulid, 2>{kA, kDomain},
        std::array<Ulid, 2>{kDomain, kB}}) {
    EXPECT_EQ(outcome(new_physical_interface_domain(kDomain, bad)),
              std::make_pair(kMessage, std::string()));
  }
}

TEST(DomainKinds, ScalarPhysicalDomains) {
  const core::ValueType voltage =
      *core::new_value_type(core::ScalarDomain::Real, dim(1, 2, -3), {}, false);
  const core::ValueType current =
      *core::new_value_type(core::ScalarDomain::Integer, kSecond, {}, false);
  const core::ValueType vector =
      *core::new_value_type(core::ScalarDomain::Real, kMetre, {3}, false);
  auto accepted = new_scalar_physical_domain(kDomain, voltage, current);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_TRUE(core::value_types_equal(
      std::get<domain_kind::ScalarPhysical>(accepted->kind).through_type, current));
  const std::string kMessage = "scalar physical quantities require scalar mathematical types";
  EXPECT_EQ(outcome(new_scalar_physical_domain(kDomain, vector, current)),
            std::make_pair(kMessage, std::string()));
  EXPECT_EQ(outcome(new_scalar_physical_domain(kDomain, voltage, vector)),
            std::make_pair(kMessage, std::string()));
}

// Shapes the relation tests leave out: the roots reversed, and a difference
// where the law needs a sum.
TEST(DomainKinds, ConservationRootsOrderAndSum) {
  auto symbol = [](std::uint64_t n) {
    return ExprNode{expr::Symbol{ExprSymbol{symbol::Field{Ulid{0, n}}}}};
  };
  auto law_graph = [&](bool subtract, std::vector<ExprId> roots) {
    ExprDagBuilder builder;
    for (std::uint64_t i = 0; i < 3; ++i)
      EXPECT_TRUE(push_expr_node(builder, symbol(i)).has_value());
    EXPECT_TRUE(push_expr_node(builder, ExprNode{expr::Divergence{1}}).has_value());
    const ExprNode sum = subtract ? ExprNode{expr::Sub{0, 3}} : ExprNode{expr::Add{0, 3}};
    EXPECT_TRUE(push_expr_node(builder, sum).has_value());
    return *finish_expr_dag(std::move(builder), roots);
  };
  const ConservationLawRoots law{ConservationStorage{0, 0}, 1, 2};
  EXPECT_TRUE(check_conservation_law_roots(law, law_graph(false, {4, 2})).has_value());
  for (const ExprDag& bad : {law_graph(false, {2, 4}), law_graph(true, {4, 2})}) {
    auto result = check_conservation_law_roots(law, bad);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "conservation Law requires exact d(storage)/dt + div(outward flux) = source roots");
  }
}

}  // namespace
}  // namespace zentar::schema
