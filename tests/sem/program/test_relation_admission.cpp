#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace zentar::sem::testing {
namespace {

namespace activation = schema::activation;

RawId clk(std::uint64_t n) {
  return id(OntologyKind::ClockDomain, n);
}

// Relation 10: `read(e) = 0`, depending on `depends`.
RawId equation(ProgramBuilder& b, const std::function<schema::ExprId(Expr&)>& read,
               std::initializer_list<RawId> depends, bool initial = false,
               core::ValueType zero = real_type()) {
  Expr e;
  const auto left = read(e);
  const auto right = e.zero(std::move(zero));
  const RawId relation = b.relation(10, e.finish({left, right}), initial);
  b.depends(relation, depends);
  return relation;
}

TEST(RelationAdmission, ScopesActivationsAndDependencies) {
  const RawId r = rel(10), f2 = fld(2);
  expect_refusals({
      {"an activated equation on one Domain is admitted",
       [](ProgramBuilder& b) {
         b.field(2);
         b.activate(20, equation(b, [](Expr& e) { return e.field(2); }, {fld(2)}));
       },
       {}},
      {"initial Relation with a scope and an Activation",
       [](ProgramBuilder& b) {
         b.field(2);
         b.abstract(3);
         const RawId relation = equation(
             b, [](Expr& e) { return e.field(2); }, {fld(2)}, true);
         b.connect(relation, dom(3), EdgeKind::AppliesOn);
         b.activate(20, relation);
       },
       {on(r, "initial Relation roots own their support and must not have AppliesOn edges"),
        on(r, "initial Relation must not have an Activation")}},
      {"two AppliesOn Domains",
       [](ProgramBuilder& b) {
         b.field(2);
         b.abstract(3);
         b.abstract(4);
         const RawId relation = equation(b, [](Expr& e) { return e.field(2); }, {fld(2)});
         b.connect(relation, dom(3), EdgeKind::AppliesOn);
         b.connect(relation, dom(4), EdgeKind::AppliesOn);
         b.activate(20, relation);
       },
       {on(r, "Relation may apply on at most one Domain, found 2")}},
      {"symbol set and DependsOn targets differ; no Activation",
       [](ProgramBuilder& b) {
         b.field(2);
         b.parameter(5, real(1.0));
         equation(b, [](Expr& e) { return e.field(2); }, {par(5)});
       },
       {on(r, "Relation symbol set " + debug_raw_id_set({f2}) + " differs from DependsOn targets " +
                  debug_raw_id_set({par(5)})),
        on(r, "Relation requires exactly one Activation, found 0")}},
      {"continuous Relation reading Pre",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         b.activate(20, equation(b, [](Expr& e) { return e.pre(2); }, {fld(2)}));
       },
       {on(r, "Pre/Next state must own the exact Relation ClockDomain"),
        on(r, "continuous Relation cannot read Pre or Next symbols")}},
      {"periodic Relation reading a Derivative and Next of a state on another clock",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         b.field(3, real_type(), true);
         b.periodic_clock(30);
         b.periodic_clock(31);
         b.connect(fld(3), clk(31), EdgeKind::ClockedBy);
         Expr e;
         const auto d = e.rate(2);
         const auto n = e.next(3);
         const RawId relation =
             b.relation(10, e.finish({e.mul(d, e.constant(real(1.0, time_dim()))), n}));
         b.depends(relation, {fld(2), fld(3)});
         const RawId a = b.activate(20, relation, activation::Periodic{});
         b.connect(a, clk(30), EdgeKind::ClockedBy);
       },
       {on(r, "Pre/Next state must own the exact Relation ClockDomain"),
        on(r, "clocked Relation cannot read Derivative symbols")}},
      {"event Relation may read Pre of an unclocked state",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         Expr guard;
         const auto t = guard.time();
         b.activate(20, equation(b, [](Expr& e) { return e.pre(2); }, {fld(2)}),
                    activation::Event{guard.finish({t})});
       },
       {}},
      {"initial Relation reading Next, and Pre of an unclocked state",
       [](ProgramBuilder& b) {
         b.field(2, real_type(), true);
         Expr e;
         const auto p = e.pre(2);
         const auto n = e.next(2);
         b.depends(b.relation(10, e.finish({p, n}), true), {fld(2)});
       },
       {on(r, "initial Relation cannot read Next symbols"),
        on(r, "initial Pre requires a clocked state")}},
      {"inequality sides must be real invariant scalars",
       [](ProgramBuilder& b) {
         b.field(2, integer_type());
         Expr e;
         const auto f = e.field(2);
         const auto z = e.zero(integer_type());
         const RawId relation =
             b.relation(10, e.finish({f, z}), false, {schema::ConditionKind::Inequality});
         b.depends(relation, {fld(2)});
         b.activate(20, relation);
       },
       {at(r, 0, "this expression root must be a real invariant scalar", "ZT0304")}},
  });
}

