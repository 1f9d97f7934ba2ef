#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "artifact/model/envelope.hpp"
#include "artifact/model/model_program.hpp"
#include "artifact/model/node_convert.hpp"
#include "core/diagnostic.hpp"
#include "envelope_fixture.hpp"
#include "json/artifact_digest.hpp"

namespace zentar::artifact::testing {
namespace {

using sem::testing::u;

std::string error_of(const auto& result) {
  return result ? std::string() : result.error().message;
}

std::string encoded(const WireModelEnvelope& envelope) {
  auto bytes = encode_model_envelope(envelope);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::string();
}

// A hand-made envelope of one Representation node: the writer writes what
// it holds, in the order it holds it.
WireModelEnvelope representation_only(std::uint64_t revision) {
  WireModelEnvelope envelope;
  envelope.schema = "zentar.model-envelope/v45";
  envelope.encoding = "zentar.canonical-json/v1";
  envelope.source_revision = revision;
  envelope.model_ulid = ulid(1000);
  envelope.nodes.push_back(WireNode{wid(WireIdKind::Representation, 8),
                                    WireNodeDefinition{wire_node::Representation{}}});
  return envelope;
}

TEST(ModelEnvelope, WriterIsByteExact) {
  EXPECT_EQ(encoded(representation_only(7)),
            R"({"schema":"zentar.model-envelope/v45","encoding":"zentar.canonical-json/v1",)"
            R"("source_revision":7,"model_ulid":")" +
                ulid(1000) + R"(","nodes":[{"id":{"kind":"representation","ulid":")" + ulid(8) +
                R"("},"definition":{"kind":"representation","representation":"continuum"}}],)"
                R"("values":[],"edges":[],"boundary":[]})");
}

TEST(ModelEnvelope, DigestLeavesTheRevisionOut) {
  const WireModelEnvelope at7 = representation_only(7);
  const WireModelEnvelope at8 = representation_only(8);
  EXPECT_NE(encoded(at7), encoded(at8));
  ASSERT_TRUE(model_envelope_digest(at7).has_value());
  EXPECT_EQ(*model_envelope_digest(at7), *model_envelope_digest(at8));
  // The digest form is the full record without `source_revision`: the model
  // ULID follows the encoding directly.
  std::string content = encoded(at7);
  const std::string revision = R"("source_revision":7,)";
  content.erase(content.find(revision), revision.size());
  EXPECT_EQ(*model_envelope_digest(at7), *artifact_digest("zentar.model-envelope/v45", content));

  const auto identity = model_envelope_identity(at7);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->model_ulid, u(1000));
  EXPECT_EQ(identity->source_revision, 7u);
  EXPECT_EQ(identity->model_sha256, *model_envelope_digest(at7));

  WireModelEnvelope bad = at7;
  bad.model_ulid = "not-a-ulid";
  EXPECT_TRUE(
      error_of(model_envelope_identity(bad)).starts_with("invalid canonical ULID `not-a-ulid`: "));
}

TEST(ModelEnvelope, BuildWriteDecodeAdmit) {
  const WireModelEnvelope envelope = small_envelope(7);
  ASSERT_EQ(envelope.nodes.size(), 5u);
  EXPECT_EQ(envelope.nodes[0].id, wid(WireIdKind::Field, 2));  // kind order, not store order
  EXPECT_EQ(envelope.values.size(), 1u);
  EXPECT_EQ(envelope.edges.size(), 3u);
  EXPECT_EQ(envelope.boundary, std::vector<WireId>{wid(WireIdKind::Port, 5)});

  const std::string bytes = encoded(envelope);
  auto decoded = decode_model_envelope(bytes, model_envelope_limits());
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(*decoded, envelope);
  EXPECT_EQ(encoded(*decoded), bytes);

  auto program = admit_model_envelope(*decoded);
  ASSERT_TRUE(program.has_value()) << program.error().front().message;
  EXPECT_EQ(program->model_view, u(1000));
  EXPECT_EQ(program->revision, 7u);
  EXPECT_EQ(program->definitions.size(), 5u);
  EXPECT_EQ(program->parameter_values.size(), 1u);

  // The admitted kernel nodes, values, edges and boundary give the same
  // envelope again: kernel -> wire -> bytes -> wire -> kernel -> wire.
  graph::NodeTable table;
  for (const auto& [id, definition] : program->definitions) {
    graph::NodeRecord record{id, definition, std::nullopt, std::nullopt};
    if (auto value = program->parameter_values.find(id); value != program->parameter_values.end()) {
      record.value = value->second;
    }
    table.emplace(id, std::move(record));
  }
  auto again = build_model_envelope(program->model_view, program->revision, table, program->edges,
                                    program->boundary);
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(*again, envelope);

  auto replayed = replay_model_envelope(*decoded);
  ASSERT_TRUE(replayed.has_value()) << replayed.error().message;
  EXPECT_EQ(replayed->identity, *model_envelope_identity(envelope));

  auto transaction = decode_model_envelope_transaction(*decoded);
  ASSERT_TRUE(transaction.has_value());
  EXPECT_EQ(transaction->transaction.label, "decode zentar.model-envelope/v45");
  EXPECT_TRUE(transaction->transaction.preconditions.empty());
  // Five nodes, one value, three edges, the view.
  EXPECT_EQ(transaction->transaction.operations.size(), 10u);
  EXPECT_TRUE(std::holds_alternative<graph::op::DefineModelView>(
      transaction->transaction.operations.back()));
}

