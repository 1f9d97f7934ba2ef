#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/observable_integral.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema::typing_test {
namespace {

using R = core::RawId;
using Kind = ObservableReductionKind;
using Support = ObservableSupport;

// Domains: 1 the plane (x, y) in metres, its factors 11 (x) and 12 (y);
// 2 the space-time (x, t), factors 11 and 13 (t, seconds); 3 a Cartesian
// box; 4 its boundary; 5 the x line alone; 6 a radial line.
ObservableFactor factor(std::uint64_t domain, const core::DimExponents& unit,
                        std::uint64_t axes = 1) {
  return ObservableFactor{domain_id(domain), unit, axes};
}
Support coordinates(std::uint64_t domain, std::vector<ObservableFactor> factors) {
  return Support{support::Coordinates<R>{domain_id(domain), std::move(factors)}};
}
const ObservableFactor kX = factor(11, length());
const ObservableFactor kY = factor(12, length());
const ObservableFactor kT = factor(13, time());
const Support kPlane = coordinates(1, {kX, kY});
const Support kSpaceTime = coordinates(2, {kX, kT});
const Support kBox = volume(domain_id(3), 3);
const Support kBoxBoundary = boundary(domain_id(4), domain_id(3), 3);
const Support kLineX = coordinates(11, {kX});
const Support kRadius = coordinates(6, {factor(6, length())});

std::string message_of(const core::Expected<ObservableType>& result) {
  return result ? std::string("typed") : result.error().message;
}
std::string message_of(const core::Expected<void>& result) {
  if (result) return "ok";
  EXPECT_EQ(result.error().code.text(), "ZT0302");
  EXPECT_EQ(result.error().graph_path(), nullptr);
  return result.error().message;
}

const core::DimExponents kMass = dim(1, 0, 0);

TEST(ObservableIntegral, MeasureByReductionAndDomain) {
  struct Case {
    const char* name;
    Kind kind;
    Support over;
    core::DimExponents want;
  };
  const std::vector<Case> cases = {
      {"coordinates x, t", Kind::VolumeIntegral, kSpaceTime, dim(1, 1, 1)},
      {"no factors", Kind::VolumeIntegral, coordinates(7, {}), kMass},
      {"two-axis factor", Kind::VolumeIntegral, coordinates(7, {factor(7, length(), 2)}),
       dim(1, 2, 0)},
      {"box", Kind::VolumeIntegral, kBox, dim(1, 3, 0)},
      {"box boundary", Kind::BoundaryIntegral, kBoxBoundary, dim(1, 2, 0)},
      {"radius", Kind::SphericalVolumeIntegral, kRadius, dim(1, 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = integral_expression_type(c.kind, typed<R>(real(kMass)), c.over, c.over, {});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, typed<R>(real(c.want)));
  }
  // Integer and Complex integrands keep their domain.
  EXPECT_EQ(integral_expression_type(Kind::VolumeIntegral, typed<R>(complex()), kBox, kBox, {}),
            typed<R>(complex(dim(0, 3, 0))));
  const auto counted =
      integral_expression_type(Kind::VolumeIntegral, typed<R>(integer()), kBox, kBox, {});
  ASSERT_TRUE(counted) << counted.error().message;
  EXPECT_EQ(counted->value_type.scalar_domain, core::ScalarDomain::Integer);
}

TEST(ObservableIntegral, IntegralRefusals) {
  const auto integrand = typed<R>(real(kMass));
  const auto interface = Support{support::PhysicalInterface<R>{domain_id(8), {}, {}, 0}};
  const std::vector<std::pair<std::string, core::Expected<ObservableType>>> cases = {
      {"Observable integral requires a numeric integrand",
       integral_expression_type(Kind::VolumeIntegral, typed<R>(boolean()), kBox, kBox, {})},
      {"Observable measure does not match its Domain kind",
       integral_expression_type(Kind::SphericalVolumeIntegral, integrand,
                                coordinates(6, {factor(6, time())}),
                                coordinates(6, {factor(6, time())}), {})},
      {"Observable measure does not match its Domain kind",
       integral_expression_type(Kind::VolumeIntegral, integrand, kBoxBoundary, kBoxBoundary, {})},
      {"Observable measure does not match its Domain kind",
       integral_expression_type(Kind::BoundaryIntegral, integrand, kBox, kBox, {})},
      {"Observable boundary has no ambient dimension",
       integral_expression_type(Kind::BoundaryIntegral, integrand, interface, interface, {})},
      {"Observable measure dimension exceeds its exact representation",
       integral_expression_type(Kind::VolumeIntegral, integrand, volume(domain_id(3), 1u << 31),
                                volume(domain_id(3), 1u << 31), {})},
      {"coordinate product measure dimension exceeds its exact representation",
       integral_expression_type(Kind::VolumeIntegral, integrand,
                                coordinates(7, {factor(7, length(), 2147483648u)}),
                                coordinates(7, {factor(7, length(), 2147483648u)}), {})},
      {"coordinate product measure dimension exceeds its exact representation",
       integral_expression_type(Kind::VolumeIntegral, integrand,
                                coordinates(7, {factor(7, length(), 2147483647u), kX}),
                                coordinates(7, {factor(7, length(), 2147483647u), kX}), {})},
      {"integrand does not have the exact input support; boundary traces must be explicit",
       integral_expression_type(Kind::VolumeIntegral, typed<R>(real(), kBoxBoundary), kBox, kBox,
                                {})},
      {"a full integral cannot retain an output support",
       integral_expression_type(Kind::VolumeIntegral, integrand, kBox, kBox, kBox)},
      {"Observable integral dimension exceeds its exact representation",
       integral_expression_type(Kind::VolumeIntegral, typed<R>(real(dim(0, 2147483647, 0))), kBox,
                                kBox, {})},
  };
  for (const auto& [want, result] : cases) EXPECT_EQ(message_of(result), want);
}

TEST(ObservableIntegral, PartialIntegralKeepsTheOrderedRemainingFactors) {
  const auto field = typed<R>(real(kMass), kPlane);
  auto over_x =
      integral_expression_type(Kind::VolumeIntegral, field, kPlane, kLineX, coordinates(9, {kY}));
  ASSERT_TRUE(over_x) << over_x.error().message;
  EXPECT_EQ(*over_x, typed<R>(real(dim(1, 1, 0)), coordinates(9, {kY})));

  // A Volume reads as one length factor named by its own Domain.
  const Support box_line = coordinates(20, {factor(3, length(), 3)});
  EXPECT_EQ(integral_expression_type(Kind::VolumeIntegral, typed<R>(real()), kBox, box_line, {}),
            typed<R>(real(dim(0, 3, 0))));

  const std::string differs =
      "integral output support differs from its exact ordered remaining factors";
  const std::string foreign =
      "integration measure names a foreign or differently typed coordinate factor";
  const std::string unique = "integration support requires nonempty unique coordinate factors";
  const std::vector<std::pair<std::string, core::Expected<ObservableType>>> cases = {
      {differs, integral_expression_type(Kind::VolumeIntegral, field, kPlane, kLineX, {})},
      {differs, integral_expression_type(Kind::VolumeIntegral, field, kPlane, kLineX,
                                         coordinates(9, {kY, kX}))},
      {foreign, integral_expression_type(Kind::VolumeIntegral, field, kPlane, coordinates(13, {kT}),
                                         coordinates(9, {kY}))},
      {foreign,
       integral_expression_type(Kind::VolumeIntegral, field, kPlane,
                                coordinates(11, {factor(11, time())}), coordinates(9, {kY}))},
      {unique, integral_expression_type(Kind::VolumeIntegral, typed<R>(real()),
                                        coordinates(1, {kX, kX}), kLineX, {})},
      {unique, integral_expression_type(Kind::VolumeIntegral, typed<R>(real()),
                                        coordinates(1, {kX, factor(12, length(), 0)}), kLineX, {})},
      {unique,
       integral_expression_type(Kind::VolumeIntegral, field, kPlane, kLineX, coordinates(9, {}))},
      {"partial integration requires Cartesian coordinate factors",
       integral_expression_type(Kind::BoundaryIntegral, typed<R>(real()), kPlane, kBoxBoundary,
                                {})},
  };
  for (const auto& [want, result] : cases) EXPECT_EQ(message_of(result), want);
}

TEST(ObservableIntegral, ExplicitLimits) {
  const LimitTypes good{typed<R>(real(length())), typed<R>(real(length()))};
  EXPECT_EQ(message_of(check_integral_limits(Kind::VolumeIntegral, kLineX, kLineX, good)), "ok");
  const auto with_upper = [&](ObservableType upper) { return LimitTypes{good.first, upper}; };
  const std::string complete =
      "explicit integral limits require the complete exact interval and its Cartesian measure";
  const std::vector<std::pair<std::string, core::Expected<void>>> cases = {
      {"explicit integral limits require an exact coordinate interval, not moving geometry",
       check_integral_limits(Kind::VolumeIntegral, kBox, kBox, good)},
      {"explicit integral limits require one scalar coordinate factor",
       check_integral_limits(Kind::VolumeIntegral, kPlane, kPlane, good)},
      {"explicit integral limits require one scalar coordinate factor",
       check_integral_limits(Kind::VolumeIntegral, coordinates(7, {factor(7, length(), 2)}),
                             coordinates(7, {factor(7, length(), 2)}), good)},
      {complete, check_integral_limits(Kind::BoundaryIntegral, kLineX, kLineX, good)},
      {complete, check_integral_limits(Kind::VolumeIntegral, kPlane, kLineX, good)},
      {complete, check_integral_limits(Kind::VolumeIntegral, kRadius,
                                       coordinates(5, {factor(6, length())}), good)},
      {"integral limits must be lumped; the bound coordinate cannot be captured",
       check_integral_limits(Kind::VolumeIntegral, kLineX, kLineX,
                             LimitTypes{typed<R>(real(length()), kLineX), good.second})},
      {"integral limits must be real scalar values with the exact coordinate unit",
       check_integral_limits(Kind::VolumeIntegral, kLineX, kLineX,
                             with_upper(typed<R>(complex(length()))))},
      {"integral limits must be real scalar values with the exact coordinate unit",
       check_integral_limits(Kind::VolumeIntegral, kLineX, kLineX, with_upper(typed<R>(real())))},
      {"integral limits must be real scalar values with the exact coordinate unit",
       check_integral_limits(
           Kind::VolumeIntegral, kLineX, kLineX,
           with_upper(typed<R>(shaped(core::ScalarDomain::Real, length(), {2}, false))))},
  };
  for (const auto& [want, result] : cases) EXPECT_EQ(message_of(result), want);
}

// A one-root graph over the given Domains.
ObservableDefinition observable(core::ValueType declared,
                                std::optional<ObservableReduction> reduction) {
  GraphBuilder g;
  const ExprId root = g.constant(real());
  const ExprId lower = g.constant(real(length()));
  if (reduction && reduction->limits) reduction->limits = std::pair{lower, root};
  return new_observable_definition(ObservableId{core::Ulid{0, 99}}, std::move(declared),
                                   g.finish({root}), std::move(reduction))
      .value();
}
ObservableReduction reduction(Kind kind, std::uint64_t input, std::uint64_t domain,
                              bool limits = false) {
  ObservableReduction r;
  r.kind = kind;
  r.input = DomainId{core::Ulid{0, input}};
  r.domain = DomainId{core::Ulid{0, domain}};
  if (limits) r.limits = std::pair<ExprId, ExprId>{0, 0};
  return r;
}

TEST(ObservableIntegral, TypeObservable) {
  const auto density = typed<R>(real(kMass), kBox);
  const LimitTypes limits{typed<R>(real(length())), typed<R>(real(length()))};
  const auto mass = observable(real(dim(1, 3, 0)), reduction(Kind::VolumeIntegral, 3, 3));
  const auto lumped = observable(real(kMass), std::nullopt);
  const auto bounded =
      observable(real(dim(1, 1, 0)), reduction(Kind::VolumeIntegral, 11, 11, true));
  const auto on_y = observable(real(dim(1, 1, 0)), reduction(Kind::VolumeIntegral, 1, 11));

  EXPECT_EQ(message_of(type_observable_integral(mass, density, {}, kBox, kBox, {})), "ok");
  EXPECT_EQ(message_of(type_observable_integral(lumped, typed<R>(real(kMass)), {}, {}, {}, {})),
            "ok");
  EXPECT_EQ(
      message_of(type_observable_integral(lumped, typed<R>(real(kMass), kBox), {}, {}, {}, kBox)),
      "ok");
  EXPECT_EQ(message_of(type_observable_integral(bounded, typed<R>(real(kMass)), limits, kLineX,
                                                kLineX, {})),
            "ok");
  EXPECT_EQ(message_of(type_observable_integral(on_y, typed<R>(real(kMass), kPlane), {}, kPlane,
                                                kLineX, coordinates(9, {kY}))),
            "ok");

  const std::string limits_differ =
      "Observable limit types must match its retained mathematical limits";
  const std::string output_differs = "Observable value differs from its declared output support";
  const std::string domain_differs = "Observable integral Domain differs from its exact support";
  const Support wrong_kind =
      Support{support::Volume<R>{R{core::OntologyKind::Field, core::Ulid{0, 3}}, 3}};
  const std::vector<std::pair<std::string, core::Expected<void>>> cases = {
      {limits_differ, type_observable_integral(lumped, typed<R>(real(kMass)), limits, {}, {}, {})},
      {output_differs, type_observable_integral(lumped, typed<R>(real(kMass)), {}, kBox, {}, {})},
      {output_differs, type_observable_integral(lumped, typed<R>(real(kMass)), {}, {}, kBox, {})},
      {output_differs, type_observable_integral(lumped, density, {}, {}, {}, {})},
      {output_differs,
       type_observable_integral(lumped, density, {}, {}, {}, volume(domain_id(3), 2))},
      {"Observable declared type differs from its expression and measure",
       type_observable_integral(lumped, typed<R>(complex(kMass)), {}, {}, {}, {})},
      {limits_differ, type_observable_integral(mass, density, limits, kBox, kBox, {})},
      {limits_differ,
       type_observable_integral(bounded, typed<R>(real(kMass)), {}, kLineX, kLineX, {})},
      {"Observable integral requires an admitted spatial Domain",
       type_observable_integral(mass, density, {}, kBox, {}, {})},
      {"Observable integral requires an admitted input Domain",
       type_observable_integral(mass, density, {}, {}, kBox, {})},
      {domain_differs, type_observable_integral(mass, density, {}, kBoxBoundary, kBox, {})},
      {domain_differs, type_observable_integral(mass, density, {}, kBox, wrong_kind, {})},
      {"explicit integral limits require one scalar coordinate factor",
       type_observable_integral(observable(real(), reduction(Kind::VolumeIntegral, 1, 1, true)),
                                typed<R>(real(kMass)), limits, kPlane, kPlane, {})},
      {"Observable integral requires a numeric integrand",
       type_observable_integral(mass, typed<R>(boolean()), {}, kBox, kBox, {})},
      {"Observable declared type differs from its expression and measure",
       type_observable_integral(observable(real(kMass), reduction(Kind::VolumeIntegral, 3, 3)),
                                density, {}, kBox, kBox, {})},
  };
  for (const auto& [want, result] : cases) EXPECT_EQ(message_of(result), want);
}

}  // namespace
}  // namespace zentar::schema::typing_test
