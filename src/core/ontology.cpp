#include "core/ontology.hpp"

namespace zentar::core {

namespace {

// Indexed by the kind's code.
constexpr std::array<std::string_view, kOntologyKindCount> kKindNames = {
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
static_assert(kKindNames.back() == "Policy", "one name per kind, none left empty");

}  // namespace

std::string_view display_ontology_kind(OntologyKind kind) {
  const auto code = static_cast<std::size_t>(kind);
  // Only a value forged by a cast can be out of range; it gets no name of its own.
  return code < kKindNames.size() ? kKindNames[code] : std::string_view("?");
}

std::string display_raw_id(const RawId& id) {
  std::string out(display_ontology_kind(id.kind));
  out += ':';
  append_ulid_text(id.ulid, out);
  return out;
}

std::string debug_id(OntologyKind kind, const Ulid& ulid) {
  std::string out = "Id<";
  out += display_ontology_kind(kind);
  out += ">(";
  append_ulid_text(ulid, out);
  out += ')';
  return out;
}

std::string display_ontology_view_id(const OntologyViewId& id) {
  std::string out = id.schema;
  out += ':';
  append_ulid_text(id.ulid, out);
  return out;
}

}  // namespace zentar::core
