#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graph/edge_kind.hpp"

namespace zentar::graph {
namespace {

using core::OntologyKind;
using enum OntologyKind;

std::vector<OntologyKind> range(unsigned first, unsigned last) {
  std::vector<OntologyKind> out;
  for (unsigned k = first; k <= last; ++k) out.push_back(static_cast<OntologyKind>(k));
  return out;
}

struct SchemaRow {
  EdgeKind edge;
  std::vector<OntologyKind> sources;
  std::vector<OntologyKind> targets;
};

// The schema written out row by row, independently of the masks the
// predicate uses.
std::vector<SchemaRow> schema_rows() {
  const auto realization = range(15, 20);
  const auto evidence = range(21, 27);
  return {
      {EdgeKind::DefinedOn, {Field}, {Domain, Representation}},
      {EdgeKind::DefinedOn, {Observable, Port}, {Domain}},
      {EdgeKind::AppliesOn, {Observable, Relation}, {Domain}},
      {EdgeKind::BoundaryOf, {Domain}, {Domain}},
      {EdgeKind::DependsOn, {Domain}, {Domain, Parameter}},
      {EdgeKind::DependsOn,
       {Observable, Relation},
       {Domain, Field, Observable, Parameter, Port, ClockDomain}},
      {EdgeKind::StructurallyDependsOn,
       {Field, Parameter, Port, Relation, Connection, IndexSet},
       {Parameter}},
      {EdgeKind::HasPort, {Relation}, {Port}},
      {EdgeKind::Activates, {Activation}, {Relation}},
      {EdgeKind::Connects, {Connection}, {Port}},
      {EdgeKind::ClockedBy, {Field, Port, Activation}, {ClockDomain}},
      {EdgeKind::Realizes, realization, range(0, 14)},
      {EdgeKind::Discretizes, {Space, Discretization}, {Domain, Representation, Field}},
      {EdgeKind::Observes, {Experiment, Observation, Dataset}, range(0, 20)},
      {EdgeKind::Calibrates, {Experiment, Run, Evidence}, range(0, 20)},
      {EdgeKind::Validates, {Experiment, Run, Evidence}, range(0, 20)},
      {EdgeKind::ProducedBy, evidence, evidence},
      {EdgeKind::DerivedFrom, evidence, evidence},
      {EdgeKind::Mutates, {Transaction, Action}, range(0, 33)},
      {EdgeKind::Approves, {Review, Approval}, {Transaction, Action}},
      {EdgeKind::Executes, {Transaction, Action}, range(0, 33)},
      {EdgeKind::ScheduledBy, realization, {ExecutionSchedule}},
      {EdgeKind::Targets, {SolverPlan, ExecutionSchedule}, {Target}},
  };
}

TEST(EdgeKind, PredicateIsExactlyTheSchemaTable) {
  std::set<std::tuple<unsigned, unsigned, unsigned>> admitted;
  for (const SchemaRow& row : schema_rows()) {
    for (OntologyKind from : row.sources) {
      for (OntologyKind to : row.targets) {
        admitted.emplace(static_cast<unsigned>(row.edge), static_cast<unsigned>(from),
                         static_cast<unsigned>(to));
      }
    }
  }
  std::size_t agreeing = 0;
  for (unsigned e = 0; e < kEdgeKindCount; ++e) {
    for (unsigned f = 0; f < core::kOntologyKindCount; ++f) {
      for (unsigned t = 0; t < core::kOntologyKindCount; ++t) {
        const bool expected = admitted.contains({e, f, t});
        const bool actual = edge_kind_admits(static_cast<EdgeKind>(e), static_cast<OntologyKind>(f),
                                             static_cast<OntologyKind>(t));
        EXPECT_EQ(actual, expected)
            << display_edge_kind(static_cast<EdgeKind>(e)) << " "
            << core::display_ontology_kind(static_cast<OntologyKind>(f)) << " -> "
            << core::display_ontology_kind(static_cast<OntologyKind>(t));
        agreeing += actual == expected ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(agreeing, kEdgeKindCount * core::kOntologyKindCount * core::kOntologyKindCount);
}

TEST(EdgeKind, NamedCases) {
  struct Case {
    EdgeKind edge;
    OntologyKind from;
    OntologyKind to;
    bool admitted;
  };
  const Case cases[] = {
      {EdgeKind::DefinedOn, Field, Representation, true},
      {EdgeKind::DefinedOn, Observable, Representation, false},
      {EdgeKind::DependsOn, Relation, Observable, true},
      {EdgeKind::DependsOn, Domain, Observable, false},
      {EdgeKind::Realizes, Target, RecordInstance, true},
      {EdgeKind::Realizes, Target, Space, false},
      {EdgeKind::Observes, Dataset, ExecutionSchedule, true},
      {EdgeKind::Observes, Dataset, Experiment, false},
      {EdgeKind::Calibrates, Observation, Domain, false},
      {EdgeKind::Calibrates, OntologyKind::Run, Domain, true},
      {EdgeKind::Mutates, Actor, Policy, false},
      {EdgeKind::Mutates, Action, Policy, true},
      {EdgeKind::Mutates, Transaction, Transaction, true},
      {EdgeKind::Approves, Approval, Transaction, true},
      {EdgeKind::Approves, Approval, Actor, false},
      {EdgeKind::Targets, Partition, Target, false},
      {EdgeKind::BoundaryOf, Domain, Domain, true},
      {EdgeKind::DerivedFrom, Evidence, Evidence, true},
      // Values outside the enumerations admit nothing.
      {static_cast<EdgeKind>(21), Transaction, Domain, false},
      {EdgeKind::Mutates, Transaction, static_cast<OntologyKind>(34), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edge_kind_admits(c.edge, c.from, c.to), c.admitted)
        << display_edge_kind(c.edge) << " " << core::display_ontology_kind(c.from) << " -> "
        << core::display_ontology_kind(c.to);
  }
}

TEST(EdgeKind, Names) {
  EXPECT_EQ(display_edge_kind(EdgeKind::DefinedOn), "DefinedOn");
  EXPECT_EQ(display_edge_kind(EdgeKind::StructurallyDependsOn), "StructurallyDependsOn");
  EXPECT_EQ(display_edge_kind(EdgeKind::Targets), "Targets");
  EXPECT_EQ(display_edge_kind(static_cast<EdgeKind>(21)), "?");
}

}  // namespace
}  // namespace zentar::graph