// Nodes of many kinds travel through bytes unchanged and convert back; no
// admission is asked of this Model.
TEST(ModelEnvelope, ManyNodeKindsRoundTrip) {
  using sem::testing::fixed;
  using sem::testing::from;
  const WireModelEnvelope envelope = envelope_of([](ProgramBuilder& b) {
    small_model(b);
    b.parameter(11, sem::testing::real(2.0, sem::testing::length()));
    b.interval(10, 0.0, 2.0);
    b.box(12, {{fixed(0.0), from(11)}, {fixed(0.0), fixed(1.0)}});
    b.face(13, 12, 0, schema::BoundarySide::Upper);
    b.product(14, {10, 10});
    b.periodic_clock(30);
    b.record(40, {sem::testing::real_type(), sem::testing::integer_type()});
    b.connect(sem::testing::fld(2), sem::testing::dom(10), graph::EdgeKind::DefinedOn);
  });
  ASSERT_EQ(envelope.nodes.size(), 12u);
  auto decoded = decode_model_envelope(encoded(envelope), model_envelope_limits());
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(*decoded, envelope);
  auto transaction = decode_model_envelope_transaction(*decoded);
  ASSERT_TRUE(transaction.has_value()) << transaction.error().front().message;
  for (const graph::GraphOp& op : transaction->transaction.operations) {
    if (const auto* define = std::get_if<graph::op::DefineKernelNode>(&op)) {
      auto wire = kernel_node_to_wire(define->definition());
      ASSERT_TRUE(wire.has_value());
      EXPECT_TRUE(std::ranges::find(envelope.nodes, *wire) != envelope.nodes.end())
          << wire->id.ulid;
    }
  }
}

TEST(ModelEnvelope, NodesOutOfOrderComeBackSorted) {
  WireModelEnvelope envelope = small_envelope();
  std::ranges::reverse(envelope.nodes);
  const std::string shuffled = encoded(envelope);
  auto decoded = decode_model_envelope(shuffled, model_envelope_limits());
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(*decoded, small_envelope());
  EXPECT_NE(encoded(*decoded), shuffled);
}

TEST(ModelEnvelope, DecoderRefusesBeforeValidating) {
  EXPECT_EQ(error_of(decode_model_envelope(R"("x")", model_envelope_limits())),
            "invalid zentar.model-envelope/v45 JSON: invalid type: string \"x\", expected struct "
            "WireModelEnvelope at line 1 column 1");
  DecoderLimits limits;
  limits.byte_limit = 4;
  EXPECT_EQ(error_of(decode_model_envelope(R"({"a":1})", limits)),
            "artifact has 7 bytes, exceeding the 4 byte decoder limit");
  std::string extra = encoded(small_envelope());
  extra.insert(extra.size() - 1, R"(,"note":1)");
  EXPECT_TRUE(error_of(decode_model_envelope(extra, model_envelope_limits()))
                  .starts_with("invalid zentar.model-envelope/v45 JSON: unknown field `note`"));
}

struct Refusal {
  const char* name;
  std::function<void(WireModelEnvelope&, DecoderLimits&)> change;
  std::string message;
};

