#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/ulid.hpp"
#include "graph/store.hpp"
#include "graph/transaction.hpp"
#include "graph_fixtures.hpp"

namespace zentar::graph {
namespace {

using namespace testing;
using enum core::OntologyKind;

void commit_ok(GraphStore& store, std::vector<GraphOp> operations, std::string label = "test") {
  auto receipt = commit_graph_transaction(store, transaction(std::move(operations), {}, label));
  ASSERT_TRUE(receipt.has_value()) << receipt.error().front().message;
}

std::vector<RawId> node_ids(const GraphFederation& snapshot) {
  std::vector<RawId> ids;
  for (const auto& [key, record] : snapshot.nodes()) {
    EXPECT_EQ(key, record.id);
    ids.push_back(key);
  }
  return ids;
}

TEST(GraphStore, NewStoreIsEmpty) {
  const GraphStore store;
  EXPECT_EQ(store->revision(), 0u);
  EXPECT_TRUE(store->nodes().empty());
  EXPECT_TRUE(store->edges().empty());
  EXPECT_TRUE(store->views().empty());
  EXPECT_TRUE(store->provenance().empty());
}

TEST(GraphStore, PathsNameLayerKindAndIdentity) {
  const std::string ulid = core::ulid_text(u(5));
  EXPECT_EQ(node_path(Space, 5), "realization.Space.Space:" + ulid);
  EXPECT_EQ(node_path(Parameter, 5), "semantic.Parameter.Parameter:" + ulid);
  EXPECT_EQ(node_path(Evidence, 5), "evidence-artifact.Evidence.Evidence:" + ulid);
  EXPECT_EQ(node_path(Policy, 5), "action-provenance.Policy.Policy:" + ulid);
  EXPECT_EQ(view_path(5), "ontology-view.zentar.model/v1." + ulid);
}

TEST(GraphStore, EmptyCommitAddsProvenance) {
  GraphStore store;
  auto receipt = commit_graph_transaction(store, new_graph_transaction("first edit"));
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->revision, 1u);
  EXPECT_EQ(store->revision(), 1u);
  ASSERT_EQ(store->provenance().size(), 1u);
  const TransactionProvenance& record = store->provenance().front();
  EXPECT_EQ(record.ulid, receipt->provenance);
  EXPECT_EQ(record.label, "first edit");
  EXPECT_EQ(record.revision, 1u);
  EXPECT_TRUE(record.operations->empty());
  const NodeRecord* node = store->node(RawId{Transaction, receipt->provenance});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "first edit");
  EXPECT_EQ(node->definition, nullptr);
  EXPECT_FALSE(node->value.has_value());
  EXPECT_EQ(store->nodes().size(), 1u);
}

TEST(GraphStore, ProvenanceKeepsOperationsAndGrowsOldestFirst) {
  GraphStore store;
  commit_ok(store, {domain(3), add(Space, 5)}, "one");
  auto refused = commit_graph_transaction(store, transaction({op::RemoveNode{id(Space, 6)}}));
  ASSERT_FALSE(refused.has_value());
  commit_ok(store, {op::RemoveNode{id(Space, 5)}}, "two");

  const auto& records = store->provenance();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].label, "one");
  EXPECT_EQ(records[0].revision, 1u);
  ASSERT_EQ(records[0].operations->size(), 2u);
  const auto* define = std::get_if<op::DefineKernelNode>(&records[0].operations->at(0));
  ASSERT_NE(define, nullptr);
  EXPECT_EQ(kernel_definition_id(define->definition()), id(Domain, 3));
  EXPECT_TRUE(std::holds_alternative<op::AddNode>(records[0].operations->at(1)));
  EXPECT_EQ(records[1].label, "two");
  EXPECT_EQ(records[1].revision, 2u);
  EXPECT_NE(records[0].ulid, records[1].ulid);
  std::size_t provenance_nodes = 0;
  for (const auto& [key, record] : store->nodes()) provenance_nodes += key.kind == Transaction;
  EXPECT_EQ(provenance_nodes, 2u);
}

