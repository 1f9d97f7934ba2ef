// Committing to the semantic graph store: one transaction that defines a
// model of 10^5 nodes, and a single value edit on a store of that size
// (whose cost is the copy of the store's tables).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "graph/transaction.hpp"

namespace {

using namespace zentar;
using namespace zentar::graph;

constexpr std::uint64_t kNodes = 100'000;

// Distinct, well-spread ULIDs, as minted ones would be.
core::Ulid ulid(std::uint64_t i) {
  return core::Ulid{0x0190000000000000ULL + i, (i + 1) * 0x9E3779B97F4A7C15ULL};
}

core::ValueLiteral real(double x) {
  auto type = core::new_value_type(core::ScalarDomain::Real, {}, {}, false);
  return *core::value_literal_from_real(*type, x);
}

// Half Parameters, half Domains, each Domain depending on one Parameter,
// and one model view naming every node.
GraphTransaction model_transaction() {
  GraphTransaction transaction = new_graph_transaction("bench model");
  transaction.operations.reserve(kNodes + kNodes / 2 + 1);
  ModelView view{ulid(kNodes), "zentar.model/v1", {}, {}};
  for (std::uint64_t i = 0; i < kNodes; i += 2) {
    const core::RawId parameter{core::OntologyKind::Parameter, ulid(i)};
    const core::RawId domain{core::OntologyKind::Domain, ulid(i + 1)};
    push_transaction_op(transaction, op::DefineKernelNode(ParameterDefinition{
                                         ParameterId{parameter.ulid}, real(double(i))}));
    push_transaction_op(transaction, op::DefineKernelNode(schema::DomainDefinition{
                                         domain.ulid, schema::domain_kind::Abstract{}}));
    push_transaction_op(transaction, op::Connect{domain, parameter, EdgeKind::DependsOn});
    view.members.insert(parameter);
    view.members.insert(domain);
  }
  push_transaction_op(transaction, op::DefineModelView{std::move(view)});
  return transaction;
}

void BM_GraphCommitModel(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GraphTransaction transaction = model_transaction();
    GraphStore store;
    state.ResumeTiming();
    auto receipt = commit_graph_transaction(store, std::move(transaction));
    benchmark::DoNotOptimize(receipt);
    state.PauseTiming();
    if (!receipt) state.SkipWithError("commit refused");
    store = GraphStore();  // frees the committed model outside the timing
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNodes));
}
BENCHMARK(BM_GraphCommitModel)->Unit(benchmark::kMillisecond);

void BM_GraphValueEdit(benchmark::State& state) {
  GraphStore store;
  if (!commit_graph_transaction(store, model_transaction())) {
    state.SkipWithError("setup refused");
    return;
  }
  const core::RawId target{core::OntologyKind::Parameter, ulid(0)};
  double value = 0.0;
  for (auto _ : state) {
    GraphTransaction edit = new_graph_transaction("edit");
    push_transaction_op(edit, op::SetValue{real(value += 1.0), target});
    push_transaction_precondition(edit, precondition::RevisionIs{store->revision()});
    auto receipt = commit_graph_transaction(store, std::move(edit));
    benchmark::DoNotOptimize(receipt);
  }
}
BENCHMARK(BM_GraphValueEdit)->Unit(benchmark::kMillisecond);

}  // namespace
