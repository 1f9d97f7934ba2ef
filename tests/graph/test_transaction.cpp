#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/ulid.hpp"
#include "graph/transaction.hpp"
#include "graph_fixtures.hpp"

namespace zentar::graph {
namespace {

using namespace testing;
using enum core::OntologyKind;

struct Expected {
  std::string code;
  std::string message;
  std::string path;  // rendered; empty without a graph path
  friend bool operator==(const Expected&, const Expected&) = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << e.code << " \"" << e.message << "\" at \"" << e.path << "\"";
}

std::vector<Expected> observed(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<Expected> out;
  for (const core::Diagnostic& d : diagnostics) {
    EXPECT_EQ(d.severity, core::Severity::Error);
    out.push_back({std::string(d.code.text()), d.message,
                   d.graph_path() != nullptr ? core::display_graph_path(*d.graph_path()) : ""});
  }
  return out;
}

std::string view_text(std::uint64_t n) {
  return std::string(kModelSchema) + ":" + core::ulid_text(u(n));
}

constexpr std::string_view kStructural =
    "value edit would change a Parameter that determines a static declaration or expression; "
    "recompile the structural definition";
constexpr std::string_view kPreserveType =
    "value edit must preserve the complete declared Parameter type";

// One script: the setup is committed (or restored) first and must succeed;
// then the transaction is committed (or restored at `restore_at`). Success
// is the revision reached; failure the exact diagnostics in order.
struct Script {
  std::string name;
  std::vector<GraphOp> setup;
  std::vector<GraphOp> operations;
  std::vector<GraphPrecondition> preconditions = {};
  std::optional<std::uint64_t> setup_restore_at = std::nullopt;
  std::optional<std::uint64_t> restore_at = std::nullopt;
  std::uint64_t revision = 0;
  std::vector<Expected> diagnostics = {};
};

std::vector<Script> scripts() {
  const RawId p1 = id(Parameter, 1);
  const RawId f2 = id(Field, 2);
  const RawId d3 = id(Domain, 3);
  const RawId r4 = id(Relation, 4);
  const RawId s5 = id(Space, 5);
  // A Parameter that a Field depends on structurally, and a plain Domain.
  const std::vector<GraphOp> base = {parameter(1, real(1.0)), field(2), domain(3),
                                     op::Connect{f2, p1, EdgeKind::StructurallyDependsOn}};
  return {
      {.name = "empty transaction", .revision = 1},
      {.name = "revision precondition on the current revision",
       .setup = base,
       .preconditions = {precondition::RevisionIs{1}},
       .revision = 2},
      {.name = "revision precondition fails and no operation runs",
       .operations = {add(Space, 5), op::RemoveNode{d3}},
       .preconditions = {precondition::RevisionIs{5}},
       .diagnostics = {{"ZT0106", "revision precondition failed: expected 5, found 0", ""}}},
      {.name = "preconditions first, then structural pre-checks",
       .setup = base,
       .operations = {op::RemoveNode{id(Domain, 77)}, op::SetValue{real(2.0), p1}},
       .preconditions = {precondition::ValueEquals{real(1.0), id(Parameter, 9)},
                         precondition::RevisionIs{0}, precondition::ValueEquals{real(5.0), p1},
                         precondition::ValueEquals{real(1.0), p1}},
       .diagnostics = {{"ZT0106", "value precondition failed: target does not exist",
                        node_path(Parameter, 9)},
                       {"ZT0106", "revision precondition failed: expected 0, found 1", ""},
                       {"ZT0106", "value precondition failed: current complete value differs",
                        node_path(Parameter, 1)},
                       {"ZT0105", std::string(kStructural), node_path(Parameter, 1)}}},
      {.name = "a value precondition compares the complete value",
       .setup = base,
       .preconditions = {precondition::ValueEquals{real(1.0, length()), p1}},
       .diagnostics = {{"ZT0106", "value precondition failed: current complete value differs",
                        node_path(Parameter, 1)}}},
      {.name = "value edit guarded by both preconditions",
       .setup = {parameter(1, real(1.0))},
       .operations = {op::SetValue{real(2.0), p1}},
       .preconditions = {precondition::RevisionIs{1}, precondition::ValueEquals{real(1.0), p1}},
       .revision = 2},
      {.name = "AddNode checks the declared kind before the kind rules",
       .operations = {op::AddNode{id(Parameter, 5), Space}, add(Parameter, 6), add(Transaction, 7),
                      add(Space, 8)},
       .diagnostics = {{"ZT0103", "AddNode declares Space, but ID carries Parameter",
                        node_path(Parameter, 5)},
                       {"ZT0105",
                        "Semantic Kernel nodes require a complete DefineKernelNode operation",
                        node_path(Parameter, 6)},
                       {"ZT0107", "transaction provenance IDs are minted only by commit",
                        node_path(Transaction, 7)}}},
      {.name = "a ULID is unique across kinds",
       .setup = {add(Space, 7)},
       .operations = {domain(7), add(Run, 7), add(Space, 7)},
       .diagnostics =
           {{"ZT0102", "identifier is already used in the federation", node_path(Domain, 7)},
            {"ZT0102", "identifier is already used in the federation", node_path(Run, 7)},
            {"ZT0102", "identifier is already used in the federation", node_path(Space, 7)}}},
      {.name = "a ULID is unique within one transaction too",
       .operations = {domain(7), field(7)},
       .diagnostics = {{"ZT0102", "identifier is already used in the federation",
                        node_path(Field, 7)}}},
      {.name = "unchanged value of a structural Parameter",
       .setup = base,
       .operations = {op::SetValue{real(1.0), p1}},
       .revision = 2},
      {.name = "changed value of a structural Parameter",
       .setup = base,
       .operations = {op::SetValue{real(3.0), p1}},
       .diagnostics = {{"ZT0105", std::string(kStructural), node_path(Parameter, 1)}}},
      {.name = "the operation-time check sees an edge added before it",
       .setup = {parameter(1, real(1.0)), field(2)},
       .operations = {op::Connect{f2, p1, EdgeKind::StructurallyDependsOn},
                      op::SetValue{real(3.0), p1}},
       .diagnostics = {{"ZT0105", std::string(kStructural), node_path(Parameter, 1)}}},
      {.name = "the pre-check sees the state before any operation",
       .setup = base,
       .operations = {op::RemoveNode{f2}, op::SetValue{real(3.0), p1}},
       .diagnostics = {{"ZT0105", std::string(kStructural), node_path(Parameter, 1)}}},
      {.name = "other edge kinds do not make a Parameter structural",
       .setup = {parameter(1, real(1.0)), relation(4), op::Connect{r4, p1, EdgeKind::DependsOn}},
       .operations = {op::SetValue{real(3.0), p1}},
       .revision = 2},
      {.name = "value edits must keep the declared type",
       .setup = {parameter(1, real(1.0))},
       .operations = {op::SetValue{real(1.0, length()), p1}, op::SetValue{zero_vector(), p1}},
       .diagnostics = {{"ZT0401", std::string(kPreserveType), node_path(Parameter, 1)},
                       {"ZT0105", std::string(kPreserveType), node_path(Parameter, 1)}}},
      {.name = "value edits of missing and non-Parameter nodes",
       .setup = {domain(3)},
       .operations = {op::SetValue{real(1.0), id(Parameter, 9)}, op::SetValue{real(1.0), d3}},
       .diagnostics = {{"ZT0101", "node does not exist", node_path(Parameter, 9)},
                       {"ZT0105", "SetValue is not valid for Domain", node_path(Domain, 3)}}},
      {.name = "Connect checks from, to, then the schema",
       .setup = {domain(3), relation(4)},
       .operations = {op::Connect{id(Relation, 9), id(Domain, 8), EdgeKind::AppliesOn},
                      op::Connect{r4, id(Domain, 8), EdgeKind::AppliesOn},
                      op::Connect{r4, d3, EdgeKind::DefinedOn},
                      op::Connect{r4, d3, EdgeKind::AppliesOn}},
       .diagnostics = {{"ZT0101", "node does not exist", node_path(Relation, 9)},
                       {"ZT0101", "node does not exist", node_path(Domain, 8)},
                       {"ZT0104", "edge DefinedOn does not permit Relation -> Domain",
                        node_path(Relation, 4)}}},
      {.name = "an operation may use a node added before it",
       .setup = {domain(3)},
       .operations = {add(Space, 5), op::Connect{s5, d3, EdgeKind::Discretizes},
                      op::Connect{s5, d3, EdgeKind::Discretizes}},
       .revision = 2},
      {.name = "RemoveNode refusals",
       .operations = {op::RemoveNode{id(Transaction, 1)}, op::RemoveNode{id(Space, 2)}},
       .diagnostics = {{"ZT0107", "committed transaction provenance cannot be removed",
                        node_path(Transaction, 1)},
                       {"ZT0101", "node does not exist", node_path(Space, 2)}}},
      {.name = "removing a view member",
       .setup = {domain(3), relation(4), op::DefineModelView{model_view(20, {d3, r4})}},
       .operations = {op::RemoveNode{r4}, op::RemoveNode{d3}},
       .diagnostics =
           {{"ZT0204",
             "transaction would leave ontology view " + view_text(20) + " with a removed member",
             node_path(Domain, 3)},
            {"ZT0204",
             "transaction would leave ontology view " + view_text(20) + " with a removed member",
             node_path(Relation, 4)}}},
      {.name = "removing a view member together with its view",
       .setup = {domain(3), op::DefineModelView{model_view(20, {d3})}},
       .operations = {op::RemoveNode{d3}, op::RemoveModelView{u(20), std::string(kModelSchema)}},
       .revision = 2},
      {.name = "removing a view member and adding it again",
       .setup = {add(Space, 5), op::DefineModelView{model_view(20, {s5})}},
       .operations = {op::RemoveNode{s5}, add(Space, 5)},
       .revision = 2},
      {.name = "a view may name nodes defined after it",
       .operations = {op::DefineModelView{model_view(20, {d3, r4})}, relation(4), domain(3)},
       .revision = 1},
      {.name = "a view naming a node that never existed",
       .setup = {domain(3)},
       .operations = {op::DefineModelView{model_view(20, {id(Field, 2), d3})},
                      op::DefineModelView{model_view(20, {id(Relation, 1)}, "zentar.model")}},
       .diagnostics = {{"ZT0101",
                        "ontology view zentar.model:" + core::ulid_text(u(20)) +
                            " references a missing kernel node",
                        node_path(Relation, 1)},
                       {"ZT0101",
                        "ontology view " + view_text(20) + " references a missing kernel node",
                        node_path(Field, 2)}}},
      {.name = "view keys",
       .setup = {op::DefineModelView{model_view(20, {})}},
       .operations = {op::DefineModelView{model_view(20, {})},
                      op::DefineModelView{model_view(20, {}, "zentar.model/v2")},
                      op::RemoveModelView{u(21), std::string(kModelSchema)}},
       .diagnostics = {{"ZT0202", "ontology-view identifier is already registered", view_path(20)},
                       {"ZT0203", "ontology view does not exist", view_path(21)}}},
      {.name = "operation failures hide the view check",
       .operations = {op::DefineModelView{model_view(20, {d3})}, op::RemoveNode{s5}},
       .diagnostics = {{"ZT0101", "node does not exist", node_path(Space, 5)}}},
      {.name = "a failed operation leaves no trace for later ones",
       .setup = {domain(3)},
       .operations = {op::DefineModelView{model_view(20, {})}, op::RemoveNode{s5},
                      op::DefineModelView{model_view(20, {})}},
       .diagnostics = {{"ZT0101", "node does not exist", node_path(Space, 5)},
                       {"ZT0202", "ontology-view identifier is already registered",
                        view_path(20)}}},
      {.name = "the revision counter is exhausted only by a valid commit",
       .operations = {domain(3)},
       .setup_restore_at = std::numeric_limits<std::uint64_t>::max(),
       .diagnostics = {{"ZT0105", "federation revision counter exhausted", ""}}},
      {.name = "an invalid commit at the last revision reports its operations",
       .operations = {op::RemoveNode{d3}},
       .setup_restore_at = std::numeric_limits<std::uint64_t>::max(),
       .diagnostics = {{"ZT0101", "node does not exist", node_path(Domain, 3)}}},
      {.name = "restore: the revision is tested first",
       .operations = {op::RemoveNode{d3}},
       .preconditions = {precondition::RevisionIs{0}},
       .restore_at = 0,
       .diagnostics = {{"ZT0105", "a restored graph snapshot requires a nonzero revision", ""}}},
      {.name = "restore: no preconditions",
       .operations = {domain(3)},
       .preconditions = {precondition::RevisionIs{0}},
       .restore_at = 3,
       .diagnostics = {{"ZT0105",
                        "a complete snapshot restoration transaction cannot carry optimistic "
                        "preconditions",
                        ""}}},
      {.name = "restore: an empty transaction", .restore_at = 7, .revision = 7},
      {.name = "restore: a complete model",
       .operations = {op::DefineModelView{model_view(20, {d3, r4, p1})}, parameter(1, real(2.0)),
                      domain(3), relation(4), op::Connect{r4, d3, EdgeKind::AppliesOn},
                      op::Connect{r4, p1, EdgeKind::StructurallyDependsOn},
                      op::SetValue{real(2.0), p1}},
       .restore_at = 42,
       .revision = 42},
      {.name = "restore: view members must be defined by the transaction",
       .operations = {domain(3), op::DefineModelView{model_view(20, {d3, r4})}},
       .restore_at = 5,
       .diagnostics = {{"ZT0101",
                        "ontology view " + view_text(20) + " references a missing kernel node",
                        node_path(Relation, 4)}}},
      {.name = "restore: no Transaction nodes",
       .operations = {add(Transaction, 9)},
       .restore_at = 5,
       .diagnostics = {{"ZT0107", "transaction provenance IDs are minted only by commit",
                        node_path(Transaction, 9)}}},
  };
}

TEST(GraphTransaction, Scripts) {
  for (Script& script : scripts()) {
    SCOPED_TRACE(script.name);
    GraphStore store;
    if (script.setup_restore_at) {
      auto restored = restore_graph_snapshot(transaction(script.setup), *script.setup_restore_at);
      ASSERT_TRUE(restored.has_value());
      store = *restored;
    } else if (!script.setup.empty()) {
      ASSERT_TRUE(commit_graph_transaction(store, transaction(script.setup)).has_value());
    }
    GraphTransaction t = transaction(script.operations, script.preconditions);
    if (script.restore_at) {
      auto restored = restore_graph_snapshot(std::move(t), *script.restore_at);
      if (script.diagnostics.empty()) {
        ASSERT_TRUE(restored.has_value()) << observed(restored.error()).front();
        EXPECT_EQ((*restored)->revision(), script.revision);
        EXPECT_TRUE((*restored)->provenance().empty());
      } else {
        ASSERT_FALSE(restored.has_value());
        EXPECT_EQ(observed(restored.error()), script.diagnostics);
      }
      continue;
    }
    const auto before = store.share();
    auto receipt = commit_graph_transaction(store, std::move(t));
    if (script.diagnostics.empty()) {
      ASSERT_TRUE(receipt.has_value()) << observed(receipt.error()).front();
      EXPECT_EQ(receipt->revision, script.revision);
      EXPECT_EQ(store->revision(), script.revision);
    } else {
      ASSERT_FALSE(receipt.has_value());
      EXPECT_EQ(observed(receipt.error()), script.diagnostics);
      // A refused commit leaves the handle on the very same snapshot.
      EXPECT_EQ(store.share(), before);
    }
  }
}

}  // namespace
}  // namespace zentar::graph