TEST(GraphStore, NodeRecordsAndOrder) {
  GraphStore store;
  commit_ok(store, {add(Space, 1), parameter(9, real(2.0)), domain(8), add(Space, 0)});
  const std::vector<RawId> expected = {id(Domain, 8), id(Parameter, 9), id(Space, 0), id(Space, 1)};
  std::vector<RawId> ids = node_ids(store.snapshot());
  ids.pop_back();  // the provenance node, of the highest kind so far
  EXPECT_EQ(ids, expected);

  const NodeRecord* p = store->node(id(Parameter, 9));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->definition, nullptr);
  EXPECT_EQ(kernel_definition_id(*p->definition), id(Parameter, 9));
  EXPECT_EQ(p->value, real(2.0));
  EXPECT_FALSE(p->label.has_value());

  const NodeRecord* d = store->node(id(Domain, 8));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->definition, nullptr);
  EXPECT_FALSE(d->value.has_value());
  const NodeRecord* s = store->node(id(Space, 1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->definition, nullptr);

  // A ULID under another kind finds nothing.
  EXPECT_EQ(store->node(id(Field, 9)), nullptr);
  EXPECT_EQ(store->node(id(Domain, 1)), nullptr);
}

TEST(GraphStore, UlidOrderIsUnsigned128Bit) {
  GraphStore store;
  const RawId high{Space, core::Ulid{1, 0}};
  const RawId low{Space, core::Ulid{0, ~std::uint64_t{0}}};
  commit_ok(store, {op::AddNode{high, Space}, op::AddNode{low, Space}});
  auto it = store->nodes().begin();
  EXPECT_EQ(it->first, low);
  EXPECT_EQ(std::next(it)->first, high);
}

TEST(GraphStore, ViewsIterateByNameThenUlid) {
  GraphStore store;
  commit_ok(store, {op::DefineModelView{model_view(1, {}, "view/longer")},
                    op::DefineModelView{model_view(9, {}, "view")},
                    op::DefineModelView{model_view(2, {}, "view")}});
  std::vector<std::pair<std::string, core::Ulid>> keys;
  for (const auto& [key, view] : store->views()) keys.emplace_back(view.name, view.ulid);
  const std::vector<std::pair<std::string, core::Ulid>> expected = {
      {"view", u(2)}, {"view", u(9)}, {"view/longer", u(1)}};
  EXPECT_EQ(keys, expected);
  EXPECT_NE(store->view("view", u(9)), nullptr);
  EXPECT_EQ(store->view("view", u(1)), nullptr);
}

TEST(GraphStore, EdgesAreASetInEdgeOrder) {
  GraphStore store;
  const RawId d3 = id(Domain, 3);
  const RawId d4 = id(Domain, 4);
  const RawId r5 = id(Relation, 5);
  commit_ok(store,
            {domain(3), domain(4), relation(5), op::Connect{r5, d4, EdgeKind::DependsOn},
             op::Connect{r5, d3, EdgeKind::DependsOn}, op::Connect{r5, d3, EdgeKind::AppliesOn},
             op::Connect{d4, d3, EdgeKind::BoundaryOf}, op::Connect{d3, d3, EdgeKind::BoundaryOf},
             op::Connect{r5, d3, EdgeKind::AppliesOn}});
  const std::vector<GraphEdge> expected = {{d3, d3, EdgeKind::BoundaryOf},
                                           {d4, d3, EdgeKind::BoundaryOf},
                                           {r5, d3, EdgeKind::AppliesOn},
                                           {r5, d3, EdgeKind::DependsOn},
                                           {r5, d4, EdgeKind::DependsOn}};
  EXPECT_EQ(std::vector<GraphEdge>(store->edges().begin(), store->edges().end()), expected);
}