TEST(RecordAdmission, InstancesBindEveryMemberWithItsDeclaredType) {
  const RawId i = id(OntologyKind::RecordInstance, 8);
  const auto instance = [](ProgramBuilder& b,
                           const std::function<std::vector<schema::ExprId>(Expr&)>& roots) {
    Expr e;
    const auto list = roots(e);
    b.record_instance(8, 7, e.finish(list));
  };
  expect_refusals({
      {"static members of the declared types",
       [&](ProgramBuilder& b) {
         b.record(7, {real_type(), real_type(length())});
         b.parameter(5, real(2.0, length()));
         instance(b, [](Expr& e) { return std::vector{e.constant(real(1.0)), e.parameter(5)}; });
       },
       {}},
      {"no such Record",
       [&](ProgramBuilder& b) {
         instance(b, [](Expr& e) { return std::vector{e.constant(real(1.0))}; });
       },
       {on(i, "record instance requires its exact selected Record declaration")}},
      {"one root too many",
       [&](ProgramBuilder& b) {
         b.record(7, {real_type()});
         instance(b, [](Expr& e) {
           return std::vector{e.constant(real(1.0)), e.constant(real(2.0))};
         });
       },
       {on(i, "record instance must bind every declared member exactly once")}},
      {"a member of another type, and a symbol records cannot read",
       [&](ProgramBuilder& b) {
         b.record(7, {real_type(length())});
         instance(b, [](Expr& e) { return std::vector{e.constant(real(1.0))}; });
       },
       {on(i, "record member disagrees with its declared type or ordered member identity")}},
      {"a symbol record members cannot read",
       [&](ProgramBuilder& b) {
         b.record(7, {real_type(time_dim())});
         instance(b, [](Expr& e) { return std::vector{e.time()}; });
       },
       {on(i,
           "record member expression requires exact selected static Parameters or owned bus "
           "Fields and valid typed operations")}},
      {"a bus mixing a static member, a repeated Field and two temporal ownerships",
       [&](ProgramBuilder& b) {
         b.record(7, {real_type(), real_type(), real_type(), real_type()});
         b.field(2, real_type(), true);
         b.field(3);
         b.periodic_clock(30);
         b.connect(fld(2), id(OntologyKind::ClockDomain, 30), EdgeKind::ClockedBy);
         instance(b, [](Expr& e) {
           const auto f = e.field(2);
           return std::vector{f, f, e.field(3), e.constant(real(0.0))};
         });
       },
       {on(i, "record bus requires distinct owned member Fields"),
        on(i, "record bus members must share one exact temporal ownership"),
        on(i,
           "record bus roots must be direct owned Fields; static members cannot mix with bus "
           "ownership")}},
  });
}

// u (mass, state) and q (mass per time) live on the square 3; the Law reads
// d(u)/dt + q = source.
struct LawGraph {
  schema::ExprDag dag;
  schema::ConservationLawRoots roots;
};
LawGraph law_graph(
    const std::function<schema::ConservationLawRoots(Expr&, schema::ConservationLawRoots)>& adjust =
        nullptr) {
  Expr e;
  const auto u = e.field(2);
  const auto rate = e.rate(2);
  const auto q = e.field(4);
  const auto left = e.plus(rate, q);
  const auto source = e.zero(real_type(per_time(mass())));
  schema::ConservationLawRoots roots{schema::ConservationStorage{u, rate}, q, source};
  if (adjust) roots = adjust(e, roots);
  return {e.finish({left, source}), roots};
}