TEST(ModelEnvelope, ValidationRefusals) {
  const WireId field = wid(WireIdKind::Field, 2);
  const WireId parameter = wid(WireIdKind::Parameter, 1);
  const std::vector<Refusal> cases = {
      {"valid", [](auto&, auto&) {}, ""},
      {"schema", [](auto& e, auto&) { e.schema += ' '; },
       "unsupported zentar.model-envelope/v45 schema or canonical encoding"},
      {"encoding", [](auto& e, auto&) { e.encoding = "json"; },
       "unsupported zentar.model-envelope/v45 schema or canonical encoding"},
      {"revision zero before the ULID",
       [](auto& e, auto&) {
         e.source_revision = 0;
         e.model_ulid = "x";
       },
       "current Model envelope source revision must be nonzero"},
      {"no nodes", [](auto& e, auto&) { e.nodes.clear(); },
       "current Model envelope requires 1..=100000 nodes, found 0"},
      {"nodes over the limit", [](auto&, auto& l) { l.node_limit = 4; },
       "current Model envelope requires 1..=4 nodes, found 5"},
      {"nodes at the limit", [](auto&, auto& l) { l.node_limit = 5; }, ""},
      {"view members", [](auto&, auto& l) { l.view_member_limit = 4; },
       "current Model view members count 5 exceeds decoder limit 4"},
      {"boundary Ports", [](auto&, auto& l) { l.boundary_port_limit = 0; },
       "current Model boundary Ports count 1 exceeds decoder limit 0"},
      {"edges", [](auto&, auto& l) { l.edge_limit = 2; },
       "current Model envelope has 3 edges, exceeding the 2 edge limit"},
      {"expression nodes", [](auto&, auto& l) { l.expression_node_limit = 1; },
       "current Model envelope has 2 expression nodes, exceeding the 1 node limit"},
      {"expression roots", [](auto&, auto& l) { l.expression_root_limit = 1; },
       "current Model expression roots count 2 exceeds decoder limit 1"},
      {"literal payload", [](auto&, auto& l) { l.literal_component_limit = 1; },
       "literal component payload count 2 exceeds decoder limit 1"},
      {"duplicate node", [](auto& e, auto&) { e.nodes.push_back(e.nodes.front()); },
       "current Model envelope contains a duplicate kernel node ID"},
      {"duplicate value", [](auto& e, auto&) { e.values.push_back(e.values.front()); },
       "current Model envelope contains a duplicate current value target"},
      {"duplicate edge", [](auto& e, auto&) { e.edges.push_back(e.edges.front()); },
       "current Model envelope contains a duplicate graph edge"},
      {"duplicate boundary", [](auto& e, auto&) { e.boundary.push_back(e.boundary.front()); },
       "current Model envelope contains a duplicate boundary ID"},
      {"dangling definition reference",
       [](auto& e, auto&) {
         std::erase_if(e.nodes, [](const WireNode& n) { return n.id.kind == WireIdKind::Field; });
         std::erase_if(e.edges, [](const WireEdge& d) { return d.to.kind == WireIdKind::Field; });
       },
       "current Model definition reference is not a Model node"},
      {"absent value target",
       [](auto& e, auto&) { e.values.front().target = wid(WireIdKind::Parameter, 77); },
       "current Model current value is not a Model node"},
      {"Field value target", [=](auto& e, auto&) { e.values.front().target = field; },
       "only Parameter nodes own current values"},
      {"absent edge source",
       [=](auto& e, auto&) { e.edges.front().from = wid(WireIdKind::Relation, 77); },
       "current Model edge source is not a Model node"},
      {"absent edge target",
       [=](auto& e, auto&) { e.edges.front().to = wid(WireIdKind::Parameter, 77); },
       "current Model edge target is not a Model node"},
      {"Field defined on a Field",
       [=](auto& e, auto&) {
         e.edges.push_back(WireEdge{field, field, WireEdgeKind::DefinedOn});
       },
       "current Model edge endpoints violate the closed graph edge schema"},
      {"absent boundary", [](auto& e, auto&) { e.boundary.front() = wid(WireIdKind::Port, 77); },
       "current Model boundary is not a Model node"},
      {"non-Port boundary", [=](auto& e, auto&) { e.boundary.front() = parameter; },
       "model boundary may contain only Port IDs"},
  };
  for (const Refusal& c : cases) {
    WireModelEnvelope envelope = small_envelope();
    DecoderLimits limits;
    c.change(envelope, limits);
    EXPECT_EQ(error_of(validate_model_envelope(envelope, limits)), c.message) << c.name;
  }
}

TEST(ModelEnvelope, DifferingOnlyInKindIsNoDuplicate) {
  WireModelEnvelope envelope = small_envelope();
  const WireEdge depends = envelope.edges.front();
  ASSERT_EQ(depends.kind, WireEdgeKind::DependsOn);
  envelope.edges.push_back(WireEdge{depends.from, depends.to, WireEdgeKind::StructurallyDependsOn});
  // Not a duplicate: the edge is refused later, by the closed schema only.
  EXPECT_EQ(error_of(validate_model_envelope(envelope, model_envelope_limits())),
            "current Model edge endpoints violate the closed graph edge schema");
}