TEST(GraphStore, RemovingANodeRemovesEdgesAtBothEnds) {
  GraphStore store;
  const RawId p1 = id(Parameter, 1);
  const RawId f2 = id(Field, 2);
  const RawId d3 = id(Domain, 3);
  commit_ok(store,
            {parameter(1, real(1.0)), field(2), domain(3),
             op::Connect{f2, p1, EdgeKind::StructurallyDependsOn},
             op::Connect{f2, d3, EdgeKind::DefinedOn}, op::Connect{d3, d3, EdgeKind::BoundaryOf},
             op::Connect{d3, p1, EdgeKind::DependsOn}});
  commit_ok(store, {op::RemoveNode{f2}});
  const std::vector<GraphEdge> left = {{d3, d3, EdgeKind::BoundaryOf},
                                       {d3, p1, EdgeKind::DependsOn}};
  EXPECT_EQ(std::vector<GraphEdge>(store->edges().begin(), store->edges().end()), left);
  // The Parameter no longer determines any structure, and its ULID is free.
  commit_ok(store, {op::SetValue{real(5.0), p1}, field(2)});
  EXPECT_EQ(store->node(p1)->value, real(5.0));
  commit_ok(store, {op::RemoveNode{d3}});
  EXPECT_TRUE(store->edges().empty());
}

TEST(GraphStore, OldHandlesKeepTheirRevision) {
  GraphStore store;
  const RawId p1 = id(Parameter, 1);
  commit_ok(store, {parameter(1, real(1.0))});
  const GraphStore kept = store;
  commit_ok(store, {op::SetValue{real(2.0), p1}, add(Space, 5)});
  EXPECT_EQ(kept->revision(), 1u);
  EXPECT_EQ(kept->node(p1)->value, real(1.0));
  EXPECT_EQ(kept->node(id(Space, 5)), nullptr);
  EXPECT_EQ(store->revision(), 2u);
  EXPECT_EQ(store->node(p1)->value, real(2.0));

  // Two commits on copies of one handle each make their own successor.
  GraphStore other = kept;
  commit_ok(other, {add(Space, 6)});
  EXPECT_EQ(other->revision(), 2u);
  EXPECT_EQ(other->node(id(Space, 5)), nullptr);
  EXPECT_NE(other->node(id(Space, 6)), nullptr);
}

TEST(GraphStore, ProvenanceUlidAvoidsEveryNode) {
  GraphStore store;
  commit_ok(store, {add(Space, 5)});
  // The first draws collide with a node of this commit and an older one.
  std::vector<core::Ulid> draws = {u(6), u(5), u(7)};
  std::size_t next = 0;
  const UlidSource source = [&]() -> core::Expected<core::Ulid> { return draws.at(next++); };
  auto receipt =
      commit_graph_transaction(store, transaction({add(core::OntologyKind::Run, 6)}), source);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->provenance, u(7));
  EXPECT_EQ(store->node(RawId{Transaction, u(7)})->label, "test");

  // A source that only repeats a used ULID is a fault, reported, not a loop.
  const UlidSource stuck = []() -> core::Expected<core::Ulid> { return u(5); };
  const auto before = store.share();
  auto refused = commit_graph_transaction(store, transaction({}), stuck);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().front().code, core::Code("ZT0002"));
  EXPECT_EQ(store.share(), before);
}

TEST(GraphStore, ProvenanceNodesCannotBeRemoved) {
  GraphStore store;
  auto receipt = commit_graph_transaction(store, transaction({add(Action, 2)}));
  ASSERT_TRUE(receipt.has_value());
  const RawId provenance{Transaction, receipt->provenance};
  // Provenance nodes take part in edges like any other node.
  commit_ok(store, {op::Connect{provenance, id(Action, 2), EdgeKind::Mutates}});
  auto refused = commit_graph_transaction(store, transaction({op::RemoveNode{provenance}}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().front().message, "committed transaction provenance cannot be removed");
  // And their ULIDs are taken.
  auto taken = commit_graph_transaction(store, transaction({domain(receipt->provenance.low)}));
  if (receipt->provenance.high == 0) {
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().front().code, core::Code("ZT0102"));
  }
}