void law_model(ProgramBuilder& b, LawGraph graph, bool scoped = true, bool defined_on = true,
               schema::ActivationKind kind = activation::Continuous{}) {
  b.square(3);
  b.field(2, real_type(mass()), true);
  b.field(4, real_type(per_time(mass())));
  if (defined_on) {
    const RawId continuum =
        b.define(graph::RepresentationDefinition{graph::RepresentationId{u(9)}});
    for (const RawId& field : {fld(2), fld(4)}) {
      b.connect(field, dom(3), EdgeKind::DefinedOn);
      b.connect(field, continuum, EdgeKind::DefinedOn);
    }
  }
  const RawId law = b.law(10, std::move(graph.dag), graph.roots);
  if (scoped) b.connect(law, dom(3), EdgeKind::AppliesOn);
  b.depends(law, {fld(2), fld(4)});
  const bool periodic = std::holds_alternative<activation::Periodic>(kind);
  const RawId activator = b.activate(20, law, std::move(kind));
  if (periodic) b.connect(activator, b.periodic_clock(30), EdgeKind::ClockedBy);
}

TEST(ConservationLaw, RolesProofAndDimensions) {
  const RawId r = rel(10);
  using Roots = schema::ConservationLawRoots;
  expect_refusals({
      {"storage u, accumulation d(u)/dt on the volume",
       [](ProgramBuilder& b) { law_model(b, law_graph()); },
       {}},
      {"no scope",
       [](ProgramBuilder& b) { law_model(b, law_graph(), false, false); },
       {on(r, "fixed-domain conservation Law requires an exact volume support")}},
      {"periodic activation",
       [](ProgramBuilder& b) { law_model(b, law_graph(), true, true, activation::Periodic{}); },
       {on(r, "fixed-domain conservation Law requires continuous activation"),
        on(r, "clocked Relation cannot read Derivative symbols")}},
      {"missing flux, Integer source",
       [](ProgramBuilder& b) {
         law_model(b, law_graph([](Expr& e, Roots roots) {
                     roots.flux = 99;
                     roots.source = e.zero(integer_type());
                     return roots;
                   }));
       },
       {on(r, "Law flux expression is missing"),
        on(r, "initial scalar conservation Law requires real source")}},
      {"a vector source",
       [](ProgramBuilder& b) {
         law_model(b, law_graph([](Expr& e, Roots roots) {
                     auto vector = real_type(per_time(mass()));
                     vector.shape.extents = {2};
                     vector.array_rank = 1;
                     roots.source = e.zero(vector);
                     return roots;
                   }));
       },
       {on(r, "scalar conservation Law requires invariant scalar source")}},
      {"accumulation that is not the storage's rate, of the storage's dimension",
       [](ProgramBuilder& b) {
         law_model(b, law_graph([](Expr& e, Roots roots) {
                     roots.storage->accumulation = e.constant(real(1.0, mass()));
                     return roots;
                   }));
       },
       {on(r,
           "Law storage accumulation correspondence failed: accumulation is not the exact first "
           "time derivative of storage"),
        on(r, "Law storage dimension must equal accumulation dimension times time", "ZT0304")}},
      {"storage reading an algebraic Field",
       [](ProgramBuilder& b) {
         law_model(b, law_graph([](Expr& e, Roots roots) {
                     const auto q = e.field(4);
                     const auto t = e.constant(real(1.0, time_dim()));
                     roots.storage->value = e.plus(e.field(2), e.mul(q, t));
                     return roots;
                   }));
       },
       {on(r,
           "Law storage accumulation correspondence failed: accumulation is not the exact "
           "first time derivative of storage"),
        on(r, "Law storage may read only continuous state Fields")}},
  });
}

}  // namespace
}  // namespace zentar::sem::testing
