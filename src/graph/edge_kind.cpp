#include "graph/edge_kind.hpp"

#include <array>
#include <initializer_list>

namespace zentar::graph {

namespace {

using core::OntologyKind;
using KindMask = std::uint64_t;

constexpr KindMask bit(OntologyKind kind) {
  return KindMask{1} << static_cast<unsigned>(kind);
}

constexpr KindMask kinds(std::initializer_list<OntologyKind> list) {
  KindMask mask = 0;
  for (const OntologyKind kind : list) mask |= bit(kind);
  return mask;
}

// Kinds with values first..last inclusive.
constexpr KindMask kind_range(unsigned first, unsigned last) {
  return ((KindMask{1} << (last + 1)) - 1) & ~((KindMask{1} << first) - 1);
}

constexpr KindMask kSemantic = kind_range(0, 14);
constexpr KindMask kRealization = kind_range(15, 20);
constexpr KindMask kEvidence = kind_range(21, 27);
constexpr KindMask kUpToRealization = kind_range(0, 20);
constexpr KindMask kAnyKind = kind_range(0, 33);

// One row admits every (source, target) pair from its two masks; an edge
// kind with two rows admits their union.
struct Row {
  EdgeKind edge;
  KindMask sources;
  KindMask targets;
};

using enum OntologyKind;

constexpr std::array kRows = {
    Row{EdgeKind::DefinedOn, kinds({Field}), kinds({Domain, Representation})},
    Row{EdgeKind::DefinedOn, kinds({Observable, Port}), kinds({Domain})},
    Row{EdgeKind::AppliesOn, kinds({Observable, Relation}), kinds({Domain})},
    Row{EdgeKind::BoundaryOf, kinds({Domain}), kinds({Domain})},
    Row{EdgeKind::DependsOn, kinds({Domain}), kinds({Domain, Parameter})},
    Row{EdgeKind::DependsOn, kinds({Observable, Relation}),
        kinds({Domain, Field, Observable, Parameter, Port, ClockDomain})},
    Row{EdgeKind::StructurallyDependsOn,
        kinds({Field, Parameter, Port, Relation, Connection, IndexSet}), kinds({Parameter})},
    Row{EdgeKind::HasPort, kinds({Relation}), kinds({Port})},
    Row{EdgeKind::Activates, kinds({Activation}), kinds({Relation})},
    Row{EdgeKind::Connects, kinds({Connection}), kinds({Port})},
    Row{EdgeKind::ClockedBy, kinds({Field, Port, Activation}), kinds({ClockDomain})},
    Row{EdgeKind::Realizes, kRealization, kSemantic},
    Row{EdgeKind::Discretizes, kinds({Space, Discretization}),
        kinds({Domain, Representation, Field})},
    Row{EdgeKind::Observes, kinds({Experiment, Observation, Dataset}), kUpToRealization},
    Row{EdgeKind::Calibrates, kinds({Experiment, Run, Evidence}), kUpToRealization},
    Row{EdgeKind::Validates, kinds({Experiment, Run, Evidence}), kUpToRealization},
    Row{EdgeKind::ProducedBy, kEvidence, kEvidence},
    Row{EdgeKind::DerivedFrom, kEvidence, kEvidence},
    Row{EdgeKind::Mutates, kinds({Transaction, Action}), kAnyKind},
    Row{EdgeKind::Approves, kinds({Review, Approval}), kinds({Transaction, Action})},
    Row{EdgeKind::Executes, kinds({Transaction, Action}), kAnyKind},
    Row{EdgeKind::ScheduledBy, kRealization, kinds({ExecutionSchedule})},
    Row{EdgeKind::Targets, kinds({SolverPlan, ExecutionSchedule}), kinds({Target})},
};

constexpr std::array<std::string_view, kEdgeKindCount> kEdgeKindNames = {
    "DefinedOn",   "AppliesOn", "BoundaryOf", "DependsOn", "StructurallyDependsOn",
    "HasPort",     "Activates", "Connects",   "ClockedBy", "Realizes",
    "Discretizes", "Observes",  "Calibrates", "Validates", "ProducedBy",
    "DerivedFrom", "Mutates",   "Approves",   "Executes",  "ScheduledBy",
    "Targets",
};
static_assert(kEdgeKindNames.back() == "Targets", "one name per edge kind");

}  // namespace

std::string_view display_edge_kind(EdgeKind kind) {
  const auto code = static_cast<std::size_t>(kind);
  return code < kEdgeKindNames.size() ? kEdgeKindNames[code] : std::string_view("?");
}

bool edge_kind_admits(EdgeKind kind, core::OntologyKind from, core::OntologyKind to) {
  const auto from_code = static_cast<unsigned>(from);
  const auto to_code = static_cast<unsigned>(to);
  if (from_code >= core::kOntologyKindCount || to_code >= core::kOntologyKindCount) return false;
  for (const Row& row : kRows) {
    if (row.edge == kind && (row.sources & bit(from)) != 0 && (row.targets & bit(to)) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace zentar::graph