TEST(GraphStore, RestoringTwiceGivesEqualStores) {
  const RawId p1 = id(Parameter, 1);
  const RawId r4 = id(Relation, 4);
  const std::vector<GraphOp> content = {parameter(1, real(2.0)), relation(4), add(Space, 5),
                                        op::Connect{r4, p1, EdgeKind::DependsOn},
                                        op::DefineModelView{model_view(20, {p1, r4})}};
  auto first = restore_graph_snapshot(transaction(content), 11);
  auto second = restore_graph_snapshot(transaction(content), 11);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(node_ids(first->snapshot()), node_ids(second->snapshot()));
  EXPECT_EQ((*first)->edges(), (*second)->edges());
  EXPECT_EQ((*first)->views(), (*second)->views());
  EXPECT_EQ((*first)->revision(), 11u);
  EXPECT_EQ((*first)->node(p1)->value, real(2.0));
  EXPECT_EQ(node_ids(first->snapshot()).size(), 3u);  // no Transaction node

  GraphStore store = *first;
  commit_ok(store, {});
  EXPECT_EQ(store->revision(), 12u);
  EXPECT_EQ(store->provenance().size(), 1u);
  EXPECT_EQ((*first)->revision(), 11u);
}

}  // namespace
}  // namespace zentar::graph

namespace zentar::graph {
namespace {

TEST(UlidIndex, InsertEraseAndReuseOfErasedSlots) {
  UlidIndex index;
  EXPECT_FALSE(index.contains(core::Ulid{0, 1}));
  index.erase(core::Ulid{0, 1});
  // Sequential and high-word ULIDs, erased and inserted again in rounds, so
  // that erased slots pile up and are cleared out.
  for (std::uint64_t round = 0; round < 4; ++round) {
    for (std::uint64_t i = 0; i < 3000; ++i) index.insert(core::Ulid{i % 7, i});
    EXPECT_EQ(index.size(), 3000u);
    for (std::uint64_t i = 0; i < 3000; i += 2) index.erase(core::Ulid{i % 7, i});
    EXPECT_EQ(index.size(), 1500u);
    for (std::uint64_t i = 0; i < 3000; ++i) {
      ASSERT_EQ(index.contains(core::Ulid{i % 7, i}), i % 2 == 1) << i;
    }
    EXPECT_FALSE(index.contains(core::Ulid{1, 0}));
    index.insert(core::Ulid{1, 1});  // already present: no effect
    EXPECT_EQ(index.size(), 1500u);
  }
}

// The store keeps each definition whole: a snapshot hands back exactly the
// contents that were defined, and the identity follows the variant's kind.
TEST(GraphStore, KeepsKernelDefinitionContents) {
  const std::vector<KernelDefinition> definitions = {
      RepresentationDefinition{RepresentationId{u(1)}, RepresentationKind::Continuum},
      FieldDefinition{FieldId{u(2)}, real_type({}, {2}), true, schema::SpatialRegularity::HDiv},
      PortDefinition{PortId{u(3)}, port_payload::Signal{SignalDirection::Output, real_type()}},
      PortDefinition{PortId{u(4)}, port_payload::BoundaryPhysical{u(8), u(9)}},
      PortDefinition{PortId{u(5)}, port_payload::Unrecognized{7}},
      ConnectionDefinition{ConnectionId{u(6)}, connection_semantics::Signal{PortId{u(3)}}},
      ConnectionDefinition{ConnectionId{u(7)}, connection_semantics::SpatialPeriodic{}},
  };
  std::vector<GraphOp> operations;
  for (const auto& definition : definitions) operations.push_back(op::DefineKernelNode(definition));
  GraphStore store;
  commit_ok(store, std::move(operations));
  for (const auto& definition : definitions) {
    const RawId key = kernel_definition_id(definition);
    const NodeRecord* node = store->node(key);
    ASSERT_NE(node, nullptr) << core::display_raw_id(key);
    ASSERT_NE(node->definition, nullptr);
    std::visit(
        [&](const auto& defined) {
          using Definition = std::decay_t<decltype(defined)>;
          const auto* stored = std::get_if<Definition>(node->definition.get());
          ASSERT_NE(stored, nullptr);
          if constexpr (std::equality_comparable<Definition>) {
            EXPECT_TRUE(*stored == defined) << core::display_raw_id(key);
          }
        },
        definition);
  }
  EXPECT_EQ(kernel_definition_id(definitions[1]), (RawId{Field, u(2)}));
  EXPECT_EQ(kernel_definition_id(definitions[6]), (RawId{Connection, u(7)}));
  EXPECT_FALSE(std::get<PortDefinition>(definitions[3]) ==
               (PortDefinition{PortId{u(4)}, port_payload::BoundaryPhysical{u(9), u(8)}}));
}

}  // namespace
}  // namespace zentar::graph
