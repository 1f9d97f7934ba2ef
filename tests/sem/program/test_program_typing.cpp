#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/program/program_typing.hpp"

namespace zentar::sem::testing {
namespace {

using graph::SignalDirection;
namespace activation = schema::activation;

core::ValueLiteral boolean(bool value) {
  core::ValueType type = real_type();
  type.scalar_domain = core::ScalarDomain::Boolean;
  return core::ValueLiteral{type, core::payload::Boolean{value}};
}

schema::ObservableDefinition observable(std::uint64_t n) {
  Expr e;
  const auto root = e.time();
  return schema::ObservableDefinition{e.finish({root}), real_type(time_dim()), std::nullopt,
                                      schema::ObservableId{u(n)}};
}

// Relation 10 holds `symbol = 0` for the symbol that `read` appends, depends
// on `depends` and is activated continuously unless told otherwise.
struct Reading {
  std::function<schema::ExprId(Expr&)> read;
  core::ValueType zero_type = real_type();
};
RawId equation(ProgramBuilder& b, const Reading& reading, std::initializer_list<RawId> depends,
               bool initial = false) {
  Expr e;
  const auto left = reading.read(e);
  const auto right = e.zero(reading.zero_type);
  const RawId relation = b.relation(10, e.finish({left, right}), initial);
  b.depends(relation, depends);
  if (!initial) b.activate(20, relation);
  return relation;
}

TEST(ProgramTyping, AdmissionReportsTypingFailuresAtTheirExpressionNode) {
  const RawId r = rel(10), f7 = fld(7);
  expect_refusals({
      {"operands of incompatible scalar domains",
       [](ProgramBuilder& b) {
         b.field(2);
         equation(b, {[](Expr& e) {
                    const auto f = e.field(2);
                    return e.plus(f, e.constant(boolean(true)));
                  }},
                  {fld(2)});
       },
       {at(r, 2, "operation requires compatible admitted scalar domains", "ZT0304")}},
      {"symbol outside the view",
       [](ProgramBuilder& b) { equation(b, {[](Expr& e) { return e.field(7); }}, {}); },
       {at(r, 0, "expression symbol " + shown(f7) + " is outside the selected ModelView", "ZT0303"),
        on(r, "Relation symbol set " + debug_raw_id_set({f7}) +
                  " differs from DependsOn targets {}")}},
      {"Port symbol of a scalar physical Port",
       [](ProgramBuilder& b) {
         // A complete lumped pair: Ports 4 and 5 on one physical Domain,
         // both owned by the Relation and conserved by one Connection.
         b.domain(3, schema::domain_kind::ScalarPhysical{real_type(), real_type()});
         const RawId p4 = b.port(4, graph::port_payload::ScalarPhysical{u(3)});
         const RawId p5 = b.port(5, graph::port_payload::ScalarPhysical{u(3)});
         const RawId relation =
             equation(b, {[](Expr& e) { return e.port(4); }}, {id(OntologyKind::Port, 4)});
         const RawId connection = b.define(graph::ConnectionDefinition{
             graph::ConnectionId{u(40)}, graph::connection_semantics::Conserving{}});
         for (const RawId& port : {p4, p5}) {
           b.connect(relation, port, EdgeKind::HasPort);
           b.connect(connection, port, EdgeKind::Connects);
         }
       },
       {at(r, 0, "expression symbol does not satisfy its signal or physical Port contract")}},
      {"Port symbol of a payload newer than the validator",
       [](ProgramBuilder& b) {
         b.port(4, graph::port_payload::Unrecognized{9});
         equation(b, {[](Expr& e) { return e.port(4); }}, {id(OntologyKind::Port, 4)});
       },
       {at(r, 0, "expression symbol does not satisfy its signal or physical Port contract")}},
      {"Derivative of an algebraic Field",
       [](ProgramBuilder& b) {
         b.field(2);
         equation(b, {[](Expr& e) { return e.rate(2); }, real_type(per_time({}))}, {fld(2)});
       },
       {at(r, 0, "Derivative requires continuous state; Pre/Next require state")}},
      {"Observable read by an initial Relation",
       [](ProgramBuilder& b) {
         b.define(observable(5));
         equation(b, {[](Expr& e) { return e.observable(5); }, real_type(time_dim())},
                  {id(OntologyKind::Observable, 5)}, true);
       },
       {on(r,
           "Observable references require a derived Observable or a continuous noninitial "
           "condition Relation")}},
      {"Observable read under a periodic Activation, once per node",
       [](ProgramBuilder& b) {
         b.define(observable(5));
         b.periodic_clock(30);
         Expr e;
         const auto a = e.observable(5);
         const auto c = e.observable(5);
         const RawId relation = b.relation(10, e.finish({a, c}));
         b.depends(relation, {id(OntologyKind::Observable, 5)});
         const RawId clocked = b.activate(20, relation, activation::Periodic{});
         b.connect(clocked, id(OntologyKind::ClockDomain, 30), EdgeKind::ClockedBy);
       },
       {on(r,
           "Observable references require a derived Observable or a continuous noninitial "
           "condition Relation"),
        on(r,
           "Observable references require a derived Observable or a continuous noninitial "
           "condition Relation")}},
  });
}

TEST(ProgramTyping, ContinuousRelationsReadSignalsAndObservables) {
  ProgramBuilder b;
  b.define(observable(5));
  b.signal(4, SignalDirection::Output, real_type(time_dim()));
  Expr e;
  const auto o = e.observable(5);
  const auto p = e.port(4);
  const RawId relation = b.relation(10, e.finish({o, p}));
  b.depends(relation, {id(OntologyKind::Observable, 5), id(OntologyKind::Port, 4)});
  b.activate(20, relation);
  auto program = b.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();

  // Selection types the same graph against the admitted program, under any
  // root mode the caller picks.
  const auto& definition = std::get<graph::RelationDefinition>(*program->definitions.at(relation));
  auto typed = type_program_expression(*program, definition.dag, relation, std::nullopt,
                                       schema::RootContract::ScopedRealScalarResiduals);
  ASSERT_TRUE(typed.has_value()) << rendered(typed.error()).front();
  ASSERT_EQ(typed->types.size(), 2u);
  EXPECT_TRUE(typed->types[1].value_type == real_type(time_dim()));

  Expr bad;
  const auto t = bad.time();
  const auto flag = bad.constant(boolean(false));
  const auto sum = bad.plus(t, flag);
  auto refused = type_program_expression(*program, bad.finish({sum}), relation, std::nullopt,
                                         schema::RootContract::Numeric);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(rendered(refused.error()),
            std::vector<std::string>{at(
                relation, 2, "operation requires compatible admitted scalar domains", "ZT0304")});
}

// The trace of Field 2 on the lower x face 4 of the square 3 needs an
// authored regularity that has a full trace.
TEST(ProgramTyping, TracesNeedTheAuthoredRegularityOfTheirField) {
  const RawId r = rel(10);
  const auto traced = [](std::optional<schema::SpatialRegularity> regularity) {
    return [regularity](ProgramBuilder& b) {
      b.square(3);
      b.face(4, 3, 0, schema::BoundarySide::Lower);
      b.field(2, real_type(), false, regularity);
      b.connect(fld(2), dom(3), EdgeKind::DefinedOn);
      b.connect(fld(2), b.define(graph::RepresentationDefinition{graph::RepresentationId{u(9)}}),
                EdgeKind::DefinedOn);
      Expr e;
      const auto f = e.field(2);
      const auto trace = e.add(schema::ExprNode{schema::expr::Trace{f, u(4)}});
      const auto zero = e.zero(real_type());
      const RawId relation = b.relation(10, e.finish({trace, zero}));
      b.depends(relation, {fld(2)});
      b.connect(relation, dom(4), EdgeKind::AppliesOn);
      b.activate(20, relation);
    };
  };
  const std::string insufficient =
      "boundary trace exceeds the operand's authored spatial regularity";
  expect_refusals({
      {"an H1 Field", traced(schema::SpatialRegularity::H1), {}},
      {"an L2 Field", traced(schema::SpatialRegularity::L2), {at(r, 1, insufficient)}},
      {"a Field without authored regularity", traced(std::nullopt), {at(r, 1, insufficient)}},
  });
}

TEST(ProgramTyping, ClockedActivationsOfOtherKindsAreRefused) {
  const RawId activation = id(OntologyKind::Activation, 3);
  std::vector<core::Diagnostic> diagnostics;
  reject_clocked_activation(activation, {}, "continuous", diagnostics);
  EXPECT_TRUE(diagnostics.empty());
  reject_clocked_activation(activation, {id(OntologyKind::ClockDomain, 4)}, "event", diagnostics);
  EXPECT_EQ(rendered(diagnostics),
            std::vector<std::string>{
                on(activation, "event Activation must not have ClockedBy edges", "ZT0305")});
}

TEST(ProgramTyping, SymbolsThatNameNoNodeAreUnsupported) {
  const RawId owner = rel(1);
  const ProgramNodeTypingError error{ProgramNodeTypingError::Symbol{
      4, schema::ExprSymbol{schema::symbol::Time{}},
      schema::SymbolTypingError{schema::SymbolTypingErrorKind::Unavailable, std::nullopt}}};
  EXPECT_EQ(
      core::display_diagnostic(node_typing_diagnostic(owner, error)),
      at(owner, 4, "expression symbol is not supported by this semantic interpreter", "ZT0303"));
  // Support faults are ZT0302, value faults ZT0304.
  EXPECT_EQ(core::display_diagnostic(kernel_typing_diagnostic(
                owner, 0, schema::KernelTypingErrorKind::GradientRequiresVolume)),
            at(owner, 0, "gradient requires a Cartesian volume Domain"));
  EXPECT_EQ(core::display_diagnostic(
                kernel_typing_diagnostic(owner, 0, schema::KernelTypingErrorKind::EmptyArray)),
            at(owner, 0, "array requires at least one element", "ZT0304"));
}

}  // namespace
}  // namespace zentar::sem::testing
