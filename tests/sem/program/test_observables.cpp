#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "observable_fixture.hpp"
#include "program_fixture.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "sem/program/observables.hpp"

namespace zentar::sem::testing {
namespace {

// Observables that each read the listed Observables, summed, and depend on
// exactly them; all are defined before any edge is drawn.
void readers(ProgramBuilder& b,
             const std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>>& nodes) {
  for (const auto& [n, reads] : nodes) {
    Expr e;
    schema::ExprId root = reads.empty() ? e.constant(real(1.0)) : e.observable(reads.front());
    for (std::size_t i = 1; i < reads.size(); ++i) root = e.plus(root, e.observable(reads[i]));
    observable(b, n, e.finish({root}));
  }
  for (const auto& [n, reads] : nodes) {
    for (std::uint64_t r : reads) b.depends(obs(n), {obs(r)});
  }
}
RawId reader(ProgramBuilder& b, std::uint64_t n, std::vector<std::uint64_t> reads = {}) {
  readers(b, {{n, std::move(reads)}});
  return obs(n);
}

TEST(ObservableAdmission, Refusals) {
  const std::string cyclic =
      "Observable references must form an acyclic graph of live derived quantities";
  const std::string applies = "Observable AppliesOn must name exactly its integration Domain";
  const std::string spherical =
      "spherical volume measure requires one radial coordinate interval from zero to a positive "
      "radius";
  expect_refusals({
      {"chain and unrelated",
       [](ProgramBuilder& b) {
         readers(b, {{33, {}}, {32, {33}}, {31, {32}}, {34, {}}});
       },
       {}},
      {"self reference", [](ProgramBuilder& b) { reader(b, 30, {30}); }, {on(obs(30), cyclic)}},
      {"cycle and a referrer, least ULID",
       [](ProgramBuilder& b) {
         readers(b, {{33, {32}}, {32, {33}}, {31, {32}}});
       },
       {on(obs(31), cyclic)}},
      {"reference to an Observable outside the view",
       [](ProgramBuilder& b) {
         Expr e;
         b.outside(graph::op::DefineKernelNode(
             schema::ObservableDefinition{e.finish({e.constant(real(1.0))}), real_type(),
                                          std::nullopt, schema::ObservableId{u(40)}}));
         // 32 reads 40, which the view does not hold, so it has no
         // DependsOn edge that could match its expression.
         Expr f;
         observable(b, 32, f.finish({f.observable(40)}));
         readers(b, {{31, {}}, {33, {32}}});
       },
       {on(obs(32), cyclic),
        at(obs(32), 0, "expression symbol " + shown(obs(40)) + " is outside the selected ModelView",
           "ZT0303"),
        on(obs(32), "Observable dependencies differ from its retained expression symbols")}},
      {"declared type and output support",
       [](ProgramBuilder& b) {
         spatial_field(b);
         Expr e;
         b.depends(observable(b, 30, e.finish({e.field(2)})), {fld(2)});
         Expr f;
         b.parameter(3, real(1.0));
         b.depends(observable(b, 31, f.finish({f.parameter(3)}), real_type(length())), {par(3)});
       },
       {"error[ZT0302]: Observable value differs from its declared output support",
        "error[ZT0302]: Observable declared type differs from its expression and measure"}},
      {"instantaneous with AppliesOn",
       [](ProgramBuilder& b) {
         b.abstract(6);
         b.connect(reader(b, 30), dom(6), EdgeKind::AppliesOn);
       },
       {on(obs(30), applies)}},
      {"integral over its input, AppliesOn names the input",
       [](ProgramBuilder& b) {
         spatial_field(b);
         b.abstract(6);
         field_integral(b, 30, 6, ObservableReductionKind::VolumeIntegral, 5);
       },
       {on(obs(30), applies),
        "error[ZT0302]: Observable integral requires an admitted spatial Domain"}},
      {"two admitted DefinedOn Domains",
       [](ProgramBuilder& b) {
         b.interval(5);
         b.interval(6);
         const RawId node = reader(b, 30);
         b.connect(node, dom(5), EdgeKind::DefinedOn);
         b.connect(node, dom(6), EdgeKind::DefinedOn);
       },
       {on(obs(30), "Observable output requires at most one admitted Domain")}},
      {"spherical from zero",
       [](ProgramBuilder& b) {
         spatial_field(b);
         field_integral(b, 30, 5, ObservableReductionKind::SphericalVolumeIntegral);
       },
       {}},
      {"spherical from 0.5",
       [](ProgramBuilder& b) {
         spatial_field(b, 0.5);
         field_integral(b, 30, 5, ObservableReductionKind::SphericalVolumeIntegral);
       },
       {on(obs(30), spherical)}},
      {"event-side reads, reported once",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         Expr e;
         const auto pre = e.pre(2);
         const RawId node = observable(b, 30, e.finish({e.plus(pre, e.next(2))}));
         b.depends(node, {fld(2)});
       },
       {on(obs(30), "instantaneous Observable cannot read event-side symbols")}},
      {"dependencies miss a Field and name an extra Parameter",
       [](ProgramBuilder& b) {
         b.field(2);
         b.parameter(3, real(1.0));
         Expr e;
         const RawId node = observable(b, 30, e.finish({e.field(2)}));
         b.depends(node, {par(3)});
       },
       {on(obs(30), "Observable dependencies differ from its retained expression symbols")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing

namespace zentar::sem::testing {
namespace {

TEST(TypedObservableSelection, ScopeFollowsTheMeasureOrTheOutput) {
  const SemanticProgram program = selectable();
  const DomainSupport& interval = program.domain_supports.at(dom(5));
  const DomainSupport& product = program.domain_supports.at(dom(8));
  // The integral is typed on its input Domain, the pointwise Observable on
  // its output Domain, the Parameter reader on none. The partial integral
  // over a factor of its input reads its integrand on the whole input.
  const std::vector<std::pair<std::uint64_t, std::optional<DomainSupport>>> cases = {
      {30, interval}, {31, interval}, {32, std::nullopt}, {33, product}};
  for (const auto& [n, support] : cases) {
    auto typed = select_typed_observable(program, u(n));
    ASSERT_TRUE(typed.has_value()) << rendered(typed.error()).front();
    EXPECT_EQ(typed->types.at(typed->dag.roots().front()).support, support) << n;
  }
}

TEST(TypedObservableSelection, Refusals) {
  SemanticProgram program = selectable();
  const std::string outside = "Observable is outside the selected Model";
  EXPECT_EQ(rendered(select_typed_observable(program, u(3)).error()),
            std::vector{on(obs(3), outside)});
  EXPECT_EQ(rendered(select_typed_observable(program, u(99)).error()),
            std::vector{on(obs(99), outside)});
  // The integral is checked again on selection, against the supports the
  // program holds now.
  program.domain_supports.erase(dom(5));
  EXPECT_EQ(rendered(select_typed_observable(program, u(30)).error()),
            std::vector<std::string>{
                "error[ZT0302]: Observable integral requires an admitted spatial Domain"});
}

}  // namespace
}  // namespace zentar::sem::testing