TEST(ModelEnvelope, WithoutRelationValidatesButDoesNotConvert) {
  WireModelEnvelope envelope = envelope_of([](ProgramBuilder& b) {
    b.relation(3, [] {
      sem::testing::Expr e;
      const auto t = e.time();
      return e.finish({t, t});
    }());
    b.field(2);
  });
  std::erase_if(envelope.nodes,
                [](const WireNode& n) { return n.id.kind == WireIdKind::Relation; });
  ASSERT_TRUE(validate_model_envelope(envelope, model_envelope_limits()).has_value());
  auto transaction = decode_model_envelope_transaction(envelope);
  ASSERT_FALSE(transaction.has_value());
  ASSERT_EQ(transaction.error().size(), 1u);
  EXPECT_EQ(core::display_diagnostic(transaction.error().front()),
            "error[ZT0201]: zentar.model/v1 requires at least one Relation member (at "
            "ontology-view.zentar.model/v1." +
                ulid(1000) + ")");
  EXPECT_EQ(error_of(replay_model_envelope(envelope)),
            "cannot replay canonical Model artifact: zentar.model/v1 requires at least one "
            "Relation member");
}

TEST(ModelEnvelope, GeometryQuery) {
  EXPECT_EQ(model_envelope_has_geometry_domains(small_envelope()), false);
  WireModelEnvelope geometric = envelope_of([](ProgramBuilder& b) {
    small_model(b);
    b.domain(40, schema::domain_kind::GeometryRegion{core::Sha256Digest{}, "body"});
  });
  EXPECT_EQ(model_envelope_has_geometry_domains(geometric), true);
}

TEST(ModelProgram, CompiledModelWithoutGeometry) {
  const CompiledModel model{small_envelope(7), {}};
  auto program = model_semantic_program(model);
  ASSERT_TRUE(program.has_value()) << program.error().message;
  EXPECT_EQ(program->revision, 7u);
  EXPECT_EQ(program->model_view, u(1000));
  EXPECT_EQ(admitted_model_envelope_bytes(model), encode_model_envelope(model.envelope));
  EXPECT_EQ(admitted_model_sha256(model), model_envelope_digest(model.envelope));

  // A Model whose admission fails reports the first diagnostic alone, and
  // its bytes and digest are withheld.
  CompiledModel refused = model;
  refused.envelope.edges.clear();
  auto direct = admit_model_envelope(refused.envelope);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(error_of(model_semantic_program(refused)), direct.error().front().message);
  EXPECT_TRUE(error_of(admitted_model_envelope_bytes(refused))
                  .starts_with("cannot replay canonical Model artifact: "));
  EXPECT_TRUE(error_of(admitted_model_sha256(refused))
                  .starts_with("cannot replay canonical Model artifact: "));
}

TEST(ModelProgram, ReplayAcceptsOnlyTheIdentitysViewAndRevision) {
  auto replayed = replay_model_envelope(small_envelope(7));
  ASSERT_TRUE(replayed.has_value());
  const std::string differs =
      "replayed Model identity or semantic revision differs from its exact artifact reference";
  sem::SemanticProgram other_revision = replayed->program;
  other_revision.revision = 8;
  EXPECT_EQ(error_of(check_replayed_identity(other_revision, replayed->identity)), differs);
  sem::SemanticProgram other_view = replayed->program;
  other_view.model_view = u(1001);
  EXPECT_EQ(error_of(check_replayed_identity(other_view, replayed->identity)), differs);
  EXPECT_TRUE(check_replayed_identity(replayed->program, replayed->identity).has_value());
}

sem::GeometryDocument unit_square(std::uint8_t first_byte) {
  sem::GeometryDocument document;
  document.digest[0] = first_byte;
  document.kind = sem::GeometryDocumentKind::CartesianBox;
  document.box_dimension = 2;
  document.entity_sets = {{"body", 2, 1, std::vector<std::pair<double, double>>{{0, 1}, {0, 1}}}};
  return document;
}

TEST(ModelProgram, CompiledModelWithGeometryIsReplayedAgainstItsBundle) {
  core::Sha256Digest digest{};
  digest[0] = 1;
  WireModelEnvelope envelope = envelope_of([&digest](ProgramBuilder& b) {
    small_model(b);
    b.domain(40, schema::domain_kind::GeometryRegion{digest, "body"});
  });
  const CompiledModel model{envelope, {unit_square(1)}};
  auto program = model_semantic_program(model);
  ASSERT_TRUE(program.has_value()) << program.error().message;
  EXPECT_TRUE(program->domain_supports.contains(sem::testing::dom(40)));
  EXPECT_TRUE(replay_compiled_model(model).has_value());

  // A bundle that is not the referenced artifact: the first diagnostic, or
  // all of them behind the replay prefix.
  const CompiledModel foreign{envelope, {unit_square(9)}};
  const std::string first = error_of(model_semantic_program(foreign));
  EXPECT_FALSE(first.empty());
  const std::string replayed = error_of(replay_compiled_model(foreign));
  EXPECT_TRUE(replayed.starts_with("cannot replay canonical Model artifact: " + first)) << replayed;
}

}  // namespace
}  // namespace zentar::artifact::testing
