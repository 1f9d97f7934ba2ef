#include <gtest/gtest.h>

#include <set>

#include "core/ontology.hpp"

namespace zentar::core {
namespace {

TEST(Ontology, KindNamesInCodeOrder) {
  const std::string_view expected[] = {
      "Domain",      "Representation", "Field",
      "Observable",  "Parameter",      "Port",
      "Relation",    "Activation",     "Connection",
      "ClockDomain", "FiniteSpace",    "IndexSet",
      "Enum",        "Record",         "RecordInstance",
      "Space",       "Discretization", "SolverPlan",
      "Partition",   "Target",         "ExecutionSchedule",
      "Experiment",  "Observation",    "Dataset",
      "Run",         "Artifact",       "ValidityDomain",
      "Evidence",    "Transaction",    "Actor",
      "Action",      "Review",         "Approval",
      "Policy",
  };
  static_assert(std::size(expected) == kOntologyKindCount);
  std::set<std::string_view> seen;
  for (std::size_t code = 0; code < kOntologyKindCount; ++code) {
    const std::string_view name = display_ontology_kind(static_cast<OntologyKind>(code));
    EXPECT_EQ(name, expected[code]) << code;
    EXPECT_EQ(name.find(':'), std::string_view::npos);
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), kOntologyKindCount);
  EXPECT_EQ(static_cast<int>(OntologyKind::ExecutionSchedule), 20);
  EXPECT_EQ(static_cast<int>(OntologyKind::Policy), 33);
}

TEST(Ontology, IdentityTextForms) {
  EXPECT_EQ(display_raw_id(RawId{OntologyKind::ExecutionSchedule, Ulid{}}),
            "ExecutionSchedule:00000000000000000000000000");
  EXPECT_EQ(debug_id(Id<OntologyKind::IndexSet>{Ulid{}}),
            "Id<IndexSet>(00000000000000000000000000)");

  const Ulid ulid = Ulid::from_u128(0x0123456789abcdefULL);
  EXPECT_EQ(display_ontology_view_id(OntologyViewId{"zentar.model/v1", ulid}),
            "zentar.model/v1:" + ulid_text(ulid));
  // A schema with its own colon still ends in exactly one colon and the ULID.
  const std::string text = display_ontology_view_id(OntologyViewId{"a:b", ulid});
  EXPECT_EQ(text.substr(text.rfind(':') + 1), ulid_text(ulid));
}

}  // namespace
}  // namespace zentar::core
