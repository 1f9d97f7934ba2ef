#include <gtest/gtest.h>

#include "lang/ast/native_checks.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::field;
using test::ref;
using Rows = std::vector<std::string>;

// Each diagnostic as "graph.path: message"; every one must be ZT0603.
Rows check(const NativeModelDocument& document) {
  Rows rows;
  auto result = check_native_document(document);
  if (result) return rows;
  EXPECT_FALSE(result.error().empty());
  for (const core::Diagnostic& d : result.error()) {
    EXPECT_EQ(d.code.text(), "ZT0603");
    rows.push_back(core::display_graph_path(*d.graph_path()) + ": " + d.message);
  }
  return rows;
}

NativeEquation equation(NativeExpression lhs, NativeExpression rhs) {
  return NativeEquation{std::move(lhs), std::move(rhs)};
}

TEST(NativeChecks, NamesAndDuplicates) {
  EXPECT_EQ(check(NativeModelDocument{"empty", {}}), Rows{});
  EXPECT_EQ(check(NativeModelDocument{"bad name", {}}),
            Rows{"bad name: native model name `bad name` is not an Zentar Language identifier"});

  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(field("2pi"));
  document.declarations.emplace_back(test::parameter("2pi", 1.0));
  document.declarations.emplace_back(test::parameter("x", 1.0));
  document.declarations.emplace_back(field("x"));
  document.declarations.emplace_back(native::Observable{test::scalar_type(core::ScalarDomain::Real),
                                                        test::real_leaf("1"), nullptr,
                                                        DeclarationIdentity::fresh(), "x"});
  EXPECT_EQ(check(document),
            (Rows{"m.2pi: declaration name `2pi` is not an Zentar Language identifier",
                  "m.2pi: declaration name `2pi` is not an Zentar Language identifier",
                  "m.2pi: duplicate declaration `2pi` conflicts with an earlier Field",
                  "m.x: duplicate declaration `x` conflicts with an earlier Parameter",
                  "m.x: duplicate declaration `x` conflicts with an earlier Field"}));
}

TEST(NativeChecks, KindRules) {
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Enum{test::ulid(1), {"a", "a"}, "E"});
  native::PhysicalDomain physical = test::physical("P");
  physical.through_name = "v";
  physical.through_type = test::shaped(physical.through_type, {3}, 1, false);
  document.declarations.emplace_back(physical);
  document.declarations.emplace_back(native::FiniteSpace{std::nullopt, test::ulid(2), {}, "F"});
  document.declarations.emplace_back(native::FiniteSpace{
      std::pair{test::atomic_basis(3, 2), test::atomic_basis(2, 0)}, test::ulid(4), {}, "G"});
  document.declarations.emplace_back(field("f", test::enum_type(7, 2)));
  EXPECT_EQ(check(document),
            (Rows{"m.E: duplicate enum tag",
                  "m.P: physical quantity names must be distinct valid Zentar Language identifiers",
                  "m.P: scalar physical quantities require scalar mathematical types",
                  "m.F: a finite space requires at least one basis label",
                  "m.G: product factor references an omitted or foreign atomic declaration",
                  "m.f: enum type references an omitted or foreign declaration",
                  "m.f: enum is absent from lexical declaration scope"}));
}

TEST(NativeChecks, EquationGroups) {
  const DomainHandle omega = test::box_domain("omega", 1);
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::SpatialDomain{omega});
  document.declarations.emplace_back(test::relation("empty", {}, omega));
  std::vector<NativeEquation> broken;
  broken.push_back(
      equation(native_error_expression("left fault"), native_error_expression("right fault")));
  document.declarations.emplace_back(test::relation("r", std::move(broken)));
  document.declarations.emplace_back(native::Initial{});
  EXPECT_EQ(check(document),
            (Rows{"m.empty: equation group requires at least one equation", "m.r: left fault",
                  "m.r: right fault", "m.initial: equation group requires at least one equation"}));
}

TEST(NativeChecks, ForeignDomains) {
  const DomainHandle omega = test::box_domain("omega", 2);
  const DomainHandle twin = test::box_domain("omega", 2);
  const DomainHandle wall =
      test::boundary_domain("wall", test::box_domain("outer", 2), 0, BoundarySide::Upper);
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Observable{test::scalar_type(core::ScalarDomain::Real),
                                                        test::real_leaf("1"), omega,
                                                        DeclarationIdentity::fresh(), "early"});
  document.declarations.emplace_back(native::SpatialDomain{omega});
  document.declarations.emplace_back(native::SpatialDomain{wall});
  document.declarations.emplace_back(native::Observable{test::scalar_type(core::ScalarDomain::Real),
                                                        test::real_leaf("1"), omega,
                                                        DeclarationIdentity::fresh(), "late"});
  document.declarations.emplace_back(field("u", test::scalar_type(core::ScalarDomain::Real), twin));
  std::vector<NativeEquation> equations;
  equations.push_back(equation(ref(field("u")), native_measure(twin)));
  document.declarations.emplace_back(test::relation("r", std::move(equations), twin));

  const std::vector<core::ComponentPair> components{{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  native::Parameter velocity = test::parameter("velocity", 0.0, omega);
  velocity.value =
      core::ValueLiteral{test::shaped(test::scalar_type(core::ScalarDomain::Real), {3}, 0, true),
                         core::payload::Components{components}};
  document.declarations.emplace_back(velocity);
  EXPECT_EQ(
      check(document),
      (Rows{"m.early: Observable output support references a foreign or omitted Domain",
            "m.wall: boundary Domain `wall` references foreign or omitted parent Domain `outer`",
            "m.velocity: Parameter spatial axes differ from the frame ambient dimension",
            "m.u: spatial Field `u` references foreign or omitted Domain `omega`",
            "m.r: spatial Relation `r` references foreign or omitted Domain `omega`",
            "m.r: declaration `r` references foreign or omitted Field `u`",
            "m.r: declaration `r` references foreign or omitted Domain `omega`"}));
}

TEST(NativeChecks, Connections) {
  const native::PhysicalDomain electrical = test::physical("E");
  const native::PhysicalDomain thermal = test::physical("T");
  const native::ConservingPort p = test::port("p", electrical);
  const native::ConservingPort q = test::port("q", electrical);
  const native::ConservingPort h = test::port("h", thermal);
  const native::ConservingPort stray = test::port("s", electrical);
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(electrical);
  document.declarations.emplace_back(p);
  document.declarations.emplace_back(q);
  document.declarations.emplace_back(h);
  document.declarations.emplace_back(native::ConservingConnection{{p, p, q}});
  document.declarations.emplace_back(native::ConservingConnection{{q, h}});
  document.declarations.emplace_back(native::ConservingConnection{{stray}});
  std::vector<NativeEquation> equations;
  equations.push_back(equation(native_port_quantity(stray, "v"), test::real_leaf("0")));
  document.declarations.emplace_back(native::Initial{std::move(equations)});
  EXPECT_EQ(
      check(document),
      (Rows{"m.h: conserving Port `h` references foreign or omitted scalar physical Domain `T`",
            "m.initial: declaration `initial` references foreign or omitted conserving Port `s`",
            "m.connection[p,p,q]: conserving Connection repeats Port `p`",
            "m.connection[h,q]: conserving Port `q` already belongs to another Connection",
            "m.connection[h,q]: conserving Connection requires Ports on the exact same "
            "draft-local scalar physical Domain",
            "m.connection[s]: conserving Connection requires at least two Ports",
            "m.connection[s]: conserving Connection references foreign or omitted Port `s`"}));
}

}  // namespace
}  // namespace zentar::lang
