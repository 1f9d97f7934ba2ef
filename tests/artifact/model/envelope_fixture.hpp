#pragma once
// A small committed Model for the envelope tests: Parameter 1 (value 2),
// Field 2, Relation 3 holding `field 2 = parameter 1`, depending on both and
// activated by the continuous Activation 20, and the boundary Input Port 5,
// under the view ULID 1000.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "../../sem/program_fixture.hpp"
#include "artifact/model/envelope.hpp"
#include "core/ulid.hpp"
#include "graph/store.hpp"

namespace zentar::artifact::testing {

using sem::testing::ProgramBuilder;

inline void small_model(ProgramBuilder& b) {
  const core::RawId p = b.parameter(1, sem::testing::real(2.0));
  const core::RawId f = b.field(2);
  sem::testing::Expr e;
  const auto lhs = e.field(2);
  const auto rhs = e.parameter(1);
  const core::RawId r = b.relation(3, e.finish({lhs, rhs}));
  b.depends(r, {f, p});
  b.activate(20, r);
  b.mark_boundary(b.signal(5, graph::SignalDirection::Input));
}

// The view's members with their records, the edges between members and the
// view's boundary: the in-memory model an envelope is built from.
struct ModelTables {
  graph::NodeTable nodes;
  std::vector<graph::GraphEdge> edges;
  graph::RawIdSet boundary;
};

inline ModelTables model_tables(const graph::GraphStore& store, const core::Ulid& view) {
  ModelTables tables;
  const graph::ModelView* model = store->view("zentar.model/v1", view);
  EXPECT_NE(model, nullptr);
  if (model == nullptr) return tables;
  for (const core::RawId& id : model->members) tables.nodes.emplace(id, *store->node(id));
  for (const graph::GraphEdge& edge : store->edges()) {
    if (model->members.contains(edge.from) && model->members.contains(edge.to)) {
      tables.edges.push_back(edge);
    }
  }
  tables.boundary = model->boundary;
  return tables;
}

// The checked envelope of a Model built by `build`, taken at `revision`.
template <class F>
WireModelEnvelope envelope_of(F&& build, std::uint64_t revision = 7) {
  ProgramBuilder b;
  build(b);
  const graph::GraphStore store = b.commit();
  const core::Ulid view = sem::testing::u(ProgramBuilder::kView);
  const ModelTables tables = model_tables(store, view);
  auto envelope = build_model_envelope(view, revision, tables.nodes, tables.edges, tables.boundary);
  EXPECT_TRUE(envelope.has_value()) << (envelope ? "" : envelope.error().message);
  return envelope ? std::move(*envelope) : WireModelEnvelope{};
}

inline WireModelEnvelope small_envelope(std::uint64_t revision = 7) {
  return envelope_of(small_model, revision);
}

// The canonical text of ULID n.
inline std::string ulid(std::uint64_t n) {
  return core::ulid_text(sem::testing::u(n));
}

inline WireId wid(WireIdKind kind, std::uint64_t n) {
  return WireId{kind, ulid(n)};
}

}  // namespace zentar::artifact::testing
